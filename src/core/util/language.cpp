// SPDX-License-Identifier: Apache-2.0

#include "util/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Language {

QLocale choose(const QStringList &uiLanguages) {
    for (const QString &name : uiLanguages) {
        const QLocale locale(name);
        // QLocale turns names it does not know, "C" and "POSIX" into the C
        // locale, whose language is also reported as C.
        if (locale.language() == QLocale::Swedish || locale.language() == QLocale::English)
            return locale;
    }
    return QLocale(QLocale::Swedish, QLocale::Sweden);
}

namespace {

// The translators install() put on the application, so that choosing again
// replaces them.
constexpr QLatin1StringView kTranslatorName("corvala-language");

// Loads `name` for `locale` from `dir` into a translator owned by `app`;
// nothing when there is no such file.
void installTranslation(QCoreApplication &app, const QLocale &locale, const QString &name, const QString &dir) {
    auto *translator = new QTranslator(&app);
    translator->setObjectName(kTranslatorName);
    if (translator->load(locale, name, QStringLiteral("_"), dir) && QCoreApplication::installTranslator(translator))
        return;
    delete translator;
}

} // namespace

QLocale install(QCoreApplication &app) { return install(app, choose(QLocale::system().uiLanguages())); }

QLocale install(QCoreApplication &app, const QLocale &locale) {
    for (QTranslator *old : app.findChildren<QTranslator *>(kTranslatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The toolkit's own texts: "qt" names the catalogues of all its modules
    // that the system has for the language; Qt Quick's are apart from them.
    installTranslation(app, locale, QStringLiteral("qt"), qtDir);
    installTranslation(app, locale, QStringLiteral("qtdeclarative"), qtDir);
    // What the system's catalogues lack (Debian has no Swedish ones for the
    // standard buttons and Qt Quick's file dialog); installed after them,
    // so it is asked first.
    installTranslation(app, locale, QStringLiteral("qt_extra"), QStringLiteral(":/i18n"));
    // Corvala's own texts; Swedish needs none.
    installTranslation(app, locale, QStringLiteral("corvala"), QStringLiteral(":/i18n"));
    QLocale::setDefault(locale);
    return locale;
}

} // namespace Language

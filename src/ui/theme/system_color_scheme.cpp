// SPDX-License-Identifier: Apache-2.0

#include "system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
constexpr QLatin1StringView kService("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView kPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView kInterface("org.freedesktop.portal.Settings");
constexpr QLatin1StringView kNamespace("org.freedesktop.appearance");
constexpr QLatin1StringView kKey("color-scheme");

// ReadOne answers the value in a variant, the older Read in a variant within
// a variant; SettingChanged sends it in one.
uint unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt();
}
} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent) {
    m_dark = paletteIsDark();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The signature as moc normalises it, which clang-format would space out.
    // clang-format off
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString,QString,QDBusVariant)));
    // clang-format on
    ask(QStringLiteral("ReadOne"));
}

void SystemColorScheme::ask(const QString &method) {
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    read << kNamespace << kKey;
    // Asynchronous, so that a missing or slow portal never delays the first
    // frame. The watcher hands over the whole message: callWithCallback found
    // no slot it would deliver a variant reply to, warned, and dropped it.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            applyPortalValue(unwrap(reply.arguments().constFirst()));
        } else if (method == QStringLiteral("ReadOne") &&
                   reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
            // A portal older than version 2 knows only Read.
            ask(QStringLiteral("Read"));
        }
    });
}

void SystemColorScheme::portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
    if (ns == kNamespace && key == kKey)
        applyPortalValue(unwrap(value.variant()));
}

void SystemColorScheme::applyPortalValue(uint value) {
    m_portalAnswered = true;
    setDark(value == 1 ? true : value == 2 ? false : paletteIsDark());
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::ApplicationPaletteChange && !m_portalAnswered)
        setDark(paletteIsDark());
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

bool SystemColorScheme::paletteIsDark() const {
    if (!qGuiApp)
        return false;
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

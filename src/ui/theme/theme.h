// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "ui/theme/corvala_theme.h"

#include <QObject>
#include <QQmlPropertyMap>
#include <QVariantAnimation>
#include <QtQml/qqml.h>

class SystemColorScheme;

// The theme in force, for QML: `Theme.colors.primary`, `Theme.font("titleMedium")`,
// `Theme.radiusCard`. Besides the type scale's roles, `Theme.font("appBarTitle")`
// is the top bar's title (16 px, weight 600, spacing 0.1; colour onSurface). A change between light and dark fades
// every colour over 200 ms; bindings follow without any screen being rebuilt.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap *colors READ colors CONSTANT)
    // 0 system, 1 light, 2 dark: the order of AppState.ThemeChoice.
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY choiceChanged)
    // What the desktop asks for; kept up to date while the program runs.
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)

    Q_PROPERTY(int radiusCard MEMBER m_radiusCard CONSTANT)
    Q_PROPERTY(int radiusField MEMBER m_radiusField CONSTANT)
    Q_PROPERTY(int radiusButton MEMBER m_radiusButton CONSTANT)
    Q_PROPERTY(int radiusTextButton MEMBER m_radiusTextButton CONSTANT)
    Q_PROPERTY(int radiusChip MEMBER m_radiusChip CONSTANT)
    Q_PROPERTY(int radiusTooltip MEMBER m_radiusTooltip CONSTANT)
    Q_PROPERTY(int radiusSnackbar MEMBER m_radiusSnackbar CONSTANT)
    Q_PROPERTY(int iconSize MEMBER m_iconSize CONSTANT)
    Q_PROPERTY(QString symbolFont MEMBER m_symbolFont CONSTANT)

public:
    // No default argument: QML must make the one instance through create(),
    // or C++ and QML would each hold a Theme of their own.
    explicit Theme(QObject *parent);
    ~Theme() override;

    // The one instance, shared by QML and C++; made on first use.
    static Theme *create(QQmlEngine *, QJSEngine *);
    static Theme *instance();

    QQmlPropertyMap *colors() { return &m_colors; }
    int choice() const { return m_choice; }
    void setChoice(int choice);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool dark() const { return m_target.dark; }
    int transitionMs() const { return 200; }

    // The target colour of a role, not the one on its way there.
    Q_INVOKABLE QColor targetColor(const QString &role) const { return m_target.color(role); }
    Q_INVOKABLE QFont font(const QString &role) const { return m_target.text.value(role).font(); }
    Q_INVOKABLE qreal lineHeight(const QString &role) const { return m_target.text.value(role).lineHeight; }

signals:
    void choiceChanged();
    void systemDarkChanged();
    void darkChanged();

private:
    void apply();
    void blend(qreal t);

    QQmlPropertyMap m_colors;
    ThemeData m_light = CorvalaTheme::light();
    ThemeData m_dark = CorvalaTheme::dark();
    ThemeData m_target;
    QHash<QString, QColor> m_from;
    QVariantAnimation m_fade;
    SystemColorScheme *m_system = nullptr;
    int m_choice = 2;
    bool m_systemDark = false;

    int m_radiusCard = 14;
    int m_radiusField = 12;
    int m_radiusButton = 12;
    int m_radiusTextButton = 10;
    int m_radiusChip = 10;
    int m_radiusTooltip = 8;
    int m_radiusSnackbar = 12;
    int m_iconSize = 20;
    QString m_symbolFont = QStringLiteral("Material Icons");
};

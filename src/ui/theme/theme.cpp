// SPDX-License-Identifier: Apache-2.0

#include "theme.h"

#include "ui/theme/system_color_scheme.h"

#include <QJSEngine>

namespace {
// Filled on the first instance() call and cleared by the destructor, so a later call makes a new
// object instead of returning a dangling pointer.
Theme *s_instance = nullptr;

// Linear in each channel, alpha included: from 0.2 to 0.6 at t 0.25 gives 0.3.
QColor mix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

Theme::Theme(QObject *parent) : QObject(parent), m_system(new SystemColorScheme(this)) {
    m_systemDark = m_system->dark();
    connect(m_system, &SystemColorScheme::darkChanged, this, [this] { setSystemDark(m_system->dark()); });

    // m_choice starts at 2, so the first target is dark whatever the desktop prefers, and its
    // colours are set without a fade.
    m_target = m_dark;
    for (auto it = m_target.colors.cbegin(); it != m_target.colors.cend(); ++it)
        m_colors.insert(it.key(), it.value());

    m_fade.setDuration(transitionMs());
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { blend(v.toReal()); });
}

Theme::~Theme() {
    if (s_instance == this)
        s_instance = nullptr;
}

Theme *Theme::instance() {
    if (!s_instance)
        s_instance = new Theme(nullptr);
    return s_instance;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    Theme *theme = instance();
    // Without this the QML engine would own the object and delete it while C++ may still hold it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setChoice(int choice) {
    if (choice == m_choice)
        return;
    m_choice = choice;
    emit choiceChanged();
    apply();
}

void Theme::setSystemDark(bool dark) {
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    emit systemDarkChanged();
    apply();
}

void Theme::apply() {
    // With the system dark, going from choice 0 to 2 leaves this true, so nothing fades.
    const bool wantDark = m_choice == 0 ? m_systemDark : m_choice == 2;
    if (wantDark == m_target.dark)
        return;
    // Start from the colours on screen, so a change in mid-fade turns smoothly.
    m_from.clear();
    for (const QString &key : m_colors.keys())
        m_from.insert(key, m_colors.value(key).value<QColor>());
    // Replaced before darkChanged, so that handlers already read the new theme.
    m_target = wantDark ? m_dark : m_light;
    emit darkChanged();
    // start() does nothing on a running animation; stopping first makes the fade begin again from
    // 0.
    m_fade.stop();
    m_fade.start();
}

void Theme::blend(qreal t) {
    // The last step takes the target itself, free of rounding from the mix.
    for (auto it = m_target.colors.cbegin(); it != m_target.colors.cend(); ++it)
        m_colors.insert(it.key(), t >= 1 ? it.value() : mix(m_from.value(it.key()), it.value(), t));
}

// SPDX-License-Identifier: Apache-2.0

#include "system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant that itself holds the value.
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
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // Asynchronous, so that a missing or slow portal never delays the first frame.
    bus.callWithCallback(read, this, SLOT(portalRead(QDBusVariant)));
}

void SystemColorScheme::portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
    if (ns == kNamespace && key == kKey)
        applyPortalValue(unwrap(value.variant()));
}

void SystemColorScheme::portalRead(const QDBusVariant &value) { applyPortalValue(unwrap(value.variant())); }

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

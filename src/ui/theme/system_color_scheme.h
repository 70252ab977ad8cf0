// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QDBusVariant>
#include <QObject>

// Whether the desktop prefers dark. Read from the desktop portal's
// org.freedesktop.appearance color-scheme and followed while the program runs;
// without a portal, the application palette's window colour decides.
class SystemColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool dark() const { return m_dark; }

signals:
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    // Asks the portal's `method` (ReadOne, or Read) for the colour scheme.
    void ask(const QString &method);
    void setDark(bool dark);
    bool paletteIsDark() const;
    // 1 prefers dark, 2 prefers light, 0 no preference.
    void applyPortalValue(uint value);

    bool m_dark = false;
    bool m_portalAnswered = false;
};

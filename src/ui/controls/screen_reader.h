// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QAccessible>
#include <QObject>
#include <QtQml/qqml.h>

// Whether an assistive technology (a screen reader) is listening. What only
// it needs, such as an item for each node in view, is made while it is.
class ScreenReader : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit ScreenReader(QObject *parent = nullptr);
    ~ScreenReader() override;

    bool active() const { return s_assumed || QAccessible::isActive(); }
    void accessibilityActiveChanged(bool active) override;
    // Taken as listening though Qt's platform has no bridge to one (tests
    // on the offscreen platform, which never activates accessibility);
    // read by singletons made from then on.
    static void assume(bool listening) { s_assumed = listening; }

private:
    static inline bool s_assumed = false;

signals:
    void activeChanged();
};

// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QRect>
#include <QSettings>
#include <QtQml/qqml.h>

// What the program keeps of the desktop between runs, in its QSettings file
// (~/.config/corvala/corvala.conf): the window's place and size, whether it was
// maximised, and the theme chosen. The maps themselves never go here; where
// they do is told for the about dialog.
class DesktopSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // -1 when no theme has been chosen yet; else AppState.ThemeChoice.
    Q_PROPERTY(int theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool maximized READ maximized CONSTANT)
    Q_PROPERTY(QString dataFolder READ dataFolder CONSTANT)
    Q_PROPERTY(QString settingsFile READ settingsFile CONSTANT)

public:
    explicit DesktopSettings(QObject *parent = nullptr);

    int theme() const;
    void setTheme(int choice);
    bool maximized() const;
    QString dataFolder() const;
    QString settingsFile() const;

    // Where the first window goes: on the primary screen's free area, the
    // place kept from the last run, or without one 1280 × 800 centred, in
    // either case moved and shrunk until it lies inside that area.
    Q_INVOKABLE QRect placement() const;
    static QRect placement(const QRect &kept, const QRect &available);
    Q_INVOKABLE void keep(const QRect &geometry, bool maximized);

    // The settings file itself, for the other things kept there.
    static QSettings store();

signals:
    void themeChanged();
};

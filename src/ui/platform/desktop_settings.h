// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QtQml/qqml.h>

class QWindow;

// What the program keeps of the desktop between runs, in the settings file
// (UserFiles::settings): the window's place and size, whether it was
// maximised, and the theme chosen. The maps themselves never go here; where
// they do (UserFiles::dataFolder) is told for the about dialog.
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

    // Where the first window goes (its client area, as x, y, width and
    // height set it): on the primary screen's free area, the place kept from
    // the last run, or without one 1280 × 800 centred, in either case moved
    // and shrunk until it lies inside that area with its frame, the window
    // manager's title bar and borders (`frame`: the margins it adds).
    Q_INVOKABLE QRect placement() const;
    static QRect placement(const QRect &kept, const QRect &available, const QMargins &frame = {});
    Q_INVOKABLE void keep(const QRect &geometry, bool maximized);
    // The frame is known only once the window shows: then the window is
    // placed again with it (centred, when no place was kept) and the frame
    // kept for the next run's first placement.
    Q_INVOKABLE void fitWhenShown(QWindow *window);
    // The margins last seen, or a guess at a common title bar.
    QMargins frame() const;

    static constexpr QMargins kFrameGuess{4, 32, 4, 4};

signals:
    void themeChanged();
};

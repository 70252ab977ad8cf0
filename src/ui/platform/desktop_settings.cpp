// SPDX-License-Identifier: Apache-2.0

#include "desktop_settings.h"

#include "core/util/user_files.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {
// Keeps the window's place, maximised state, theme and frame margins in the settings file,
// fetching the settings object anew for each access so that no copy is held here. At start-up
// placement() turns the kept geometry and frame into a rectangle that fits the screen.
// fitWhenShown() then attaches a FrameFitter, which measures the real frame, stores it and runs
// the same static placement() again. keep() writes the geometry and the maximised flag that the
// next run reads.
constexpr QLatin1StringView kGeometry("window/geometry");
constexpr QLatin1StringView kMaximized("window/maximized");
constexpr QLatin1StringView kTheme("appearance/theme");
constexpr QLatin1StringView kFrame("window/frame");
constexpr QSize kFirstSize{1280, 800};
} // namespace

DesktopSettings::DesktopSettings(QObject *parent) : QObject(parent) {}

int DesktopSettings::theme() const {
    bool ok = false;
    const int choice = UserFiles::settings()->value(kTheme).toInt(&ok);
    // A hand-edited file may hold anything.
    return ok && choice >= 0 && choice <= 2 ? choice : -1;
}

void DesktopSettings::setTheme(int choice) {
    // With nothing stored theme() gives -1, so a first choice of 0 still counts as a change and is
    // written.
    if (choice == theme() || choice < 0 || choice > 2)
        return;
    UserFiles::settings()->setValue(kTheme, choice);
    emit themeChanged();
}

bool DesktopSettings::maximized() const { return UserFiles::settings()->value(kMaximized).toBool(); }

QString DesktopSettings::dataFolder() const { return UserFiles::dataFolder(); }

QString DesktopSettings::settingsFile() const { return UserFiles::settings()->fileName(); }

QRect DesktopSettings::placement() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A missing entry reads as an invalid rectangle, which the static overload takes as "no place
    // kept"; an empty screen area likewise turns the fitting off.
    return placement(UserFiles::settings()->value(kGeometry).toRect(), screen ? screen->availableGeometry() : QRect(),
                     frame());
}

QRect DesktopSettings::placement(const QRect &kept, const QRect &available, const QMargins &frame) {
    QRect wanted = kept.isValid() ? kept : QRect(QPoint(), kFirstSize);
    // Moved and shrunk as the window manager's frame around it.
    wanted = wanted.marginsAdded(frame);
    if (!kept.isValid() && available.isValid())
        wanted.moveCenter(available.center());
    if (!available.isValid())
        return wanted.marginsRemoved(frame);
    // Shrinking comes first: with w and h no larger than the area, the upper bounds below cannot
    // fall under the lower ones, as std::clamp requires.
    const int w = std::min(wanted.width(), available.width());
    const int h = std::min(wanted.height(), available.height());
    // Uses left() + width() because QRect::right() is one less than the true edge. With an area
    // 1920 wide from 0 and side margins of 4, a kept x of 1800 and width of 1280 become 1796 and
    // 1288 framed; x is clamped to 632, so the client area starts at 636.
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - h);
    return QRect(x, y, w, h).marginsRemoved(frame);
}

QMargins DesktopSettings::frame() const {
    const QList<QVariant> kept = UserFiles::settings()->value(kFrame).toList();
    if (kept.size() != 4)
        return kFrameGuess;
    QMargins m;
    // An entry that is not a number converts to 0, which would pass the range check; only these
    // flags tell it from a real 0.
    bool ok[4] = {};
    m.setLeft(kept[0].toInt(&ok[0]));
    m.setTop(kept[1].toInt(&ok[1]));
    m.setRight(kept[2].toInt(&ok[2]));
    m.setBottom(kept[3].toInt(&ok[3]));
    // A hand-edited file may hold anything; no frame is ever that large.
    const auto sane = [](int v) { return v >= 0 && v <= 200; };
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !sane(m.left()) || !sane(m.top()) || !sane(m.right())
        || !sane(m.bottom()))
        return kFrameGuess;
    return m;
}

namespace {

// Places a window again once its frame is known: the window manager sets
// the frame's size soon after the window is first shown.
class FrameFitter : public QObject {
public:
    // The window owns the fitter, so it goes with the window if that closes early. A window
    // already exposed may send no further expose event, hence the direct check.
    FrameFitter(QWindow *window, bool centre) : QObject(window), m_window(window), m_centre(centre) {
        window->installEventFilter(this);
        if (window->isExposed())
            schedule();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() && !m_scheduled)
            schedule();
        return false;
    }

private:
    void schedule() {
        m_scheduled = true;
        QTimer::singleShot(kWaitMs, this, &FrameFitter::fit);
    }
    // Looks up to 20 times, 50 ms apart, so for about a second. If the margins are still null
    // then, nothing is stored or moved, and the fitter deletes itself.
    void fit() {
        const QMargins frame = m_window->frameMargins();
        // Some window managers take a moment longer to frame the window.
        if (frame.isNull() && ++m_tries < kTries) {
            QTimer::singleShot(kWaitMs, this, &FrameFitter::fit);
            return;
        }
        if (!frame.isNull()) {
            UserFiles::settings()->setValue(kFrame,
                                            QVariantList{frame.left(), frame.top(), frame.right(), frame.bottom()});
            const QScreen *screen = m_window->screen();
            // A maximised or full-screen window still has its margins stored, but its geometry is
            // left alone.
            const bool free = m_window->visibility() == QWindow::Windowed;
            if (screen && free) {
                const QRect now = m_window->geometry();
                // An empty rectangle makes placement() start from the first size and centre it,
                // now with the measured frame.
                const QRect wanted = DesktopSettings::placement(m_centre ? QRect() : now, screen->availableGeometry(), frame);
                if (wanted != now)
                    m_window->setGeometry(wanted);
            }
        }
        deleteLater();
    }

    static constexpr int kWaitMs = 50;
    static constexpr int kTries = 20;
    QWindow *m_window;
    bool m_centre;
    bool m_scheduled = false;
    int m_tries = 0;
};

} // namespace

void DesktopSettings::fitWhenShown(QWindow *window) {
    // Whether to centre is settled at this call, so a geometry kept later does not change it.
    if (window)
        new FrameFitter(window, !UserFiles::settings()->value(kGeometry).toRect().isValid());
}

void DesktopSettings::keep(const QRect &geometry, bool maximized) {
    const std::unique_ptr<QSettings> settings = UserFiles::settings();
    // A maximised window's own size says nothing of the one to restore to.
    if (!maximized && geometry.isValid())
        settings->setValue(kGeometry, geometry);
    settings->setValue(kMaximized, maximized);
}

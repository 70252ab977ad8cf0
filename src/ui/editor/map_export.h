// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/editor_controller.h"
#include "models/corvala.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>

struct ThemeData;

// The colours a picture of a map is drawn in: the theme's roles the editor's
// canvas uses. The rest (grid, box fill, shadows) follows from them and from
// `dark` exactly as on the canvas.
struct ExportPalette {
    bool dark = true;
    QColor background;
    QColor onSurface;
    QColor outline;
    QColor primary;
    // A link label's backing.
    QColor surface;

    static ExportPalette fromTheme(const ThemeData &theme);
};

// Pictures of a whole map as the editor shows it with nothing selected: the
// grid, the links with their glow, and every node's box with its shadow and
// text, over the window's background colour, cropped to the nodes and links
// plus a margin. The decorative background glow of the screen is left out.
namespace MapExport {

// Room around the map, one grid step.
inline constexpr int kMargin = 40;
// PNG pictures are drawn at twice the map's size, less when that would pass
// either limit.
inline constexpr double kPngScale = 2;
inline constexpr int kMaxPngSide = 16384;
inline constexpr qint64 kMaxPngPixels = 32'000'000;

// The part of the map a picture shows, in map units: every box and link plus
// the margin, rounded out to whole units.
QRect area(const Corvala &map);
double pngScale(QSize area);

// Told how much of the work is done (0 to 1) now and then; returning false
// stops it, and the result is then empty.
using Progress = std::function<bool(double)>;
// How far a PNG has come when its links are drawn, and when all is drawn
// (the rest is the encoding, which tells nothing on the way).
inline constexpr double kPngLinksDone = 0.2;
inline constexpr double kPngDrawn = 0.8;

QImage renderPng(const Corvala &map, const ExportPalette &palette, const Progress &progress = {});
// Asks `progress` between pieces of the output; a refusal ends it (nothing).
QByteArray encodePng(const QImage &image, const Progress &progress = {});
QByteArray svg(const Corvala &map, const ExportPalette &palette, const Progress &progress = {});

// How a PDF lays the map out: one page of the map's own size, or `count`
// A4 pages, in the grid of pages (and the orientation) that shows the map
// largest, the map scaled to fill them (a small map grows, as a thumbnail's).
struct PdfPages {
    bool a4 = false;
    int count = 1;
};
inline constexpr int kMaxPdfPages = 16;
// The A4 grid for `count` pages: columns × rows is `count`.
struct PdfGrid {
    int columns = 1, rows = 1;
    bool landscape = false;
    double scale = 1; // points per map unit
};
PdfGrid pdfGrid(QSize area, int count);
// Vector pages: lines, boxes and text as such (text stays text); only the
// soft glow and shadows are pictures.
QByteArray pdf(const Corvala &map, const ExportPalette &palette, const PdfPages &pages, const Progress &progress = {});

// Replaces the file in one step; the reason for the user, or empty on success.
QString writeFile(const QString &path, const QByteArray &content);

} // namespace MapExport

// Export of the edited map for QML. The export* calls take a file URL from a
// save dialog and return the reason it failed, or "" when the file was
// written. start() does the same work on a worker thread, from a copy of the
// map as it is then, so the window never stops; the file appears only once
// the whole of it is made, and a cancel leaves nothing. Dropping the exporter
// cancels its export.
class MapExporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // 0 to 1 while busy.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // How a "pdf" export lays out its pages: A4 pages, and how many.
    Q_PROPERTY(bool pdfA4 MEMBER m_pdfA4 NOTIFY pdfPagesChanged)
    Q_PROPERTY(int pdfPageCount MEMBER m_pdfPageCount NOTIFY pdfPagesChanged)

public:
    explicit MapExporter(QObject *parent = nullptr);
    ~MapExporter() override;

    bool busy() const { return m_job != nullptr; }
    double progress() const { return m_progress; }

    // kind: "png", "svg", "pdf" or "canvas". False, with nothing started, while
    // another export runs; else finished() follows, also for a file that
    // cannot be written.
    Q_INVOKABLE bool start(const QString &kind, const QUrl &file);
    Q_INVOKABLE void cancel();

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *editor);

    Q_INVOKABLE QString exportPng(const QUrl &file);
    Q_INVOKABLE QString exportSvg(const QUrl &file);
    Q_INVOKABLE QString exportJsonCanvas(const QUrl &file);
    // A file name for the save dialog: the map's title, safe as a name, with
    // `suffix` ("png", "svg", "pdf", "canvas"), cut to the 255 bytes a file name may have.
    Q_INVOKABLE QString suggestedFileName(const QString &suffix) const;
    // Waits until no export is at work, a dropped one included (tests).
    static void waitForWorkers();
    // Whether exports wait for the window's frames (by default on machines
    // of up to four processors).
    static void setFramesFirst(bool on);
    static constexpr qsizetype kMaxFileNameBytes = 255;

signals:
    void editorChanged();
    void busyChanged();
    void progressChanged();
    void pdfPagesChanged();
    // error: why no file was written ("" when it was, or when cancelled).
    void finished(const QString &error, bool cancelled);

public:
    struct Job;
    struct Outcome {
        QString error;
        bool cancelled = false;
    };
    using Make = std::function<QByteArray(const Corvala &, const MapExport::Progress &)>;

private:
    // The map and the path the file goes to, or the reason there are none.
    QString prepare(const QUrl &file, QString *path, Corvala *map) const;
    QString write(const QUrl &file, const Make &make);
    void settle(const Outcome &outcome);

    QPointer<EditorController> m_editor;
    std::shared_ptr<Job> m_job;
    QList<QMetaObject::Connection> m_frameWatch;
    double m_progress = 0;
    bool m_pdfA4 = false;
    int m_pdfPageCount = 1;
    QTimer m_poll;
};

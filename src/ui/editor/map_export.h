// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/editor_controller.h"
#include "models/corvala.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QtQml/qqml.h>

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

QImage renderPng(const Corvala &map, const ExportPalette &palette);
QByteArray svg(const Corvala &map, const ExportPalette &palette);

// Replaces the file in one step; the reason for the user, or empty on success.
QString writeFile(const QString &path, const QByteArray &content);

} // namespace MapExport

// Export of the edited map for QML: each call takes a file URL from a save
// dialog and returns the reason it failed, or "" when the file was written.
// The map is only read.
class MapExporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)

public:
    explicit MapExporter(QObject *parent = nullptr);

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *editor);

    Q_INVOKABLE QString exportPng(const QUrl &file);
    Q_INVOKABLE QString exportSvg(const QUrl &file);
    Q_INVOKABLE QString exportJsonCanvas(const QUrl &file);
    // A file name for the save dialog: the map's title, safe as a name, with
    // `suffix` ("png", "svg", "canvas").
    // The map's title as a file name with the suffix, cut to the 255 bytes a
    // file name may have.
    Q_INVOKABLE QString suggestedFileName(const QString &suffix) const;
    static constexpr qsizetype kMaxFileNameBytes = 255;
    // That name in the user's pictures folder, for the dialog to start with.
    Q_INVOKABLE QUrl suggestedFile(const QString &suffix) const;

signals:
    void editorChanged();

private:
    QString write(const QUrl &file, const std::function<QByteArray(const Corvala &)> &make);

    QPointer<EditorController> m_editor;
};

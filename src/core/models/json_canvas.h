// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QByteArray>
#include <QString>

// Maps to and from JSON Canvas 1.0, the open format of canvas files
// (jsoncanvas.org): nodes with an integer top-left corner and size, edges
// by node id.
//
// Writing: every node becomes a text node with its colour, and every link
// whose ends both exist an edge from `fromNode` to `toNode` with its id,
// label, colour and ends (the format's default ends are left unsaid). The format has no place for a title or tags; the
// file's name carries the title (the save dialog proposes it, and reading takes it back).
//
// Reading: text nodes keep their text; file, link and group nodes become
// text nodes carrying their file path, URL or label, and keep the rest of
// what the file said of them (their kind, file, size) among their unknown
// keys, so that writing gives them back as they were unless the user has
// changed their text (a group's text is its label). Edges keep their sides
// the same way. Colours, labels, ends and edge ids are kept. A node keeps its centre
// and has its size brought within the editor's limits. Edges become links
// unless an end is missing, both ends are one node, or the pair is already
// linked either way round. A node whose centre is an earlier node's goes
// right of the others, so as not to hide it. The map, its nodes and nothing
// else are new.
namespace JsonCanvas {

inline constexpr int kMaxNodes = 20000;
inline constexpr int kMaxEdges = 100000;
// Far beyond any drawing; what lies further out is written at this distance
// and refused when read.
inline constexpr double kMaxCoordinate = 1e9;

QByteArray write(const Corvala &map);

// The map in `text`; raises CorvalaError with a text for the user when the
// text is not a JSON Canvas the editor can take.
MapPtr read(const QByteArray &text, const QString &title);

// The same from a file (at most kMaxDataFileBytes), titled after its name.
MapPtr readFile(const QString &path);

// What an import could not show as it was, for the user ("" when
// nothing): the group, file and link nodes of a map just read.
QString importNote(const Corvala &map);

// The title a file's map gets: its name without the last suffix.
QString titleFor(const QString &path);

} // namespace JsonCanvas

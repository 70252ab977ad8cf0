// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "util/date_time.h"
#include "util/json_tree.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class JsonWriter;

// One box on the canvas; x and y are its centre in canvas units.
struct MapNode {
    static constexpr double kDefaultWidth = 140;
    static constexpr double kDefaultHeight = 64;
    // The sizes a node may take, in the editor and when read from elsewhere.
    static constexpr double kMinWidth = 100, kMaxWidth = 800, kMinHeight = 50, kMaxHeight = 600;

    QString id;
    QString text;
    double x = 0;
    double y = 0;
    double w = kDefaultWidth;
    double h = kDefaultHeight;
    // Set on a node that holds one device's text where another device's
    // edit of the same node took its place: the id of that node. Written
    // only when set.
    QString conflictOf = {};
    // One of JSON Canvas's colours: a preset "1" to "6" or "#rrggbb"; empty
    // for the plain look. Written only when set.
    QString color = {};
    // Keys a newer version wrote that this one does not read: written back
    // after the known ones, as they came, so that its data survives a save here.
    JsonMembers extras = {};

    static MapNode fromJson(const JsonTree::Value &object);
    QByteArray toJson() const;
    void writeJson(JsonWriter &out) const;

    friend bool operator==(const MapNode &, const MapNode &) = default;
};

// A directed link between two node ids; either end may name no node.
struct MapEdge {
    // What an end of a link shows: nothing (also when unset) or an arrowhead.
    static inline const QString kArrow = QStringLiteral("arrow");
    static inline const QString kNone = QStringLiteral("none");

    QString from;
    QString to;
    JsonMembers extras = {}; // as on a node
    // Each written only when set (not empty). Links made since links have
    // ids have one; older ones have none and are known by their ends.
    QString id = {};
    QString label = {};
    // "arrow", "none" or what a newer version wrote; unset is no mark.
    QString fromEnd = {};
    QString toEnd = {};
    QString color = {}; // as on a node

    bool arrowAtFrom() const { return fromEnd == kArrow; }
    bool arrowAtTo() const { return toEnd == kArrow; }
    // The same link with its look (label, ends, colour, id) taken from `look`.
    MapEdge withLookOf(const MapEdge &look) const;

    static MapEdge fromJson(const JsonTree::Value &object);
    QByteArray toJson() const;
    void writeJson(JsonWriter &out) const;

    friend bool operator==(const MapEdge &, const MapEdge &) = default;
};

class Corvala;
using MapPtr = std::shared_ptr<Corvala>;
using MapList = QList<MapPtr>;

// One map. A plain mutable record shared by reference: the repository, the
// editor and the sync engine hold the same instance.
class Corvala {
public:
    QString id;
    QString title;
    DateTime createdAt;
    DateTime updatedAt;
    QList<MapNode> nodes;
    QList<MapEdge> edges;
    QStringList tags;
    bool trashed = false;
    JsonMembers extras; // as on a node

    // The title of a map that has none, in the program's language.
    static QString defaultTitle();
    // The most of a title or a node's text that any view shows: a card, a
    // title bar or the largest box holds far fewer characters, so laying out
    // only these looks the same and keeps a huge text from freezing the
    // window. The whole text stays in the map and in the editing field.
    static constexpr qsizetype kShownChars = 20'000;
    static QString shown(const QString &text) { return text.size() > kShownChars ? text.left(kShownChars) : text; }

    // A fresh map: new id, both times now, nothing in it.
    static MapPtr empty(const QString &title);
    // Raises CorvalaError when a required key is missing, a value has the
    // wrong type or a date cannot be read.
    static MapPtr fromJson(const JsonTree::Value &object);
    // The same from JSON text, which must hold one object.
    static MapPtr fromJson(const QByteArray &json);

    // The map file text: compact UTF-8 JSON. Raises CorvalaError for a
    // coordinate that JSON cannot hold (NaN, infinity).
    QByteArray toJson() const;
    void writeJson(JsonWriter &out) const;

    // An independent copy with fresh ids throughout; edges whose ends are not
    // both among the nodes are dropped. Keys a newer version wrote stay on
    // the map, its nodes and links: they are that version's part of them.
    MapPtr cloneAsNew(const QString &title) const;

    // An id for a node about to be added to this map.
    QString newNodeId() const { return newId(); }

    // The one id form for maps, nodes and user templates: the time in
    // milliseconds in base 36 followed by a random 32-bit number in base 36.
    static QString newId();

    friend bool operator==(const Corvala &, const Corvala &) = default;
};

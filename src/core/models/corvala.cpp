// SPDX-License-Identifier: Apache-2.0

#include "corvala.h"

#include "util/corvala_error.h"
#include "util/json_reader.h"
#include "util/json_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace JsonReader;

namespace {

// A key this version reads as text. Another value there is left to the
// unknown keys, as a version before it kept it, rather than refusing the map.
QString textOrEmpty(const JsonValue &o, QLatin1StringView key) {
    const JsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

void optionalText(JsonWriter &out, const char *key, const QString &value) {
    if (value.isEmpty())
        return;
    out.key(key);
    out.value(value);
}

struct SetKey {
    const char *key;
    const QString &value;
};

// The unknown keys, but none that a field now set writes: a value of another
// type kept there gives way to the one the user chose.
void writeExtras(JsonWriter &out, const JsonMembers &extras, std::initializer_list<SetKey> fields) {
    if (extras.isEmpty())
        return;
    // With no field set, no key can clash, and the extras go out whole without building a second
    // list.
    if (std::none_of(fields.begin(), fields.end(), [](const SetKey &f) { return !f.value.isEmpty(); })) {
        out.members(extras);
        return;
    }
    // Say the file had color 5: the field was read as empty and the 5 stayed in the extras. Once
    // the user picks "3", only "3" is written; keeping both would put the key in the object twice.
    JsonMembers kept;
    for (const JsonMember &m : extras)
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const SetKey &f) { return !f.value.isEmpty() && m.key == f.key; }))
            kept.append(m);
    out.members(kept);
}

} // namespace

MapNode MapNode::fromJson(const JsonValue &o) {
    MapNode n;
    n.id = requiredString(o, "id"_L1);
    n.text = optionalString(o, "text"_L1);
    n.x = requiredNumber(o, "x"_L1);
    n.y = requiredNumber(o, "y"_L1);
    n.w = optionalNumber(o, "w"_L1, kDefaultWidth);
    n.h = optionalNumber(o, "h"_L1, kDefaultHeight);
    n.conflictOf = optionalString(o, "conflictOf"_L1);
    n.color = textOrEmpty(o, "color"_L1);
    // The colour is listed apart from the strictly read keys because a value that is not text must
    // stay in the extras, or the next save would drop it.
    n.extras = otherMembers(o, {"id"_L1, "text"_L1, "x"_L1, "y"_L1, "w"_L1, "h"_L1, "conflictOf"_L1},
                            {"color"_L1});
    return n;
}

void MapNode::writeJson(JsonWriter &out) const {
    out.beginObject();
    out.key("id");
    out.value(id);
    out.key("text");
    out.value(text);
    out.key("x");
    out.value(x);
    out.key("y");
    out.value(y);
    out.key("w");
    out.value(w);
    out.key("h");
    out.value(h);
    if (!conflictOf.isEmpty()) {
        out.key("conflictOf");
        out.value(conflictOf);
    }
    optionalText(out, "color", color);
    // Each field that goes through optionalText also has to be named here, or a leftover under the
    // same key could be written beside it.
    writeExtras(out, extras, {{"color", color}});
    out.endObject();
}

QByteArray MapNode::toJson() const {
    JsonWriter out;
    writeJson(out);
    return out.take();
}

MapEdge MapEdge::fromJson(const JsonValue &o) {
    // A missing end raises here, so past this line an object of two members has nothing left to
    // read, which is what the size test relies on.
    MapEdge e{requiredString(o, "from"_L1), requiredString(o, "to"_L1)};
    // Most links are the two ends alone.
    if (o.size() > 2) {
        e.id = textOrEmpty(o, "id"_L1);
        e.label = textOrEmpty(o, "label"_L1);
        e.fromEnd = textOrEmpty(o, "fromEnd"_L1);
        e.toEnd = textOrEmpty(o, "toEnd"_L1);
        e.color = textOrEmpty(o, "color"_L1);
        e.extras = otherMembers(o, {"from"_L1, "to"_L1},
                                {"id"_L1, "label"_L1, "fromEnd"_L1, "toEnd"_L1, "color"_L1});
    }
    return e;
}

void MapEdge::writeJson(JsonWriter &out) const {
    out.beginObject();
    out.key("from");
    out.value(from);
    out.key("to");
    out.value(to);
    optionalText(out, "id", id);
    optionalText(out, "label", label);
    optionalText(out, "fromEnd", fromEnd);
    optionalText(out, "toEnd", toEnd);
    optionalText(out, "color", color);
    writeExtras(out, extras,
                {{"id", id}, {"label", label}, {"fromEnd", fromEnd}, {"toEnd", toEnd}, {"color", color}});
    out.endObject();
}

// The ends and the extras stay this link's own; the extras of look are not taken over.
MapEdge MapEdge::withLookOf(const MapEdge &look) const {
    MapEdge e = *this;
    e.id = look.id;
    e.label = look.label;
    e.fromEnd = look.fromEnd;
    e.toEnd = look.toEnd;
    e.color = look.color;
    return e;
}

QByteArray MapEdge::toJson() const {
    JsonWriter out;
    writeJson(out);
    return out.take();
}

QString Corvala::defaultTitle() { return QCoreApplication::translate("Corvala", "Ny map"); }

MapPtr Corvala::empty(const QString &title) {
    auto map = std::make_shared<Corvala>();
    map->id = newId();
    map->title = title;
    map->createdAt = map->updatedAt = DateTime::nowLocal();
    return map;
}

// Nodes and links are read in file order, and the first bad value raises out of here, so a caller
// gets a complete map or none. Link ends are not checked against the nodes.
MapPtr Corvala::fromJson(const JsonValue &o) {
    auto map = std::make_shared<Corvala>();
    map->id = requiredString(o, "id"_L1);
    map->title = optionalString(o, "title"_L1, defaultTitle());
    map->createdAt = requiredDate(o, "createdAt"_L1);
    map->updatedAt = requiredDate(o, "updatedAt"_L1);

    const JsonValue nodes = requiredArray(o, "nodes"_L1);
    map->nodes.reserve(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        map->nodes.append(MapNode::fromJson(objectElement(nodes.at(i), "nodes"_L1)));

    const JsonValue edges = requiredArray(o, "edges"_L1);
    map->edges.reserve(edges.size());
    for (qsizetype i = 0; i < edges.size(); ++i)
        map->edges.append(MapEdge::fromJson(objectElement(edges.at(i), "edges"_L1)));

    map->tags = optionalStringList(o, "tags"_L1);
    map->trashed = optionalBool(o, "trashed"_L1, false);
    map->extras = otherMembers(o, {"id"_L1, "title"_L1, "createdAt"_L1, "updatedAt"_L1, "nodes"_L1, "edges"_L1,
                                   "tags"_L1, "trashed"_L1});
    return map;
}

// Text that does not parse is refused with the parser's message; text such as [] parses but fails
// the object test, so it gets the other message.
MapPtr Corvala::fromJson(const QByteArray &json) {
    QString error;
    const auto tree = JsonTree::parse(json, &error);
    if (!tree)
        throw CorvalaError(QCoreApplication::translate("Corvala", "Ogiltig JSON: %1").arg(error));
    if (!tree->root().isObject())
        throw CorvalaError(QCoreApplication::translate("Corvala", "En map måste vara ett JSON-objekt."));
    return fromJson(tree->root());
}

void Corvala::writeJson(JsonWriter &out) const {
    out.beginObject();
    out.key("id");
    out.value(id);
    out.key("title");
    out.value(title);
    out.key("createdAt");
    out.value(createdAt);
    out.key("updatedAt");
    out.value(updatedAt);
    out.key("nodes");
    out.beginArray();
    for (const MapNode &n : nodes)
        n.writeJson(out);
    out.endArray();
    out.key("edges");
    out.beginArray();
    for (const MapEdge &e : edges)
        e.writeJson(out);
    out.endArray();
    out.key("tags");
    out.value(tags);
    out.key("trashed");
    out.value(trashed);
    // For a map read by fromJson these need no filtering as on nodes and links: the keys written
    // above are the ones it leaves out of the extras.
    out.members(extras);
    out.endObject();
}

// With 10 nodes, 8 links and no tags the buffer starts at 256 + 1280 + 512 = 2048.
QByteArray Corvala::toJson() const {
    // Room for the usual map, so that writing rarely has to grow the buffer.
    JsonWriter out(256 + nodes.size() * 128 + edges.size() * 64 + tags.size() * 16);
    writeJson(out);
    return out.take();
}

// Nodes are copied first because the links need the finished table from old ids to new ones. The
// table lives only for this call, and the map being copied is not changed.
MapPtr Corvala::cloneAsNew(const QString &newTitle) const {
    auto copy = std::make_shared<Corvala>();
    copy->createdAt = copy->updatedAt = DateTime::nowLocal();

    QHash<QString, QString> newIds;
    newIds.reserve(nodes.size());
    copy->nodes.reserve(nodes.size());
    for (const MapNode &n : nodes) {
        MapNode c = n;
        c.id = newId();
        // A new map has had no two devices' edits to keep apart.
        c.conflictOf.clear();
        newIds.insert(n.id, c.id); // a repeated id keeps the later pair
        copy->nodes.append(std::move(c));
    }
    for (const MapEdge &e : edges) {
        const auto from = newIds.constFind(e.from);
        const auto to = newIds.constFind(e.to);
        if (from == newIds.cend() || to == newIds.cend())
            continue;
        // The braces fill from, to and extras in the order MapEdge declares them, so reordering
        // those members would break this line. The look then brings the old id, which is replaced
        // below for a link that had one.
        copy->edges.append(MapEdge{*from, *to, e.extras}.withLookOf(e));
        // A link of the copy is a new link, as its nodes are new nodes.
        if (!e.id.isEmpty())
            copy->edges.last().id = newId();
    }

    copy->id = newId();
    copy->title = newTitle;
    copy->tags = tags;
    // QStringList shares its storage until a write; detaching here gives the copy its own list at
    // once.
    copy->tags.detach();
    copy->trashed = false;
    copy->extras = extras;
    return copy;
}

// Neither part is padded, so the length varies: 36 ms and a random 35 would give "10" and "z",
// hence "10z". Ids made in the same millisecond differ only by the random part, so a clash is
// unlikely but possible; JsonCanvas::read compares its new node ids for that reason.
QString Corvala::newId() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const quint32 random = QRandomGenerator::global()->generate();
    return QString::number(ms, 36) + QString::number(random, 36);
}

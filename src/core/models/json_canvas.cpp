// SPDX-License-Identifier: Apache-2.0

#include "json_canvas.h"

#include "models/node_placement.h"
#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/json_reader.h"
#include "util/json_tree.h"
#include "util/json_writer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace JsonCanvas {
namespace {

QString notCanvas() { return QCoreApplication::translate("JsonCanvas", "Filen är inte en JSON Canvas-fil."); }
QString tooBig() { return QCoreApplication::translate("JsonCanvas", "Filen är för stor för att importeras."); }

// Upper bound on the JSON values of a file worth parsing: room for kMaxNodes
// nodes and kMaxEdges edges with a dozen members each. Counted before parsing,
// so that a file of millions of tiny values never gets a tree built.
constexpr qsizetype kMaxValues = 2'000'000;

qint64 whole(double v, double low) {
    if (!std::isfinite(v))
        v = 0;
    return std::llround(std::clamp(v, low, kMaxCoordinate));
}

// Commas, colons and openings outside strings: at least the number of
// values less one.
qsizetype roughValueCount(const QByteArray &text) {
    qsizetype count = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

[[noreturn]] void badNode(qsizetype index, const char *key) {
    throw CorvalaError(QCoreApplication::translate(
                           "JsonCanvas", "Filen är inte en giltig JSON Canvas-fil: nod %1 saknar ett giltigt \"%2\".")
                           .arg(index + 1)
                           .arg(QLatin1StringView(key)));
}

[[noreturn]] void badEdge(qsizetype index, const char *key) {
    throw CorvalaError(QCoreApplication::translate(
                           "JsonCanvas", "Filen är inte en giltig JSON Canvas-fil: länk %1 saknar ett giltigt \"%2\".")
                           .arg(index + 1)
                           .arg(QLatin1StringView(key)));
}

bool absent(const JsonTree::Value &v) { return v.isUndefined() || v.isNull(); }

double coordinate(const JsonTree::Value &node, qsizetype index, const char *key) {
    const JsonTree::Value v = node.value(QLatin1StringView(key));
    if (!v.isNumber() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > kMaxCoordinate)
        badNode(index, key);
    return v.toDouble();
}

// A string member that may be missing; one of another type is an error.
QString optionalText(const JsonTree::Value &node, qsizetype index, const char *key) {
    const JsonTree::Value v = node.value(QLatin1StringView(key));
    if (absent(v))
        return {};
    if (!v.isString())
        badNode(index, key);
    return v.toString();
}

// What a node of the given type shows as its text.
QString nodeText(const JsonTree::Value &node, qsizetype index, const QString &type) {
    if (type == u"file") {
        const QString subpath = optionalText(node, index, "subpath");
        return optionalText(node, index, "file") + subpath;
    }
    if (type == u"link")
        return optionalText(node, index, "url");
    if (type == u"group")
        return optionalText(node, index, "label");
    // Text nodes, and kinds newer than 1.0: whatever text they carry.
    const QString text = optionalText(node, index, "text");
    return text.isEmpty() && type != u"text" ? optionalText(node, index, "label") : text;
}

// What the map keeps of a node or an edge for the way back to the format:
// the file's members that the map has no field for, as an object under
// this key among the unknown keys, where the map file, sync and the
// clipboard carry them as they are.
constexpr char kKept[] = "jsonCanvas";

QByteArray objectText(const JsonMembers &members) {
    QByteArray out = "{";
    for (const JsonMember &m : members) {
        if (out.size() > 1)
            out += ',';
        out += '"' + m.key + "\":" + m.value;
    }
    return out + '}';
}

JsonMembers without(const JsonMembers &members, std::initializer_list<const char *> keys) {
    JsonMembers out;
    for (const JsonMember &m : members)
        if (std::none_of(keys.begin(), keys.end(), [&](const char *k) { return m.key == k; }))
            out.append(m);
    return out;
}

// A node's or an edge's kept members, read back from its unknown keys.
struct Kept {
    std::optional<JsonTree> tree;
    JsonMembers members;

    explicit Kept(const JsonMembers &extras) {
        for (const JsonMember &m : extras)
            if (m.key == kKept) {
                tree = JsonTree::parse(m.value);
                if (tree && tree->root().isObject())
                    members = JsonReader::otherMembers(tree->root(), {});
                else
                    tree.reset();
            }
    }
    bool has() const { return tree.has_value(); }
    QString text(const char *key) const {
        if (!tree)
            return {};
        const JsonTree::Value v = tree->root().value(QLatin1StringView(key));
        return v.isString() ? v.toString() : QString();
    }
    double number(const char *key) const {
        if (!tree)
            return -1;
        const JsonTree::Value v = tree->root().value(QLatin1StringView(key));
        return v.isNumber() && std::isfinite(v.toDouble()) ? v.toDouble() : -1;
    }
};

// The text a kept node was given when it was read.
QString keptText(const Kept &kept, const QString &type) {
    if (!kept.tree)
        return {};
    try {
        return nodeText(kept.tree->root(), 0, type);
    } catch (const CorvalaError &) {
        return {};
    }
}

JsonTree::Value optionalArray(const JsonTree::Value &root, const char *key) {
    const JsonTree::Value v = root.value(QLatin1StringView(key));
    if (!absent(v) && !v.isArray())
        throw CorvalaError(notCanvas());
    return v;
}

} // namespace

QByteArray write(const Corvala &map) {
    // Ids must be unique and non-empty; a map read from elsewhere may break
    // either rule, and its edges then follow the first node of an id.
    QSet<QString> used;
    QHash<QString, QString> exported;
    QByteArray out = "{\"nodes\":[";
    for (qsizetype i = 0; i < map.nodes.size(); ++i) {
        const MapNode &n = map.nodes[i];
        QString id = n.id;
        while (id.isEmpty() || used.contains(id))
            id = Corvala::newId();
        used.insert(id);
        if (!exported.contains(n.id))
            exported.insert(n.id, id);

        // A node read from a file goes back as it came: its kind and its
        // size, unless the user has changed them here.
        const Kept kept(n.extras);
        QString type = kept.has() ? kept.text("type") : QString();
        if (type.isEmpty())
            type = QStringLiteral("text");
        const bool asRead = type != u"text" && n.text == keptText(kept, type);
        if (!asRead && type != u"group")
            type = QStringLiteral("text");
        const auto size = [&](double now, const char *key, double low, double high) {
            const double was = kept.number(key);
            return whole(was > 0 && now == std::clamp(was, low, high) ? was : now, 1);
        };
        const qint64 w = size(n.w, "width", MapNode::kMinWidth, MapNode::kMaxWidth);
        const qint64 h = size(n.h, "height", MapNode::kMinHeight, MapNode::kMaxHeight);
        const double cx = std::isfinite(n.x) ? n.x : 0, cy = std::isfinite(n.y) ? n.y : 0;
        JsonWriter node;
        node.beginObject();
        node.key("id");
        node.value(id);
        node.key("type");
        node.value(type);
        if (type == u"text") {
            node.key("text");
            node.value(n.text);
        } else if (asRead) {
            node.members(without(kept.members, {"type", "x", "y", "width", "height"}));
        } else {
            // A group renamed here: its other members as they were.
            node.members(without(kept.members, {"type", "x", "y", "width", "height", "label"}));
            if (!n.text.isEmpty()) {
                node.key("label");
                node.value(n.text);
            }
        }
        node.key("x");
        node.raw(QByteArray::number(whole(cx - double(w) / 2, -kMaxCoordinate)));
        node.key("y");
        node.raw(QByteArray::number(whole(cy - double(h) / 2, -kMaxCoordinate)));
        node.key("width");
        node.raw(QByteArray::number(w));
        node.key("height");
        node.raw(QByteArray::number(h));
        if (!n.color.isEmpty()) {
            node.key("color");
            node.value(n.color);
        }
        node.endObject();
        out += i ? ",\n\t" : "\n\t";
        out += node.text();
    }
    out += map.nodes.isEmpty() ? "],\n\"edges\":[" : "\n],\n\"edges\":[";
    int count = 0, written = 0;
    for (const MapEdge &e : map.edges) {
        const QString from = exported.value(e.from), to = exported.value(e.to);
        // Undrawn in the editor, and not allowed here: links to missing nodes.
        if (from.isNull() || to.isNull())
            continue;
        // The link's own id where it has one no other node or edge took.
        QString id = e.id;
        while (id.isEmpty() || used.contains(id))
            id = QStringLiteral("e%1").arg(++count);
        used.insert(id);
        JsonWriter edge;
        edge.beginObject();
        edge.key("id");
        edge.value(id);
        edge.key("fromNode");
        edge.value(from);
        edge.key("toNode");
        edge.value(to);
        // The format's defaults: no mark at the start, an arrowhead at the
        // end; the editor's are no marks at either.
        if (!e.fromEnd.isEmpty() && e.fromEnd != MapEdge::kNone) {
            edge.key("fromEnd");
            edge.value(e.fromEnd);
        }
        if (e.toEnd != MapEdge::kArrow) {
            edge.key("toEnd");
            edge.value(e.toEnd.isEmpty() ? MapEdge::kNone : e.toEnd);
        }
        if (!e.color.isEmpty()) {
            edge.key("color");
            edge.value(e.color);
        }
        if (!e.label.isEmpty()) {
            edge.key("label");
            edge.value(e.label);
        }
        // The sides and whatever else the file gave it.
        if (const Kept kept(e.extras); kept.has())
            edge.members(without(kept.members, {"id", "fromNode", "toNode", "fromEnd", "toEnd", "color", "label"}));
        edge.endObject();
        out += written++ ? ",\n\t" : "\n\t";
        out += edge.text();
    }
    out += written ? "\n]}\n" : "]}\n";
    return out;
}

MapPtr read(const QByteArray &fileText, const QString &title) {
    const QByteArray text = withoutByteOrderMark(fileText);
    if (text.size() > kMaxDataFileBytes || roughValueCount(text) > kMaxValues)
        throw CorvalaError(tooBig());
    const std::optional<JsonTree> tree = JsonTree::parse(text);
    if (!tree || !tree->root().isObject())
        throw CorvalaError(notCanvas());
    const JsonTree::Value root = tree->root();
    const JsonTree::Value nodes = optionalArray(root, "nodes");
    const JsonTree::Value edges = optionalArray(root, "edges");
    // Both are optional, but an object with neither is some other JSON file.
    if (!nodes.isArray() && !edges.isArray() && root.size() > 0)
        throw CorvalaError(notCanvas());
    if (nodes.size() > kMaxNodes)
        throw CorvalaError(QCoreApplication::translate("JsonCanvas", "Filen har för många noder (högst 20 000)."));
    if (edges.size() > kMaxEdges)
        throw CorvalaError(QCoreApplication::translate("JsonCanvas", "Filen har för många länkar (högst 100 000)."));

    MapPtr map = Corvala::empty(title.trimmed().isEmpty() ? Corvala::defaultTitle() : title.trimmed());
    map->nodes.reserve(nodes.size());
    // The file's ids to ours; the first node of an id wins, as in the editor.
    QHash<QString, QString> ids;
    QSet<QString> made;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const JsonTree::Value n = nodes.at(i);
        if (!n.isObject())
            badNode(i, "id");
        const JsonTree::Value id = n.value(QLatin1StringView("id"));
        if (!id.isString())
            badNode(i, "id");
        const JsonTree::Value type = n.value(QLatin1StringView("type"));
        if (!type.isString())
            badNode(i, "type");
        const double x = coordinate(n, i, "x"), y = coordinate(n, i, "y");
        const double w = coordinate(n, i, "width"), h = coordinate(n, i, "height");

        MapNode node;
        // Many ids are made within one millisecond, where only their random
        // part differs: make sure.
        do
            node.id = map->newNodeId();
        while (made.contains(node.id));
        made.insert(node.id);
        node.text = nodeText(n, i, type.toString());
        node.x = x + w / 2;
        node.y = y + h / 2;
        node.w = std::clamp(w, MapNode::kMinWidth, MapNode::kMaxWidth);
        node.h = std::clamp(h, MapNode::kMinHeight, MapNode::kMaxHeight);
        // A colour of another type is one this version cannot show: none.
        if (const JsonTree::Value c = n.value(QLatin1StringView("color")); c.isString())
            node.color = c.toString();
        // Kept for the way back: a node of another kind whole, but for what
        // the map holds itself; a text node's size, where it had to change.
        JsonMembers kept;
        if (type.toString() != u"text")
            kept = JsonReader::otherMembers(n, {"id"_L1, "color"_L1});
        else if (node.w != w || node.h != h)
            kept = {{"width", n.value("width"_L1).compactText()}, {"height", n.value("height"_L1).compactText()}};
        if (!kept.isEmpty())
            node.extras.append({kKept, objectText(kept)});
        if (!ids.contains(id.toString()))
            ids.insert(id.toString(), node.id);
        map->nodes.append(std::move(node));
    }
    NodePlacement::separateCoinciding(map->nodes);

    QSet<QPair<QString, QString>> linked;
    QSet<QString> edgeIds;
    // A text member of an edge; another type is taken as missing.
    const auto edgeText = [](const JsonTree::Value &e, const char *key) {
        const JsonTree::Value v = e.value(QLatin1StringView(key));
        return v.isString() ? v.toString() : QString();
    };
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const JsonTree::Value e = edges.at(i);
        if (!e.isObject())
            badEdge(i, "fromNode");
        const JsonTree::Value fromId = e.value(QLatin1StringView("fromNode"));
        if (!fromId.isString())
            badEdge(i, "fromNode");
        const JsonTree::Value toId = e.value(QLatin1StringView("toNode"));
        if (!toId.isString())
            badEdge(i, "toNode");
        const QString from = ids.value(fromId.toString()), to = ids.value(toId.toString());
        if (from.isNull() || to.isNull() || from == to || linked.contains({from, to}) || linked.contains({to, from}))
            continue;
        linked.insert({from, to});
        MapEdge edge{from, to};
        edge.id = edgeText(e, "id");
        while (edge.id.isEmpty() || edgeIds.contains(edge.id))
            edge.id = Corvala::newId();
        edgeIds.insert(edge.id);
        edge.label = edgeText(e, "label");
        edge.color = edgeText(e, "color");
        // Unset here is no mark; the format's unset "toEnd" is an arrowhead.
        edge.fromEnd = edgeText(e, "fromEnd");
        if (edge.fromEnd == MapEdge::kNone)
            edge.fromEnd.clear();
        const JsonTree::Value toEnd = e.value(QLatin1StringView("toEnd"));
        edge.toEnd = toEnd.isString() ? toEnd.toString() : MapEdge::kArrow;
        if (edge.toEnd == MapEdge::kNone)
            edge.toEnd.clear();
        // Its sides, and members of a newer version, for the way back.
        const JsonMembers kept = JsonReader::otherMembers(
            e, {"id"_L1, "fromNode"_L1, "toNode"_L1, "fromEnd"_L1, "toEnd"_L1, "color"_L1, "label"_L1});
        if (!kept.isEmpty())
            edge.extras.append({kKept, objectText(kept)});
        map->edges.append(std::move(edge));
    }
    return map;
}

MapPtr readFile(const QString &path) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxDataFileBytes)
        throw CorvalaError(tooBig());
    const std::optional<QByteArray> text = readDataFile(path);
    if (!text)
        throw CorvalaError(QCoreApplication::translate("JsonCanvas", "Filen kunde inte läsas."));
    return read(*text, titleFor(path));
}

QString importNote(const Corvala &map) {
    int groups = 0, files = 0, links = 0;
    for (const MapNode &n : map.nodes) {
        const Kept kept(n.extras);
        const QString type = kept.has() ? kept.text("type") : QString();
        groups += type == u"group";
        files += type == u"file";
        links += type == u"link";
    }
    QStringList parts;
    if (groups)
        parts.append(QCoreApplication::translate("JsonCanvas", "%Ln grupper", nullptr, groups));
    if (files)
        parts.append(QCoreApplication::translate("JsonCanvas", "%Ln filer", nullptr, files));
    if (links)
        parts.append(QCoreApplication::translate("JsonCanvas", "%Ln webblänkar", nullptr, links));
    if (parts.isEmpty())
        return {};
    //: The last two of a list: "1 grupp, 2 filer och 1 webblänk".
    const QString list = parts.size() == 1
                             ? parts[0]
                             : QCoreApplication::translate("JsonCanvas", "%1 och %2")
                                   .arg(QStringList(parts.mid(0, parts.size() - 1)).join(", "), parts.last());
    return QCoreApplication::translate("JsonCanvas",
                                       "%1 visas som vanliga noder: utan innehåll, bild eller inramning. Vid export "
                                       "till JSON Canvas blir de som förut.")
        .arg(list);
}

QString titleFor(const QString &path) { return QFileInfo(path).completeBaseName().trimmed(); }

} // namespace JsonCanvas

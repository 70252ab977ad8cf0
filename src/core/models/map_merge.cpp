// SPDX-License-Identifier: Apache-2.0

#include "map_merge.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Lines with their line ends, or runs of spaces and of other characters:
// joined again they give the text back exactly.
QStringList lineTokens(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') {
            out.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    if (start < text.size())
        out.append(text.mid(start));
    return out;
}

QStringList wordTokens(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (i == text.size() || text[i].isSpace() != text[i - 1].isSpace()) {
            out.append(text.mid(start, i - start));
            start = i;
        }
    return out;
}

// What one side changed, as one stretch of the base [from, to) replaced by
// `with`: everything before and after it is as in the base.
struct Hunk {
    qsizetype from = 0;
    qsizetype to = 0;
    QStringList with;
};

Hunk hunkOf(const QStringList &base, const QStringList &side) {
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(base.size(), side.size());
    while (prefix < shorter && base[prefix] == side[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && base[base.size() - 1 - suffix] == side[side.size() - 1 - suffix])
        ++suffix;
    return {prefix, base.size() - suffix, side.mid(prefix, side.size() - suffix - prefix)};
}

std::optional<QString> mergeTokens(const QStringList &base, const QStringList &local, const QStringList &remote) {
    const Hunk l = hunkOf(base, local);
    const Hunk r = hunkOf(base, remote);
    // At least one untouched token between the two: changes that meet or
    // insert at the same place could mean either order.
    if (!(l.to < r.from || r.to < l.from))
        return std::nullopt;
    const Hunk &first = l.from < r.from ? l : r;
    const Hunk &second = l.from < r.from ? r : l;
    QString out;
    for (qsizetype i = 0; i < first.from; ++i)
        out += base[i];
    out += first.with.join(QString());
    for (qsizetype i = first.to; i < second.from; ++i)
        out += base[i];
    out += second.with.join(QString());
    for (qsizetype i = second.to; i < base.size(); ++i)
        out += base[i];
    return out;
}

template <typename T> T pick(const T &base, const T &local, const T &remote) {
    return local == base ? remote : local == remote ? remote : remote == base ? local : remote;
}

// A link with an id is that link wherever its ends go; one from before links
// had ids is known by its two ends.
QString edgeKey(const MapEdge &e) { return e.id.isEmpty() ? e.from + QChar(0x1f) + e.to : QChar(0x1e) + e.id; }
QString endsKey(const MapEdge &e) { return e.from + QChar(0x1f) + e.to; }

bool hasLook(const MapEdge &e) {
    return !e.extras.isEmpty() || !e.label.isEmpty() || !e.fromEnd.isEmpty() || !e.toEnd.isEmpty() ||
           !e.color.isEmpty();
}

QStringList edgeKeys(const QList<MapEdge> &edges) {
    QStringList out;
    out.reserve(edges.size());
    for (const MapEdge &e : edges)
        out.append(edgeKey(e));
    return out;
}

bool samePlace(const MapNode &a, const MapNode &b) { return a.x == b.x && a.y == b.y; }
bool sameSize(const MapNode &a, const MapNode &b) { return a.w == b.w && a.h == b.h; }

} // namespace

std::optional<QString> mergeText(const QString &base, const QString &local, const QString &remote) {
    if (local == base || local == remote)
        return remote;
    if (remote == base)
        return local;
    if (auto byLines = mergeTokens(lineTokens(base), lineTokens(local), lineTokens(remote)))
        return byLines;
    return mergeTokens(wordTokens(base), wordTokens(local), wordTokens(remote));
}

QStringList mergeSet(const QStringList &base, const QStringList &local, const QStringList &remote) {
    const QSet<QString> inBase(base.begin(), base.end());
    const QSet<QString> inLocal(local.begin(), local.end());
    QStringList out;
    QSet<QString> taken;
    for (const QString &v : remote)
        if (!taken.contains(v) && (inLocal.contains(v) || !inBase.contains(v))) {
            out.append(v);
            taken.insert(v);
        }
    for (const QString &v : local)
        if (!taken.contains(v) && !inBase.contains(v)) {
            out.append(v);
            taken.insert(v);
        }
    return out;
}

MapMerge mergeMaps(const Corvala *basePtr, const Corvala &local, const Corvala &remote) {
    const Corvala empty;
    const Corvala &base = basePtr ? *basePtr : empty;
    MapMerge result;
    Corvala &out = result.map;
    out = remote;
    // The gallery orders by the latest change of either side.
    out.updatedAt = std::max(local.updatedAt, remote.updatedAt);

    if (!basePtr) {
        if (local.title != remote.title)
            result.localTitle = local.title;
    } else if (local.title != base.title && local.title != remote.title) {
        if (remote.title == base.title)
            out.title = local.title;
        else
            result.localTitle = local.title;
    }
    out.trashed = pick(base.trashed, local.trashed, remote.trashed);
    // A newer version's keys change as one field. Without a base, a side
    // that has none keeps the other's: this version cannot remove them.
    out.extras = pick(base.extras, local.extras, remote.extras);
    out.tags = local.tags == base.tags ? remote.tags
               : remote.tags == base.tags ? local.tags
                                          : mergeSet(base.tags, local.tags, remote.tags);

    // Nodes, by id.
    QHash<QString, const MapNode *> baseNodes, localNodes, remoteNodes;
    for (const MapNode &n : base.nodes)
        baseNodes.insert(n.id, &n);
    for (const MapNode &n : local.nodes)
        localNodes.insert(n.id, &n);
    for (const MapNode &n : remote.nodes)
        remoteNodes.insert(n.id, &n);

    QList<MapNode> nodes;
    QList<MapNode> copies;
    QSet<QString> kept;
    // Nodes one side deleted and the other edited: they stay.
    QSet<QString> revived;
    const auto mergeNode = [&](const MapNode *b, const MapNode &l, const MapNode &r) {
        // Without a base, both sides made the node: the server's place and size.
        MapNode n = r;
        if (b && !samePlace(l, *b) && samePlace(r, *b))
            n.x = l.x, n.y = l.y;
        if (b && !sameSize(l, *b) && sameSize(r, *b))
            n.w = l.w, n.h = l.h;
        n.extras = pick(b ? b->extras : JsonMembers(), l.extras, r.extras);
        n.color = pick(b ? b->color : QString(), l.color, r.color);
        const QString baseText = b ? b->text : QString();
        if (std::optional<QString> text = b ? mergeText(baseText, l.text, r.text)
                                            : (l.text == r.text ? std::optional<QString>(r.text) : std::nullopt)) {
            n.text = *text;
        } else {
            MapNode copy = l;
            copy.id = Corvala::newId();
            copy.x = n.x + n.w / 2 + 40 + copy.w / 2;
            copy.y = n.y;
            copy.conflictOf = n.id;
            copies.append(copy);
        }
        return n;
    };

    for (const MapNode &r : remote.nodes) {
        const MapNode *b = baseNodes.value(r.id);
        const MapNode *l = localNodes.value(r.id);
        if (l) {
            nodes.append(mergeNode(b, *l, r));
        } else if (!b) {
            nodes.append(r); // new on the server
        } else if (!(r == *b)) {
            nodes.append(r); // deleted here, edited there
            revived.insert(r.id);
        } else {
            continue; // deleted here
        }
        kept.insert(r.id);
    }
    for (const MapNode &l : local.nodes) {
        if (kept.contains(l.id))
            continue;
        const MapNode *b = baseNodes.value(l.id);
        if (!b) {
            nodes.append(l); // new here
        } else if (!(l == *b)) {
            nodes.append(l); // deleted there, edited here
            revived.insert(l.id);
        } else {
            continue; // deleted there
        }
        kept.insert(l.id);
    }
    for (const MapNode &c : copies) {
        nodes.append(c);
        kept.insert(c.id);
    }
    out.nodes = nodes;

    // Links: a three-way set, then only those whose nodes are still there
    // (an end that names no node anywhere stays as it was).
    const QStringList baseKeys = edgeKeys(base.edges), localKeys = edgeKeys(local.edges),
                      remoteKeys = edgeKeys(remote.edges);
    QList<MapEdge> edges;
    if (localKeys == baseKeys) {
        edges = remote.edges;
    } else if (remoteKeys == baseKeys) {
        edges = local.edges;
    } else {
        QHash<QString, MapEdge> byKey;
        for (const QList<MapEdge> *list : {&base.edges, &local.edges, &remote.edges})
            for (const MapEdge &e : *list)
                byKey.insert(edgeKey(e), e);
        for (const QString &k : mergeSet(baseKeys, localKeys, remoteKeys))
            edges.append(byKey.value(k));
    }
    // A revived node keeps the links the side that edited it kept.
    if (!revived.isEmpty()) {
        QSet<QString> have;
        for (const MapEdge &e : edges)
            have.insert(edgeKey(e));
        for (const QList<MapEdge> *list : {&local.edges, &remote.edges})
            for (const MapEdge &e : *list)
                if ((revived.contains(e.from) || revived.contains(e.to)) && baseKeys.contains(edgeKey(e)) &&
                    !have.contains(edgeKey(e))) {
                    edges.append(e);
                    have.insert(edgeKey(e));
                }
    }
    const auto known = [&](const QString &id) {
        return baseNodes.contains(id) || localNodes.contains(id) || remoteNodes.contains(id);
    };
    edges.removeIf([&](const MapEdge &e) {
        return (known(e.from) && !kept.contains(e.from)) || (known(e.to) && !kept.contains(e.to));
    });
    // Two links made on either side between the same nodes are one link:
    // the editor never draws two.
    {
        QSet<QString> ends;
        for (const MapEdge &e : std::as_const(edges))
            if (baseKeys.contains(edgeKey(e)))
                ends.insert(endsKey(e));
        edges.removeIf([&](const MapEdge &e) {
            if (baseKeys.contains(edgeKey(e)))
                return false;
            if (ends.contains(endsKey(e)))
                return true;
            ends.insert(endsKey(e));
            return false;
        });
    }
    // A link's label, ends, colour and own keys are merged field by field,
    // like a node's: the lists above take each link from one side only.
    const auto anyLook = [](const QList<MapEdge> &list) { return std::any_of(list.begin(), list.end(), hasLook); };
    if (anyLook(base.edges) || anyLook(local.edges) || anyLook(remote.edges)) {
        QHash<QString, const MapEdge *> baseEdges, localEdges, remoteEdges;
        for (const MapEdge &e : base.edges)
            baseEdges.insert(edgeKey(e), &e);
        for (const MapEdge &e : local.edges)
            localEdges.insert(edgeKey(e), &e);
        for (const MapEdge &e : remote.edges)
            remoteEdges.insert(edgeKey(e), &e);
        const MapEdge none;
        for (MapEdge &e : edges) {
            const QString key = edgeKey(e);
            const MapEdge *b = baseEdges.value(key), *l = localEdges.value(key), *r = remoteEdges.value(key);
            if (l && r) {
                // Without a base a side that has none keeps the other's, as for a node's keys.
                const MapEdge &o = b ? *b : none;
                e.label = pick(o.label, l->label, r->label);
                e.fromEnd = pick(o.fromEnd, l->fromEnd, r->fromEnd);
                e.toEnd = pick(o.toEnd, l->toEnd, r->toEnd);
                e.color = pick(o.color, l->color, r->color);
                e.extras = pick(o.extras, l->extras, r->extras);
            } else if (l || r) {
                e = e.withLookOf(l ? *l : *r);
                e.extras = (l ? l : r)->extras;
            }
        }
    }
    for (const MapNode &c : copies)
        edges.append(MapEdge{c.conflictOf, c.id});
    out.edges = edges;

    for (const MapNode &c : copies)
        result.conflictCopies.append(c.id);
    Corvala remoteTimed = remote;
    remoteTimed.updatedAt = out.updatedAt;
    result.equalsRemote = out == remoteTimed;
    return result;
}

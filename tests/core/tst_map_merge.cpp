// SPDX-License-Identifier: Apache-2.0

#include "models/map_merge.h"

#include <QTest>
#include <functional>

using Edit = std::function<void(Corvala &)>;
// Lets an Edit travel in a QVariant, which QTest's data columns and QFETCH need for a type of
// one's own.
Q_DECLARE_METATYPE(Edit)

namespace {

// The base both devices started from: three nodes in a row, two links, two tags.
Corvala baseMap() {
    Corvala m;
    m.id = QStringLiteral("m");
    m.title = QStringLiteral("Resplan");
    // A fixed time, so that calling baseMap() repeatedly gives the same map each time.
    m.createdAt = DateTime::fromLocalMicros(1'767'348'000'000'000);
    m.updatedAt = m.createdAt;
    // The texts are chosen for the merge rows: "b" is one line with several words, for merging
    // word by word, and "c" has three lines, for merging line by line. The nodes lie 200 apart
    // with the default size.
    m.nodes = {MapNode{QStringLiteral("a"), QStringLiteral("ett"), 0, 0},
               MapNode{QStringLiteral("b"), QStringLiteral("Köp tåg till Rom i maj"), 200, 0},
               MapNode{QStringLiteral("c"), QStringLiteral("Packa\nväskor\nbiljett"), 400, 0}};
    // These links have no ids, like links from before ids existed, so the merge has to match them
    // by their ends. linksWithIdsAreKnownByThem() adds ids itself.
    m.edges = {MapEdge{QStringLiteral("a"), QStringLiteral("b")}, MapEdge{QStringLiteral("b"), QStringLiteral("c")}};
    // Only "c" starts with a colour, which gives a row below something to take off.
    m.nodes[2].color = QStringLiteral("3");
    m.tags = {QStringLiteral("resa"), QStringLiteral("sommar")};
    return m;
}

// Returns a pointer into m.nodes, or null for an unknown id. The edits below dereference it
// unchecked, so they must name a node that is there, and the pointer must not be kept past an
// insert or removal. Looping by non-const reference detaches the list, so a copy of the base can
// be changed without touching the base.
MapNode *node(Corvala &m, const char *id) {
    for (MapNode &n : m.nodes)
        if (n.id == QLatin1String(id))
            return &n;
    return nullptr;
}

// Takes the links at the node away too, so no dangling link is left. Removing "b" empties the
// base's link list, while removing "c" leaves a>b.
void removeNode(Corvala &m, const char *id) {
    m.nodes.removeIf([&](const MapNode &n) { return n.id == QLatin1String(id); });
    m.edges.removeIf([&](const MapEdge &e) { return e.from == QLatin1String(id) || e.to == QLatin1String(id); });
}

// The value is raw JSON text, so a string carries its own quotes: "\"x\"" is a string and "1" a
// number.
JsonMembers more(const char *key, const char *value) { return {JsonMember{key, value}}; }

// Gives an empty text for no members and " +colour:1" for one, so that extras show in a summary
// only where there are some.
QString moreText(const JsonMembers &extras) {
    QStringList out;
    for (const JsonMember &m : extras)
        out.append(QString::fromUtf8(m.key + ':' + m.value));
    return out.isEmpty() ? QString() : QStringLiteral(" +") + out.join(QLatin1Char(','));
}

// A map as text, nodes and links sorted so that either side's order reads
// the same; a conflict copy is named after the node it copies.
QString summary(const Corvala &m) {
    QStringList nodes;
    // Names are gathered before anything is written, since links refer to nodes by id. A copy of
    // "a" is called copy(a) whatever id the merge gave it, and its link then reads a>copy(a).
    QHash<QString, QString> names;
    for (const MapNode &n : m.nodes)
        names.insert(n.id, n.conflictOf.isEmpty() ? n.id : QStringLiteral("copy(%1)").arg(n.conflictOf));
    for (const MapNode &n : m.nodes)
        nodes.append(QStringLiteral("%1:%2@%3,%4 %5x%6%7%8")
                         .arg(names.value(n.id), n.text)
                         .arg(n.x)
                         .arg(n.y)
                         .arg(n.w)
                         .arg(n.h)
                         .arg(n.color.isEmpty() ? QString() : QStringLiteral(" colour ") + n.color)
                         .arg(moreText(n.extras)));
    nodes.sort();
    QStringList edges;
    // An end that matches no node falls back to its raw id, so a dangling link stays visible in
    // the comparison.
    for (const MapEdge &e : m.edges)
        edges.append(names.value(e.from, e.from) + QLatin1Char('>') + names.value(e.to, e.to) +
                     QStringLiteral("#%1[%2|%3|%4|%5]").arg(e.id, e.label, e.fromEnd, e.toEnd, e.color) +
                     moreText(e.extras));
    edges.sort();
    // Tags are joined in their own order, so a changed tag order does count as a difference. The
    // map's id and its two times are left out and are not compared.
    return QStringLiteral("%1%2 [%3] {%4} (%5)%6")
        .arg(m.title, m.trashed ? QStringLiteral(" (trashed)") : QString(), m.tags.join(QLatin1Char(',')),
             nodes.join(QStringLiteral("; ")), edges.join(QLatin1Char(' ')), moreText(m.extras));
}

// Starts from a new base each time, so one side's edit cannot leak into the other side or into the
// expectation.
Corvala edited(const Edit &edit) {
    Corvala m = baseMap();
    edit(m);
    return m;
}

// A real function that changes nothing. This is not the same as an empty Edit, which throws when
// called and is used below to mean that no separate expectation is given.
const Edit kNothing = [](Corvala &) {};

} // namespace

// Tests the three-way merge, where local is this device, remote is the server and base is what
// both started from. The larger part is tables: whole maps as pairs of edits compared through
// summary(), then texts and sets with plain values. Summaries sort nodes and links, so order,
// placing of copies and matching by id have tests of their own with maps built by hand.
class TestMapMerge : public QObject {
    Q_OBJECT

private slots:
    // Each row is merged as given and with the two sides swapped: where the
    // rule favours the server the swapped row has its own expectation.
    void mergesBothSides_data() {
        QTest::addColumn<Edit>("local");
        QTest::addColumn<Edit>("remote");
        QTest::addColumn<Edit>("expected");
        // What the swapped merge gives, when it differs.
        QTest::addColumn<Edit>("expectedSwapped");
        // The number of conflict copies, which must be the same in both directions.
        QTest::addColumn<int>("copies");

        // Left empty on purpose: mergesBothSides() tests it as a bool and then uses "expected" for
        // the swapped run as well.
        const Edit none;
        QTest::newRow("one side's text") << Edit([](Corvala &m) { node(m, "a")->text = "A-text"; }) << kNothing
                                         << Edit([](Corvala &m) { node(m, "a")->text = "A-text"; }) << none << 0;
        QTest::newRow("texts of two nodes")
            << Edit([](Corvala &m) { node(m, "a")->text = "A-text"; })
            << Edit([](Corvala &m) { node(m, "b")->text = "B-text"; })
            << Edit([](Corvala &m) { node(m, "a")->text = "A-text", node(m, "b")->text = "B-text"; }) << none << 0;
        // Place and text are separate fields of a node, so changes to both are not a conflict.
        QTest::newRow("moved here, renamed there")
            << Edit([](Corvala &m) { node(m, "a")->x = 50, node(m, "a")->y = -30; })
            << Edit([](Corvala &m) { node(m, "a")->text = "Start"; })
            << Edit([](Corvala &m) { node(m, "a")->x = 50, node(m, "a")->y = -30, node(m, "a")->text = "Start"; })
            << none << 0;
        // Size is merged apart from place: the width 300 comes from one side and y 90 from the
        // other.
        QTest::newRow("resized here, moved there")
            << Edit([](Corvala &m) { node(m, "b")->w = 300; }) << Edit([](Corvala &m) { node(m, "b")->y = 90; })
            << Edit([](Corvala &m) { node(m, "b")->w = 300, node(m, "b")->y = 90; }) << none << 0;
        // In the given order the server says x = 2 and wins; swapped, the server is the side that
        // said 1. A place lost this way makes no copy.
        QTest::newRow("moved on both: the server's place")
            << Edit([](Corvala &m) { node(m, "c")->x = 1; }) << Edit([](Corvala &m) { node(m, "c")->x = 2; })
            << Edit([](Corvala &m) { node(m, "c")->x = 2; }) << Edit([](Corvala &m) { node(m, "c")->x = 1; }) << 0;
        QTest::newRow("resized on both: the server's size")
            << Edit([](Corvala &m) { node(m, "c")->h = 100; }) << Edit([](Corvala &m) { node(m, "c")->h = 120; })
            << Edit([](Corvala &m) { node(m, "c")->h = 120; }) << Edit([](Corvala &m) { node(m, "c")->h = 100; })
            << 0;
        // The first line changes here and the last there, with "väskor" untouched between them, so
        // both changes fit in one text.
        QTest::newRow("one text, other lines")
            << Edit([](Corvala &m) { node(m, "c")->text = "Packa in\nväskor\nbiljett"; })
            << Edit([](Corvala &m) { node(m, "c")->text = "Packa\nväskor\nbiljetter"; })
            << Edit([](Corvala &m) { node(m, "c")->text = "Packa in\nväskor\nbiljetter"; }) << none << 0;
        QTest::newRow("one text, lines added at both ends")
            << Edit([](Corvala &m) { node(m, "c")->text = "Lista:\nPacka\nväskor\nbiljett"; })
            << Edit([](Corvala &m) { node(m, "c")->text = "Packa\nväskor\nbiljett\npass"; })
            << Edit([](Corvala &m) { node(m, "c")->text = "Lista:\nPacka\nväskor\nbiljett\npass"; }) << none
            << 0;
        // All on one line, so merging by lines would not do: "Köp" becomes "Boka" on one side and
        // "maj" becomes "juni" on the other.
        QTest::newRow("one text, words apart")
            << Edit([](Corvala &m) { node(m, "b")->text = "Boka tåg till Rom i maj"; })
            << Edit([](Corvala &m) { node(m, "b")->text = "Köp tåg till Rom i juni"; })
            << Edit([](Corvala &m) { node(m, "b")->text = "Boka tåg till Rom i juni"; }) << none << 0;
        // Both sides differ from the base but not from each other, so this must not make a copy.
        QTest::newRow("the same text on both") << Edit([](Corvala &m) { node(m, "a")->text = "Samma"; })
                                               << Edit([](Corvala &m) { node(m, "a")->text = "Samma"; })
                                               << Edit([](Corvala &m) { node(m, "a")->text = "Samma"; }) << none
                                               << 0;
        // Both sides replace the same word, so the text cannot be merged: the node keeps the
        // server's text and this device's text goes into a copy linked from it.
        QTest::newRow("one text, the same words: both kept")
            << Edit([](Corvala &m) { node(m, "a")->text = "A-text"; })
            << Edit([](Corvala &m) { node(m, "a")->text = "B-text"; })
            << Edit([](Corvala &m) {
                   node(m, "a")->text = "B-text";
                   // The id "x" and the place 180 are only placeholders that the check replaces
                   // with the merge's own values. The text, y, size and colour are compared as
                   // they stand.
                   MapNode copy{QStringLiteral("x"), QStringLiteral("A-text"), 180, 0};
                   copy.conflictOf = QStringLiteral("a");
                   m.nodes.append(copy);
                   m.edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("x")});
               })
            << Edit([](Corvala &m) {
                   // Swapped, the texts change places: "A-text" is now the server's and "B-text"
                   // ends up in the copy.
                   node(m, "a")->text = "A-text";
                   MapNode copy{QStringLiteral("x"), QStringLiteral("B-text"), 180, 0};
                   copy.conflictOf = QStringLiteral("a");
                   m.nodes.append(copy);
                   m.edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("x")});
               })
            << 1;
        // An edit outweighs a deletion. The links a>b and b>c must come back with the node,
        // although this device removed them along with it.
        QTest::newRow("deleted here, edited there: kept with the edit and its links")
            << Edit([](Corvala &m) { removeNode(m, "b"); }) << Edit([](Corvala &m) { node(m, "b")->text = "B-text"; })
            << Edit([](Corvala &m) { node(m, "b")->text = "B-text"; }) << none << 0;
        // With nothing changed on the other side the deletion stands, and both links go with the
        // node.
        QTest::newRow("deleted here, untouched there") << Edit([](Corvala &m) { removeNode(m, "b"); }) << kNothing
                                                       << Edit([](Corvala &m) { removeNode(m, "b"); }) << none << 0;
        // A new link does not count as an edit of the node, so "c" stays deleted and the new a>c
        // must go as well, or it would dangle.
        QTest::newRow("deleted here, a link to it added there")
            << Edit([](Corvala &m) { removeNode(m, "c"); })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("c")}); })
            << Edit([](Corvala &m) { removeNode(m, "c"); }) << none << 0;
        QTest::newRow("nodes added on both")
            << Edit([](Corvala &m) { m.nodes.append(MapNode{QStringLiteral("l"), QStringLiteral("här"), 0, 200}); })
            << Edit([](Corvala &m) { m.nodes.append(MapNode{QStringLiteral("r"), QStringLiteral("där"), 0, 400}); })
            << Edit([](Corvala &m) {
                   m.nodes.append(MapNode{QStringLiteral("l"), QStringLiteral("här"), 0, 200});
                   m.nodes.append(MapNode{QStringLiteral("r"), QStringLiteral("där"), 0, 400});
               })
            << none << 0;
        // Links merge as a set: a>b is gone, b>c is untouched and c>a is new.
        QTest::newRow("links: added here, removed there")
            << Edit([](Corvala &m) { m.edges.append(MapEdge{QStringLiteral("c"), QStringLiteral("a")}); })
            << Edit([](Corvala &m) { m.edges.removeFirst(); })
            << Edit([](Corvala &m) { m.edges = {m.edges[1], MapEdge{QStringLiteral("c"), QStringLiteral("a")}}; })
            << none << 0;
        // The result is "sommar,rom" in both directions, and as tags are not sorted in the summary
        // the order is part of the test.
        QTest::newRow("tags: added here, removed there")
            << Edit([](Corvala &m) { m.tags.append(QStringLiteral("rom")); })
            << Edit([](Corvala &m) { m.tags.removeAll(QStringLiteral("resa")); })
            << Edit([](Corvala &m) { m.tags = {QStringLiteral("sommar"), QStringLiteral("rom")}; }) << none << 0;
        QTest::newRow("title here, tags there")
            << Edit([](Corvala &m) { m.title = QStringLiteral("Resa till Rom"); })
            << Edit([](Corvala &m) { m.tags.append(QStringLiteral("rom")); })
            << Edit([](Corvala &m) { m.title = QStringLiteral("Resa till Rom"), m.tags.append(QStringLiteral("rom")); })
            << none << 0;
        // No copy is made for a title; titleConflictNamesThisDevicesTitle() shows where the losing
        // one is kept.
        QTest::newRow("titles on both: the server's")
            << Edit([](Corvala &m) { m.title = QStringLiteral("Här"); })
            << Edit([](Corvala &m) { m.title = QStringLiteral("Där"); })
            << Edit([](Corvala &m) { m.title = QStringLiteral("Där"); })
            << Edit([](Corvala &m) { m.title = QStringLiteral("Här"); }) << 0;
        // Trashing is one more field of the map and does not throw away the other side's edit.
        QTest::newRow("trashed here, edited there")
            << Edit([](Corvala &m) { m.trashed = true; }) << Edit([](Corvala &m) { node(m, "c")->text = "C"; })
            << Edit([](Corvala &m) { m.trashed = true, node(m, "c")->text = "C"; }) << none << 0;

        // A newer version's keys: one more field of the node, the map or the link.
        QTest::newRow("a node's own keys here, its text there")
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "1"); })
            << Edit([](Corvala &m) { node(m, "a")->text = "A"; })
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "1"), node(m, "a")->text = "A"; }) << none
            << 0;
        // The members are taken as a whole from one side; two different values for one key are not
        // a conflict that makes a copy.
        QTest::newRow("a node's own keys on both: the server's")
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "1"); })
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "2"); })
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "2"); })
            << Edit([](Corvala &m) { node(m, "a")->extras = more("colour", "1"); }) << 0;
        // Changed members count as an edit just as a changed text does, and so save the node from
        // the deletion.
        QTest::newRow("deleted here, its own keys changed there: kept")
            << Edit([](Corvala &m) { removeNode(m, "b"); })
            << Edit([](Corvala &m) { node(m, "b")->extras = more("colour", "1"); })
            << Edit([](Corvala &m) { node(m, "b")->extras = more("colour", "1"); }) << none << 0;
        QTest::newRow("the map's own keys here, the title there")
            << Edit([](Corvala &m) { m.extras = more("layers", "[]"); })
            << Edit([](Corvala &m) { m.title = QStringLiteral("Rom"); })
            << Edit([](Corvala &m) { m.extras = more("layers", "[]"), m.title = QStringLiteral("Rom"); }) << none
            << 0;
        QTest::newRow("the map's own keys on both: the server's")
            << Edit([](Corvala &m) { m.extras = more("layers", "[]"); })
            << Edit([](Corvala &m) { m.extras = more("layers", "[1]"); })
            << Edit([](Corvala &m) { m.extras = more("layers", "[1]"); })
            << Edit([](Corvala &m) { m.extras = more("layers", "[]"); }) << 0;
        QTest::newRow("a link's own keys here, the links untouched there")
            << Edit([](Corvala &m) { m.edges[0].extras = more("label", "\"x\""); })
            << Edit([](Corvala &m) { node(m, "c")->text = "C"; })
            << Edit([](Corvala &m) { m.edges[0].extras = more("label", "\"x\""), node(m, "c")->text = "C"; })
            << none << 0;
        // All four links must be there at the end: a>b with its new member, b>c as it was, and the
        // two added ones.
        QTest::newRow("links with own keys added here, links added there")
            << Edit([](Corvala &m) {
                   m.edges[0].extras = more("label", "1");
                   m.edges.append(MapEdge{QStringLiteral("c"), QStringLiteral("a"), more("label", "2")});
               })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("c")}); })
            << Edit([](Corvala &m) {
                   m.edges[0].extras = more("label", "1");
                   m.edges.append(MapEdge{QStringLiteral("c"), QStringLiteral("a"), more("label", "2")});
                   m.edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("c")});
               })
            << none << 0;
        QTest::newRow("a link's own keys on both: the server's")
            << Edit([](Corvala &m) { m.edges[1].extras = more("label", "1"); })
            << Edit([](Corvala &m) {
                   // Set before removeFirst(), which moves this link from index 1 to index 0.
                   m.edges[1].extras = more("label", "2");
                   m.edges.removeFirst();
               })
            << Edit([](Corvala &m) {
                   m.edges[1].extras = more("label", "2");
                   m.edges.removeFirst();
               })
            << Edit([](Corvala &m) {
                   m.edges[1].extras = more("label", "1");
                   m.edges.removeFirst();
               })
            << 0;

        // A node's colour and a link's label, ends and colour, field by field.
        QTest::newRow("a node's colour here, its text there")
            << Edit([](Corvala &m) { node(m, "a")->color = "1"; }) << Edit([](Corvala &m) { node(m, "a")->text = "A"; })
            << Edit([](Corvala &m) { node(m, "a")->color = "1", node(m, "a")->text = "A"; }) << none << 0;
        QTest::newRow("a node's colour on both: the server's")
            << Edit([](Corvala &m) { node(m, "a")->color = "1"; }) << Edit([](Corvala &m) { node(m, "a")->color = "4"; })
            << Edit([](Corvala &m) { node(m, "a")->color = "4"; }) << Edit([](Corvala &m) { node(m, "a")->color = "1"; })
            << 0;
        // An empty colour is a change from the base's "3" and must win over a side that left the
        // colour alone, not be taken for a missing value.
        QTest::newRow("a colour taken off here, the node moved there")
            << Edit([](Corvala &m) { node(m, "c")->color.clear(); })
            << Edit([](Corvala &m) { node(m, "c")->x = 500; })
            << Edit([](Corvala &m) { node(m, "c")->color.clear(), node(m, "c")->x = 500; }) << none << 0;
        QTest::newRow("a link's label here, its ends there")
            << Edit([](Corvala &m) { m.edges[0].label = "sedan"; })
            << Edit([](Corvala &m) { m.edges[0].toEnd = MapEdge::kArrow, m.edges[0].fromEnd = MapEdge::kArrow; })
            << Edit([](Corvala &m) {
                   m.edges[0].label = "sedan";
                   m.edges[0].toEnd = MapEdge::kArrow, m.edges[0].fromEnd = MapEdge::kArrow;
               })
            << none << 0;
        // The fourth value is the link's id, so this mixes a link that has one with the base's
        // links that do not.
        QTest::newRow("a link's colour here, a link added there")
            << Edit([](Corvala &m) { m.edges[1].color = "5"; })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "new"}); })
            << Edit([](Corvala &m) { m.edges[1].color = "5", m.edges.append(MapEdge{"c", "a", {}, "new"}); }) << none
            << 0;
        // The label is changed on both sides and goes to the server, but the colour is changed on
        // one side only and is kept from there, in the swapped run too.
        QTest::newRow("a link's label on both: the server's, its colour from here")
            << Edit([](Corvala &m) { m.edges[1].label = "här", m.edges[1].color = "2"; })
            << Edit([](Corvala &m) { m.edges[1].label = "där"; })
            << Edit([](Corvala &m) { m.edges[1].label = "där", m.edges[1].color = "2"; })
            << Edit([](Corvala &m) { m.edges[1].label = "här", m.edges[1].color = "2"; }) << 0;
        // Links with ids are known by them; links from before ids, by their ends.
        QTest::newRow("the same two nodes linked on both: one link, the server's")
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "l", "här"}); })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "r", "där"}); })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "r", "där"}); })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "l", "här"}); }) << 0;
        // The labelled link has no id and is found again by its ends a>b; the added c>a shares no
        // ends with it and must not disturb the match.
        QTest::newRow("an old link labelled here, one with an id added there")
            << Edit([](Corvala &m) { m.edges[0].label = "först"; })
            << Edit([](Corvala &m) { m.edges.append(MapEdge{"c", "a", {}, "r"}); })
            << Edit([](Corvala &m) { m.edges[0].label = "först", m.edges.append(MapEdge{"c", "a", {}, "r"}); })
            << none << 0;
    }

    void mergesBothSides() {
        QFETCH(Edit, local);
        QFETCH(Edit, remote);
        QFETCH(Edit, expected);
        QFETCH(Edit, expectedSwapped);
        QFETCH(int, copies);
        const Corvala base = baseMap();
        // Merges one direction and compares summaries. QCOMPARE returns only from this lambda when
        // it fails, so the caller has to look for a failure itself.
        const auto check = [&](const Edit &here, const Edit &there, const Edit &want) {
            const MapMerge merged = mergeMaps(&base, edited(here), edited(there));
            Corvala expectedMap = edited(want);
            // A copy's id is new: the expectation's copy takes the merge's.
            for (MapNode &n : expectedMap.nodes)
                if (!n.conflictOf.isEmpty())
                    for (const MapNode &m : merged.map.nodes)
                        if (m.conflictOf == n.conflictOf) {
                            // The links are turned to the merge's id while n.id still holds the
                            // old one; were n.id changed first, no link would match.
                            for (MapEdge &e : expectedMap.edges)
                                e.to = e.to == n.id ? m.id : e.to;
                            n.id = m.id;
                            // The exact x is the merge's choice and is taken over here;
                            // keepsTheServersOrderAndPlacesCopiesBeside() checks that it clears
                            // the node.
                            n.x = m.x;
                        }
            QCOMPARE(summary(merged.map), summary(expectedMap));
            QCOMPARE(merged.conflictCopies.size(), copies);
            // The flag must say just what the summaries say. For "one side's text" it is false as
            // given, since the server lacks the edit, and true when swapped.
            QCOMPARE(merged.equalsRemote, summary(merged.map) == summary(edited(there)));
        };
        check(local, remote, expected);
        // Without this the swapped merge would run after a failure and could bury the first
        // message under a second.
        if (QTest::currentTestFailed())
            return;
        check(remote, local, expectedSwapped ? expectedSwapped : expected);
    }

    // The server's order, then what only this device added; a conflict copy
    // beside its node, not over it.
    void keepsTheServersOrderAndPlacesCopiesBeside() {
        const Corvala base = baseMap();
        Corvala local = base, remote = base;
        // Put first here, yet it must come after the server's nodes in the result.
        local.nodes.prepend(MapNode{QStringLiteral("l"), QStringLiteral("ny här"), 0, 300});
        node(local, "a")->text = QStringLiteral("A");
        // The server's order becomes c, b, a, unlike the base's and this device's, so the result
        // shows whose order was followed.
        std::reverse(remote.nodes.begin(), remote.nodes.end());
        node(remote, "a")->text = QStringLiteral("B");
        MapMerge merged = mergeMaps(&base, local, remote);
        QStringList order;
        for (const MapNode &n : merged.map.nodes)
            order.append(n.conflictOf.isEmpty() ? n.id : QStringLiteral("copy"));
        // First the server's three nodes, then "l" which only this device has, and last the copy
        // made for the clash on the text of "a".
        QCOMPARE(order, QStringList({"c", "b", "a", "l", "copy"}));
        const MapNode &a = merged.map.nodes[2], &copy = merged.map.nodes[4];
        QCOMPARE(copy.text, QStringLiteral("A"));
        QCOMPARE(copy.y, a.y);
        // x is a node's middle, so half a width is taken off and added to get the facing edges:
        // the copy's left edge must lie to the right of the node's right edge.
        QVERIFY(copy.x - copy.w / 2 > a.x + a.w / 2);
        QVERIFY(merged.conflicted());
        QVERIFY(!merged.equalsRemote);
    }

    // Links made since links have ids are known by them: a label changed on
    // one side survives the other side's removal of a different link, and a
    // link whose ends were rewritten by a newer version stays one link.
    void linksWithIdsAreKnownByThem() {
        Corvala base = baseMap();
        base.edges[0].id = QStringLiteral("e0");
        base.edges[1].id = QStringLiteral("e1");
        Corvala local = base, remote = base;
        local.edges[1].label = QStringLiteral("x");
        local.edges[1].toEnd = MapEdge::kArrow;
        // After this "e1" is at index 0 on the server's side, which the change of its end below
        // depends on; "e2" is appended behind it.
        remote.edges.removeFirst();
        remote.edges.append(MapEdge{"a", "c", {}, "e2"});
        // Now the link's ends differ from the base's, so matching by ends would take it for a new
        // link and lose the label given here.
        remote.edges[0].to = QStringLiteral("a");
        const MapMerge merged = mergeMaps(&base, local, remote);
        // "e0" is gone because this device left it alone, which leaves "e1" and "e2".
        QCOMPARE(merged.map.edges.size(), 2);
        const MapEdge &e1 = merged.map.edges[0];
        // One link put together from three places: id and start from the base, the new end "a"
        // from the server, label and arrow from this device. The extra parentheses keep the commas
        // in the braces from splitting the macro's arguments.
        QCOMPARE((QStringList{e1.id, e1.from, e1.to, e1.label, e1.toEnd}), (QStringList{"e1", "b", "a", "x", "arrow"}));
        QCOMPARE(merged.map.edges[1].id, QStringLiteral("e2"));
        QVERIFY(!merged.equalsRemote);
    }

    // The server's title wins, and this device's is handed back in localTitle. That alone makes
    // the merge conflicted, without any copied node.
    void titleConflictNamesThisDevicesTitle() {
        const Corvala base = baseMap();
        Corvala local = base, remote = base;
        local.title = QStringLiteral("Här");
        remote.title = QStringLiteral("Där");
        MapMerge merged = mergeMaps(&base, local, remote);
        QCOMPARE(merged.map.title, QStringLiteral("Där"));
        QCOMPARE(merged.localTitle, std::optional<QString>(QStringLiteral("Här")));
        QVERIFY(merged.conflicted());
    }

    // A device with no base (signed in for the first time with a map the
    // server already has): what differs is kept from both, the server's
    // place and size where both have the node.
    void withoutABaseKeepsBoth() {
        Corvala local = baseMap(), remote = baseMap();
        node(local, "a")->x = 10;
        node(local, "b")->text = QStringLiteral("här");
        local.tags.append(QStringLiteral("egen"));
        MapMerge merged = mergeMaps(nullptr, local, remote);
        // With no base there is no telling which side moved the node, so the server's 0 stands
        // against 10 here, without a copy.
        QCOMPARE(node(merged.map, "a")->x, 0.0);
        QCOMPARE(node(merged.map, "b")->text, QStringLiteral("Köp tåg till Rom i maj"));
        // The text "här" from this device is not lost: it is the one copy, while "b" keeps the
        // server's text.
        QCOMPARE(merged.conflictCopies.size(), 1);
        // A tag that one side lacks could be added or removed; without a base it counts as added,
        // after the server's tags.
        QCOMPARE(merged.map.tags, QStringList({"resa", "sommar", "egen"}));

        // A newer version's keys that only one side has are kept; of two
        // different sets, the server's.
        local = baseMap(), remote = baseMap();
        local.extras = more("k", "1");
        node(local, "a")->extras = more("k", "1");
        local.edges[0].extras = more("k", "1");
        // Only "b" has members on both sides, 2 on the server and 3 here, so it is the one place
        // where a set has to give way.
        node(remote, "b")->extras = more("k", "2");
        node(local, "b")->extras = more("k", "3");
        merged = mergeMaps(nullptr, local, remote);
        QCOMPARE(merged.map.extras, more("k", "1"));
        QCOMPARE(node(merged.map, "a")->extras, more("k", "1"));
        QCOMPARE(node(merged.map, "b")->extras, more("k", "2"));
        QCOMPARE(merged.map.edges[0].extras, more("k", "1"));

        // Two equal maps without a base must give no copies and nothing new for the server.
        const MapMerge same = mergeMaps(nullptr, baseMap(), baseMap());
        QVERIFY(same.equalsRemote);
        QVERIFY(!same.conflicted());
    }

    void mergesTexts_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        // The dash is for the case where mergeText() returns no value, which has to be told apart
        // from an empty merged text.
        QTest::addColumn<QString>("merged"); // "-": none
        QTest::newRow("only here") << "a b" << "a c" << "a b" << "a c";
        QTest::newRow("only there") << "a b" << "a b" << "x b" << "x b";
        QTest::newRow("lines apart") << "1\n2\n3\n" << "1 ett\n2\n3\n" << "1\n2\n3 tre\n" << "1 ett\n2\n3 tre\n";
        // Apart by the line end between them.
        QTest::newRow("neighbouring lines") << "1\n2\n" << "1a\n2\n" << "1\n2b\n" << "1a\n2b\n";
        // The line is changed on both sides, but at "a" and at "c", so it is still merged.
        QTest::newRow("one line, both ends") << "a b c" << "A b c" << "a b C" << "A b C";
        QTest::newRow("words apart") << "ett två tre" << "ETT två tre" << "ett två TRE" << "ETT två TRE";
        // Both replace "två", so no text holds both wishes. In mergeMaps() such a clash is what
        // leads to a copy.
        QTest::newRow("same word") << "ett två tre" << "ett 2 tre" << "ett II tre" << "-";
        // Nothing says whether x or y should come first, so two inserts at one place are a clash
        // even though neither side removed anything.
        QTest::newRow("both insert at one place") << "ab" << "axb" << "ayb" << "-";
        QTest::newRow("from empty") << "" << "här" << "där" << "-";
        // Clearing the text is a change like another: against an untouched side it gives an empty
        // text, not a missing one.
        QTest::newRow("one side cleared it") << "text" << "" << "text" << "";
        // The other side added to the very text that was cleared, so neither the empty text nor
        // the rest alone would do.
        QTest::newRow("cleared here, edited there") << "text" << "" << "text mer" << "-";
    }

    void mergesTexts() {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, merged);
        const std::optional<QString> got = mergeText(base, local, remote);
        // value_or() puts the dash in only when there is no value, so an empty result stays empty
        // and is compared as such.
        QCOMPARE(got.value_or(QStringLiteral("-")), merged);
    }

    // The rule in these rows: keep the server's order, leave out what either side removed from the
    // base, then append what only this device added.
    void mergesSets_data() {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("remote");
        QTest::addColumn<QStringList>("merged");
        // "a" and "r" come in the server's order and "l" from this device goes last.
        QTest::newRow("added on both") << QStringList{"a"} << QStringList{"a", "l"} << QStringList{"a", "r"}
                                       << QStringList{"a", "r", "l"};
        QTest::newRow("removed on one") << QStringList{"a", "b"} << QStringList{"a"} << QStringList{"a", "b"}
                                        << QStringList{"a"};
        // The same value added on both sides must appear once, not twice.
        QTest::newRow("added on both, the same") << QStringList{} << QStringList{"x"} << QStringList{"x"}
                                                 << QStringList{"x"};
        // This device kept the base's order and the server changed it, so the new order is taken.
        QTest::newRow("the server's order") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"b", "a"}
                                            << QStringList{"b", "a"};
        QTest::newRow("removed on both") << QStringList{"a", "b"} << QStringList{"b"} << QStringList{"b"}
                                         << QStringList{"b"};
    }

    void mergesSets() {
        QFETCH(QStringList, base);
        QFETCH(QStringList, local);
        QFETCH(QStringList, remote);
        QFETCH(QStringList, merged);
        QCOMPARE(mergeSet(base, local, remote), merged);
    }

    // A conflict copy is marked in the map file, and only a copy is.
    void conflictCopyIsWrittenAndRead() {
        Corvala m = baseMap();
        const QByteArray plain = m.toJson();
        // The key has to be absent for an ordinary node, not written with an empty value.
        QVERIFY(!plain.contains("conflictOf"));
        m.nodes[1].conflictOf = QStringLiteral("a");
        // Goes through the JSON text and back, so writing and reading are tested together.
        const MapPtr back = Corvala::fromJson(m.toJson());
        QCOMPARE(back->nodes[1].conflictOf, QStringLiteral("a"));
        // The mark must stay with the node that had it; one without the key reads back as empty.
        QCOMPARE(back->nodes[0].conflictOf, QString());
    }
};

// Runs on a core application without a GUI. The moc file is included below because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMapMerge)
#include "tst_map_merge.moc"

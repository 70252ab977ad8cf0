// SPDX-License-Identifier: Apache-2.0

#include "models/corvala.h"
#include "test_support.h"
#include "util/json_writer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Pins down the JSON form of a map: what Corvala::fromJson accepts, which defaults it fills in,
// what it refuses, and the exact bytes toJson writes back. Most reading tests are tables whose
// rows pair an input with the text expected from it, and they read that text again to show that it
// is stable. Keys the model does not know travel in the extras of the map, node or link and must
// survive reading, writing, comparing and cloning. The remaining tests cover new maps, the form of
// ids, and cloneAsNew, which gives nodes new ids and redirects the links to them.
QJsonObject parse(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }
MapPtr read(const QByteArray &json) { return Corvala::fromJson(json); }

// A map in the file's own form with more members after the known ones of
// the map, of its one node and of its one link.
QByteArray withMore(const QByteArray &onMap, const QByteArray &onNode, const QByteArray &onLink) {
    // A fragment goes in directly after the last known member, so it must bring its own leading
    // comma; an empty one leaves that object as it is. The link runs from node "a" to itself,
    // which keeps both ends valid with a single node.
    return R"({"id":"m","title":"t","createdAt":"2025-01-01T00:00:00.000","updatedAt":"2025-01-01T00:00:00.000",)"
           R"("nodes":[{"id":"a","text":"","x":1.0,"y":2.0,"w":140.0,"h":64.0)" +
           onNode + R"(}],"edges":[{"from":"a","to":"a")" + onLink + R"(}],"tags":[],"trashed":false)" + onMap + "}";
}

// Holds just the five required keys. The two times differ in precision, microseconds and
// milliseconds, and each must be written back with the digits it came with.
const QByteArray kMinimalMap =
    R"({"id":"m1","createdAt":"2025-03-07T09:05:02.153412","updatedAt":"2025-03-07T09:05:02.153","nodes":[],"edges":[]})";

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which QtTest then
// runs once per row; QFETCH picks up the columns by name, so those names must match.
class TestCorvala : public QObject {
    Q_OBJECT

private slots:
    void readsGoodObjects_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("defaults filled in")
            << kMinimalMap
            << QByteArray(R"({"id":"m1","title":"Ny map","createdAt":"2025-03-07T09:05:02.153412",)"
                          R"("updatedAt":"2025-03-07T09:05:02.153","nodes":[],"edges":[],"tags":[],"trashed":false})");
        // Null counts as absent for the optional members: the node gets an empty text and the size
        // 140 by 64. Whole numbers gain a decimal, so "x":1 is written as 1.0.
        QTest::newRow("nulls take defaults")
            << QByteArray(
                   R"({"id":"m1","title":null,"createdAt":"2025-03-07T09:05:02.153","updatedAt":"2025-03-07T09:05:02.153",)"
                   R"("nodes":[{"id":"n","text":null,"x":1,"y":2,"w":null,"h":null}],"edges":[],"tags":null,"trashed":null})")
            << QByteArray(
                   R"({"id":"m1","title":"Ny map","createdAt":"2025-03-07T09:05:02.153","updatedAt":"2025-03-07T09:05:02.153",)"
                   R"("nodes":[{"id":"n","text":"","x":1.0,"y":2.0,"w":140.0,"h":64.0}],"edges":[],"tags":[],"trashed":false})");
        // Covers several normal forms at once: "+00:00" becomes "Z", a time without a fraction
        // gains ".000", 2e21 becomes 2e+21, and -0.0 keeps its sign. The "w":3 on the link stays 3
        // rather than 3.0, because "w" is a known key on nodes only and here is kept as raw text.
        QTest::newRow("full map, key order restored, unknown keys after the known")
            << QByteArray(
                   R"({"trashed":true,"tags":["b","a"],"extra":{"x":1},"edges":[{"to":"n2","from":"n1","w":3}],)"
                   R"("nodes":[{"h":50,"w":100.5,"y":-0.0,"x":12,"text":"Hej “du”","id":"n1"},{"id":"n2","x":1e-7,"y":2e21}],)"
                   R"("updatedAt":"2025-03-07T08:05:02.153412+00:00","createdAt":"2025-03-07T08:05:02Z","title":"Träd","id":"m2"})")
            << QByteArray(
                   R"({"id":"m2","title":"Träd","createdAt":"2025-03-07T08:05:02.000Z","updatedAt":"2025-03-07T08:05:02.153412Z",)"
                   R"("nodes":[{"id":"n1","text":"Hej “du”","x":12.0,"y":-0.0,"w":100.5,"h":50.0},)"
                   R"({"id":"n2","text":"","x":1e-7,"y":2e+21,"w":140.0,"h":64.0}],)"
                   R"("edges":[{"from":"n1","to":"n2","w":3}],"tags":["b","a"],"trashed":true,"extra":{"x":1}})");
        // A date alone is read as midnight and written without "Z", since nothing marks it as UTC.
        QTest::newRow("edge to a missing node is kept")
            << QByteArray(
                   R"({"id":"m","createdAt":"2025-01-01","updatedAt":"2025-01-01","nodes":[],"edges":[{"from":"a","to":"b"}]})")
            << QByteArray(
                   R"({"id":"m","title":"Ny map","createdAt":"2025-01-01T00:00:00.000","updatedAt":"2025-01-01T00:00:00.000",)"
                   R"("nodes":[],"edges":[{"from":"a","to":"b"}],"tags":[],"trashed":false})");
    }

    void readsGoodObjects() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        const MapPtr map = read(json);
        QCOMPARE(map->toJson(), written);
        // Reading what was written gives the same map and the same text.
        const MapPtr again = read(written);
        // Compares the maps by value; the two pointers refer to separate objects.
        QVERIFY(*again == *map);
        QCOMPARE(again->toJson(), written);
    }

    // A newer version's keys come back as they were written, after the known
    // ones; the known ones are read and never written twice.
    void keepsKeysItDoesNotKnow_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        // For rows whose input is already in the written form, so that it must come back byte for
        // byte.
        auto same = [](const char *name, const QByteArray &json) { QTest::newRow(name) << json << json; };
        // Plain literals where a backslash stands before a quote: moc misreads them in raw strings.
        same("a string with escapes on the map",
             withMore(",\"note\":\"a\\\"b\\\\c\\u00e5\\n\\/ é 💡\"", {}, {}));
        // These would not survive a trip through a double: 1.50 would become 1.5, 1e-400 would
        // become 0, and the twenty-digit integer would lose its last digits. Unknown values
        // therefore have to be kept as text.
        same("numbers as written on the node", withMore({}, R"(,"z":1E+2,"q":-0,"r":1.50,"s":12345678901234567890,"t":1e-400)", {}));
        same("literals on the link", withMore({}, {}, R"(,"t":true,"f":false,"n":null)"));
        // The label is a string full of brackets that ends in an escaped backslash. A scanner that
        // counted those brackets, or took the closing quote for an escaped one, would lose its
        // place.
        same("nested values on all three", withMore(R"(,"layers":[{"id":"l","on":[1,[],{}]}],"v":{})",
                                                    R"(,"style":{"fill":"#fff","line":{"w":2,"dash":[]}})",
                                                    ",\"label\":\"}],{[\\\\\""));
        same("keys with escapes as written", withMore({}, ",\"\\u00e5r\":1,\"a\\\"b\":2,\"\":3", {}));
        same("conflictOf is the node's own", withMore({}, R"(,"conflictOf":"b","later":1)", {}));
        // The string holds an escaped quote followed by a bracket and runs of spaces, so dropping
        // spaces must track where a string really ends.
        QTest::newRow("spaces between tokens dropped, those in strings kept")
            << withMore({}, ", \"style\" :\n { \"a\" : [ 1 ,\t2 ] , \"b\" : \" x  \\\" ]  \" } ", {})
            << withMore({}, ",\"style\":{\"a\":[1,2],\"b\":\" x  \\\" ]  \"}", {});
        QTest::newRow("unknown keys before the known written after them")
            << withMore({}, {}, {}).replace(R"({"id":"a")", R"({"colour":"red","id":"a")")
            << withMore({}, R"(,"colour":"red")", {});
        QTest::newRow("a repeated key: the last, where it stands")
            << withMore(R"(,"a":1,"b":2,"a":3)", ",\"k\":1,\"\\u006b\":2", {})
            << withMore(R"(,"b":2,"a":3)", ",\"\\u006b\":2", {});
        QTest::newRow("known keys repeated or escaped are read, not kept")
            << withMore(R"(,"title":"u","trashed":true)", ",\"\\u0077\":200,\"x\":5", R"(,"to":"b")")
            << withMore({}, {}, {})
                   .replace(R"("title":"t")", R"("title":"u")")
                   .replace(R"("trashed":false)", R"("trashed":true)")
                   .replace(R"("x":1.0)", R"("x":5.0)")
                   .replace(R"("w":140.0)", R"("w":200.0)")
                   .replace(R"("to":"a")", R"("to":"b")");
    }

    void keepsKeysItDoesNotKnow() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        const MapPtr map = read(json);
        QCOMPARE(map->toJson(), written);
        const MapPtr again = read(written);
        QVERIFY(*again == *map);
        QCOMPARE(again->toJson(), written);
    }

    // A node's colour and a link's id, label, ends and colour: optional keys
    // written after the listed ones, in their own order, only when set.
    void readsAndWritesLooks_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("nodeColor");
        QTest::addColumn<QStringList>("link"); // id, label, fromEnd, toEnd, color
        // The five link strings follow the order in which the keys are written: id, label,
        // fromEnd, toEnd, color. An empty string stands for a key that is not set.
        QTest::newRow("all of them, in their order")
            << withMore({}, R"(,"color":"3")", ",\"id\":\"e1\",\"label\":\"går till\",\"fromEnd\":\"none\",\"toEnd\":\"arrow\",\"color\":\"#ff0000\"")
            << withMore({}, R"(,"color":"3")", ",\"id\":\"e1\",\"label\":\"går till\",\"fromEnd\":\"none\",\"toEnd\":\"arrow\",\"color\":\"#ff0000\"")
            << "3" << QStringList{"e1", "går till", "none", "arrow", "#ff0000"};
        // Known looks move ahead of "weight" and into their fixed order, whatever order they came
        // in; "fromEnd" is absent and is not written.
        QTest::newRow("out of order: put in order, before newer keys")
            << withMore({}, R"(,"later":1,"color":"1")", R"(,"color":"6","weight":2,"toEnd":"arrow","label":"x","id":"k")")
            << withMore({}, R"(,"color":"1","later":1)", R"(,"id":"k","label":"x","toEnd":"arrow","color":"6","weight":2)")
            << "1" << QStringList{"k", "x", "", "arrow", "6"};
        // The conflict mark has its own fixed place, after the node's size and before its colour.
        QTest::newRow("after a conflict mark")
            << withMore({}, R"(,"color":"2","conflictOf":"b")", {})
            << withMore({}, R"(,"conflictOf":"b","color":"2")", {}) << "2" << QStringList{"", "", "", "", ""};
        // As a version before these keys kept them: nothing is refused or lost.
        QTest::newRow("of another type: kept as they came")
            << withMore({}, R"(,"color":5)", R"(,"label":{"t":1},"toEnd":true,"id":7)")
            << withMore({}, R"(,"color":5)", R"(,"label":{"t":1},"toEnd":true,"id":7)") << ""
            << QStringList{"", "", "", "", ""};
        // Unlike a null title or text, a null look is not replaced by a default: the field reads
        // as empty, and the null itself is written back.
        QTest::newRow("null: kept as it came") << withMore({}, R"(,"color":null)", R"(,"label":null)")
                                              << withMore({}, R"(,"color":null)", R"(,"label":null)") << ""
                                              << QStringList{"", "", "", "", ""};
        // The reader checks only that a look is a string, not that its value is a known one, so
        // "diamond" reaches the field unchanged.
        QTest::newRow("values this version does not draw are kept")
            << withMore({}, R"(,"color":"chartreuse")", R"(,"fromEnd":"diamond")")
            << withMore({}, R"(,"color":"chartreuse")", R"(,"fromEnd":"diamond")") << "chartreuse"
            << QStringList{"", "", "diamond", "", ""};
    }

    void readsAndWritesLooks() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        QFETCH(QString, nodeColor);
        QFETCH(QStringList, link);
        const MapPtr map = read(json);
        QCOMPARE(map->nodes[0].color, nodeColor);
        const MapEdge &e = map->edges[0];
        QCOMPARE((QStringList{e.id, e.label, e.fromEnd, e.toEnd, e.color}), link);
        QCOMPARE(map->toJson(), written);
        QVERIFY(*read(written) == *map);
        // A map written without them is the map as it was before they existed.
        Corvala plain = *map;
        plain.nodes[0].color.clear();
        // Rebuilds the link from its ends and extras alone, which resets its id, label, end marks
        // and colour to empty. The map is a copy, so the link that e refers to is not affected.
        plain.edges[0] = MapEdge{e.from, e.to, e.extras};
        // The searched text includes the opening quote of the value, because rows such as
        // "color":5 still write that key from extras.
        QVERIFY(!plain.toJson().contains("\"color\":\"") && !plain.toJson().contains("\"label\":\""));
    }

    // A value chosen here takes the place of one of another type that came
    // with the file: the key is written once.
    void aChosenLookReplacesOneOfAnotherType() {
        // Neither 5 nor true is a string, so both values start out in extras while the fields are
        // empty.
        const MapPtr map = read(withMore({}, R"(,"color":5,"k":1)", R"(,"toEnd":true,"label":[1])"));
        map->nodes[0].color = QStringLiteral("4");
        map->edges[0].toEnd = MapEdge::kArrow;
        const QByteArray text = map->toJson();
        // "toEnd" is now written from its field and no longer from extras; "label", which was not
        // chosen, stays there and follows it unchanged.
        QCOMPARE(text, withMore({}, R"(,"color":"4","k":1)", R"(,"toEnd":"arrow","label":[1])"));
        QCOMPARE(read(text)->toJson(), text);
    }

    void cloneAsNewKeepsLooksAndGivesLinksNewIds() {
        const MapPtr src = read(withMore({}, R"(,"color":"5")", R"(,"id":"e1","label":"l","toEnd":"arrow","color":"2")"));
        // Has no id. Both ends name an existing node, because cloning drops a link with a missing
        // end.
        src->edges.append(MapEdge{QStringLiteral("a"), QStringLiteral("a")});
        const MapPtr copy = src->cloneAsNew(QStringLiteral("Kopia"));
        QCOMPARE(copy->nodes[0].color, QStringLiteral("5"));
        const MapEdge &e = copy->edges[0];
        QCOMPARE((QStringList{e.label, e.toEnd, e.color}), (QStringList{"l", "arrow", "2"}));
        QVERIFY(!e.id.isEmpty() && e.id != QStringLiteral("e1"));
        // A link that had no id gets none: the copy is written as the source was.
        QVERIFY(copy->edges[1].id.isEmpty());
    }

    // Two maps that differ only in a newer version's keys are not the same
    // map: a merge or a save that compares them must see the change.
    void keysItDoesNotKnowCountInComparisons() {
        const MapPtr plain = read(withMore({}, {}, {}));
        for (const QByteArray &other : {withMore(R"(,"k":1)", {}, {}), withMore({}, R"(,"k":1)", {}),
                                        withMore({}, {}, R"(,"k":1)")}) {
            const MapPtr a = read(other);
            QVERIFY2(!(*a == *plain), other.constData());
            // The same key with another value must also count as a difference, so comparing only
            // the names of the keys is not enough. The row is copied first because replace changes
            // the array in place.
            QVERIFY2(!(*a == *read(QByteArray(other).replace(R"("k":1)", R"("k":2)"))), other.constData());
        }
        // A map without them holds no storage for them: a large map pays nothing.
        QCOMPARE(plain->extras.capacity(), 0);
        QCOMPARE(plain->nodes[0].extras.capacity(), 0);
        QCOMPARE(plain->edges[0].extras.capacity(), 0);
    }

    void refusesBadObjects_data() {
        QTest::addColumn<QByteArray>("json");
        // Cuts off the closing brace and appends the member. For a key such as "id", which the
        // minimal map already has, this makes a repeated key, and the reader takes the last one,
        // so the bad value is the one tested.
        auto withMap = [](const char *key, const char *value) {
            QJsonObject o = parse(kMinimalMap);
            QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
            text.chop(1);
            return text + ",\"" + key + "\":" + value + "}";
        };
        auto without = [](const char *key) {
            QJsonObject o = parse(kMinimalMap);
            o.remove(QLatin1String(key));
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        // These five have no default; title, tags and trashed may be left out, as the minimal map
        // shows.
        for (const char *key : {"id", "createdAt", "updatedAt", "nodes", "edges"})
            QTest::newRow(qPrintable(QStringLiteral("missing %1").arg(key))) << without(key);
        QTest::newRow("null id") << withMap("id", "null");
        QTest::newRow("number title") << withMap("title", "5");
        QTest::newRow("string trashed") << withMap("trashed", "\"true\"");
        QTest::newRow("number in tags") << withMap("tags", "[\"a\",1]");
        QTest::newRow("tags not a list") << withMap("tags", "\"a\"");
        QTest::newRow("nodes not a list") << withMap("nodes", "{}");
        QTest::newRow("node not an object") << withMap("nodes", "[1]");
        QTest::newRow("node without id") << withMap("nodes", R"([{"x":1,"y":2}])");
        QTest::newRow("node without x") << withMap("nodes", R"([{"id":"n","y":2}])");
        QTest::newRow("node with null y") << withMap("nodes", R"([{"id":"n","x":1,"y":null}])");
        QTest::newRow("string x") << withMap("nodes", R"([{"id":"n","x":"1","y":2}])");
        // A null width takes the default, but a value of the wrong type is refused and not
        // converted.
        QTest::newRow("bool w") << withMap("nodes", R"([{"id":"n","x":1,"y":2,"w":true}])");
        QTest::newRow("number text") << withMap("nodes", R"([{"id":"n","text":3,"x":1,"y":2}])");
        QTest::newRow("edge not an object") << withMap("edges", R"(["a"])");
        QTest::newRow("edge without to") << withMap("edges", R"([{"from":"a"}])");
        QTest::newRow("edge with number end") << withMap("edges", R"([{"from":"a","to":2}])");
        QTest::newRow("unreadable date") << withMap("createdAt", R"("yesterday")");
        QTest::newRow("number date") << withMap("updatedAt", "1741334702");
    }

    void refusesBadObjects() {
        QFETCH(QByteArray, json);
        // Makes sure the row is well-formed JSON, since parse returns an empty object for broken
        // text. The refusal below is then due to the content and not to the syntax.
        QVERIFY(!parse(json).isEmpty());
        QVERIFY_THROWS_EXCEPTION(CorvalaError, read(json));
    }

    void emptyMapIsWrittenAsDescribed() {
        const MapPtr map = Corvala::empty(QStringLiteral("Ny map"));
        // Fixed times make the expected text predictable. The ids are generated and cannot be, so
        // they are put in for the "@map" and "@node" marks.
        map->createdAt = map->updatedAt = *DateTime::parse(u"2025-03-07T09:05:02.153412");
        // Only the id is set; the position 0, 0, the size 140 by 64 and the empty text come from
        // the defaults of MapNode.
        MapNode node;
        node.id = map->newNodeId();
        map->nodes.append(node);
        const QByteArray expected =
            QByteArray(R"({"id":"@map","title":"Ny map","createdAt":"2025-03-07T09:05:02.153412",)"
                       R"("updatedAt":"2025-03-07T09:05:02.153412","nodes":[{"id":"@node","text":"","x":0.0,)"
                       R"("y":0.0,"w":140.0,"h":64.0}],"edges":[],"tags":[],"trashed":false})")
                .replace("@map", map->id.toUtf8())
                .replace("@node", node.id.toUtf8());
        QCOMPARE(map->toJson(), expected);
    }

    void emptyMapStartsBlank() {
        const MapPtr map = Corvala::empty(QStringLiteral("Idéer"));
        QCOMPARE(map->title, QStringLiteral("Idéer"));
        // The two times must be exactly equal; two separate readings of the clock could differ.
        QCOMPARE(map->createdAt, map->updatedAt);
        // New maps carry local time, so their times are written without the "Z" that marks UTC.
        QVERIFY(!map->createdAt.isUtc());
        QVERIFY(map->nodes.isEmpty() && map->edges.isEmpty() && map->tags.isEmpty());
        QVERIFY(!map->trashed);
        QVERIFY(Corvala::empty(QString())->id != map->id);
    }

    void nonFiniteCoordinateCannotBeWritten() {
        const MapPtr map = Corvala::empty(QStringLiteral("x"));
        map->nodes.append(MapNode{QStringLiteral("n"), QString(), std::nan(""), 0, 140, 64});
        // JSON has no form for NaN, so writing must fail rather than produce text that could not
        // be read again.
        QVERIFY_THROWS_EXCEPTION(CorvalaError, map->toJson());
    }

    void idsHaveTheirForm() {
        static const QRegularExpression form(QStringLiteral("^[0-9a-z]{9,15}$"));
        QSet<QString> seen;
        // Many of these ids fall within the same millisecond and share their first eight
        // characters, so being distinct rests on the characters after them.
        for (int i = 0; i < 2000; ++i) {
            const QString id = Corvala::newId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);

        // The first part is the time in base 36; ids of one millisecond share it.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString a = Corvala::newId();
        const QString b = Corvala::newId();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        bool ok = false;
        // Eight base 36 digits hold millisecond times from 1972 to 2059, as 36^7 is about 7.8e10
        // and 36^8 about 2.8e12. The prefix therefore has a fixed length and can be cut off by
        // position.
        const qint64 stamp = a.left(8).toLongLong(&ok, 36);
        QVERIFY(ok);
        QVERIFY(stamp >= before && stamp <= after);
        // Only when both clock readings agree is it certain that no millisecond passed between the
        // two ids.
        if (before == after)
            QCOMPARE(a.left(8), b.left(8));
    }

    void cloneAsNewMakesAnIndependentCopy() {
        // The source is trashed, has tags, and has one link to a node "gone" that does not exist,
        // so the copy must differ from it in the trash mark, the ids and the number of links.
        const MapPtr src = read((
            R"({"id":"src","title":"Källa","createdAt":"2020-01-01","updatedAt":"2020-01-02","trashed":true,"tags":["x","y"],)"
            R"("nodes":[{"id":"a","text":"A","x":1,"y":2,"w":150,"h":70},{"id":"b","text":"B","x":3,"y":4},)"
            R"({"id":"c","text":"C","x":5,"y":6}],)"
            R"("edges":[{"from":"a","to":"b"},{"from":"b","to":"gone"},{"from":"c","to":"a"}]})"));
        const QByteArray before = src->toJson();

        const MapPtr copy = src->cloneAsNew(QStringLiteral("Kopia"));
        QCOMPARE(src->toJson(), before); // the source is untouched
        QVERIFY(copy->id != src->id);
        QCOMPARE(copy->title, QStringLiteral("Kopia"));
        QVERIFY(!copy->trashed);
        QCOMPARE(copy->tags, src->tags);
        QCOMPARE(copy->createdAt, copy->updatedAt);
        QVERIFY(copy->createdAt > src->updatedAt);

        QCOMPARE(copy->nodes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const MapNode &n = copy->nodes[i];
            // Nodes keep their order, so the same index finds the original of each copy.
            const MapNode &o = src->nodes[i];
            QVERIFY(n.id != o.id);
            QCOMPARE(n.text, o.text);
            QCOMPARE(n.x, o.x);
            QCOMPARE(n.y, o.y);
            QCOMPARE(n.w, o.w);
            QCOMPARE(n.h, o.h);
        }
        // The dangling edge is dropped; the others join the new nodes.
        QCOMPARE(copy->edges.size(), 2);
        // The old link a to b becomes first node to second, and c to a becomes third to first,
        // each end translated from the old id to the new one.
        QCOMPARE(copy->edges[0], (MapEdge{copy->nodes[0].id, copy->nodes[1].id}));
        QCOMPARE(copy->edges[1], (MapEdge{copy->nodes[2].id, copy->nodes[0].id}));

        // Changes the copy after the fact to show that its tags and nodes are not shared with the
        // source.
        copy->tags.append(QStringLiteral("z"));
        copy->nodes[0].text = QStringLiteral("ändrad");
        QCOMPARE(src->tags.size(), 2);
        QCOMPARE(src->nodes[0].text, QStringLiteral("A"));
    }

    // A map made from a template of a newer version keeps that version's part.
    void cloneAsNewKeepsKeysItDoesNotKnow() {
        const MapPtr src = read(withMore(R"(,"m":[1])", R"(,"n":{"a":2})", R"(,"e":"3")"));
        const MapPtr copy = src->cloneAsNew(QStringLiteral("Kopia"));
        QCOMPARE(copy->extras, src->extras);
        QCOMPARE(copy->nodes[0].extras, src->nodes[0].extras);
        QCOMPARE(copy->edges.size(), 1);
        QCOMPARE(copy->edges[0].extras, src->edges[0].extras);
        const QByteArray written = copy->toJson();
        // Checks the place as well as the presence of the extras: after "trashed" on the map,
        // after "h" on the node, and last on the link.
        QVERIFY(written.endsWith(R"("trashed":false,"m":[1]})"));
        QVERIFY(written.contains(R"("h":64.0,"n":{"a":2}})"));
        QVERIFY(written.contains(R"(,"e":"3"}])"));
    }

    void cloneAsNewWithRepeatedNodeIdsFollowsTheLaterNode() {
        const MapPtr src = read((R"({"id":"s","createdAt":"2020-01-01","updatedAt":"2020-01-01",)"
                                 R"("nodes":[{"id":"a","x":0,"y":0},{"id":"a","x":1,"y":1},{"id":"b","x":2,"y":2}],)"
                                 R"("edges":[{"from":"b","to":"a"}]})"));
        const MapPtr copy = src->cloneAsNew(QStringLiteral("k"));
        QCOMPARE(copy->nodes.size(), 3);
        QCOMPARE(copy->edges.size(), 1);
        // Both nodes with the id "a" are copied under new ids. The link to "a" can follow only one
        // of them, and it follows the second, the one at x 1.
        QCOMPARE(copy->edges[0].to, copy->nodes[1].id);
    }
};

QTEST_GUILESS_MAIN(TestCorvala)
#include "tst_corvala.moc"

// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"
#include "models/json_canvas.h"
#include "services/map_templates.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The answer when the text as a whole is no canvas: broken JSON, or a top level of the wrong
// shape. A single bad node or link gets a message with its number instead.
const QString kNotCanvas = QStringLiteral("Filen är inte en JSON Canvas-fil.");
// Reached in two ways below: by a file over the size limit, and by a small text that holds far too
// many values.
const QString kTooBig = QStringLiteral("Filen är för stor för att importeras.");

// Nodes are numbered from 1 in the messages: a missing height in the second node is badNode(2,
// "height").
QString badNode(int n, const char *key) {
    return QStringLiteral("Filen är inte en giltig JSON Canvas-fil: nod %1 saknar ett giltigt \"%2\".").arg(n).arg(key);
}

// Nodes as "text@x,y,wxh" (centres and sizes) and links as "i>j" by row.
QStringList nodesOf(const Corvala &map) {
    QStringList out;
    for (const MapNode &n : map.nodes)
        out.append(QStringLiteral("%1@%2,%3,%4x%5").arg(n.text).arg(n.x).arg(n.y).arg(n.w).arg(n.h));
    return out;
}

// Reading gives nodes fresh ids, so links are compared by row. An end that matches no node becomes
// -1, and of several nodes with one id the first is taken.
QStringList linksOf(const Corvala &map) {
    const auto row = [&](const QString &id) {
        for (int i = 0; i < map.nodes.size(); ++i)
            if (map.nodes[i].id == id)
                return i;
        return -1;
    };
    QStringList out;
    for (const MapEdge &e : map.edges)
        out.append(QStringLiteral("%1>%2").arg(row(e.from)).arg(row(e.to)));
    return out;
}

// An empty text means that the read succeeded. An exception of another type is not caught here and
// fails the test.
QString failureOfRead(const QByteArray &text) {
    try {
        JsonCanvas::read(text, QStringLiteral("t"));
    } catch (const CorvalaError &e) {
        return e.message();
    }
    return {};
}

// x and y are the top left corner, as in the file format, while nodesOf shows centres: the default
// size at 0,0 comes out as 70,32. The id goes in unescaped and doubles as the text, so it must
// need no JSON escapes.
QByteArray textNode(const char *id, int x, int y, int w = 140, int h = 64) {
    return QStringLiteral(R"({"id":"%1","type":"text","text":"%1","x":%2,"y":%3,"width":%4,"height":%5})")
        .arg(QLatin1StringView(id))
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .toUtf8();
}

// Joins the item with commas between and none at the end. The space is reserved at once because
// some rows ask for over a million items: "{}" twice reserves 6 bytes and uses 5.
QByteArray repeated(const QByteArray &item, int times) {
    QByteArray out;
    out.reserve(item.size() * times + times);
    for (int i = 0; i < times; ++i) {
        if (i)
            out += ',';
        out += item;
    }
    return out;
}

// The services on a temporary data directory. The directory is declared first and so removed last,
// after the services that keep files in it; state is a borrowed pointer into services.
struct AppFixture {
    QTemporaryDir tmp;
    AppServices services;
    AppState *state = nullptr;

    AppFixture() {
        // The start must have ended before the state is fetched on the next line.
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        state = services.state.get();
        drainEvents();
    }
    // Looks at the disk and not at the state, so a test can tell whether a map was really written.
    // A missing folder gives an empty list.
    QStringList mapFiles() const { return QDir(tmp.filePath("maps")).entryList(QDir::Files); }
};

} // namespace

// Tests the canvas format in both directions and then the import built on it. The first tests call
// read and write directly on texts and maps in memory; the later ones go through the state with
// real files and also check what ends up on disk. Expected failures are compared as whole
// messages, so a change of wording shows here.
class TestJsonCanvas : public QObject {
    Q_OBJECT

private slots:
    void reading_data() {
        QTest::addColumn<QByteArray>("canvas");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("links");

        // The corner -70,-32 plus half of 140x64 gives the centre 0,0.
        QTest::newRow("a text node: its centre")
            << "{\"nodes\":[" + textNode("Hej", -70, -32) + "]}" << QStringList{"Hej@0,0,140x64"} << QStringList{};
        // The centre is worked out from the file's size before that is limited: 0 + 20/2 = 10 and
        // 0 + 1000/2 = 500, then 20x1000 becomes 100x600. A negative height counts too: 10 - 20/2
        // = 0, and the height becomes 50.
        QTest::newRow("sizes brought within limits around the centre")
            << QByteArray(R"({"nodes":[{"id":"a","type":"text","text":"","x":0,"y":0,"width":20,"height":1000},)"
                          R"({"id":"b","type":"text","text":"","x":-2000,"y":10,"width":2000,"height":-20}]})")
            << QStringList{"@10,500,100x600", "@-1000,0,800x50"} << QStringList{};
        // A file's subpath is joined straight on to its path. A kind that the format does not have
        // is kept with its text, and a node without a label or text is read as an empty one.
        QTest::newRow("other kinds carry their label, file or url")
            << QByteArray(
                   R"({"nodes":[)"
                   R"({"id":"g","type":"group","label":"Grupp","x":0,"y":0,"width":200,"height":100},)"
                   R"({"id":"g2","type":"group","x":250,"y":0,"width":200,"height":100},)"
                   R"({"id":"f","type":"file","file":"Anteckningar/Plan.md","subpath":"#Mål","x":500,"y":0,"width":200,"height":100},)"
                   R"({"id":"l","type":"link","url":"https://example.org/?a=1&b=2","x":750,"y":0,"width":200,"height":100},)"
                   R"({"id":"n","type":"sticker","text":"Nytt slag","x":1000,"y":0,"width":200,"height":100},)"
                   R"({"id":"t","type":"text","x":1250,"y":0,"width":200,"height":100,"color":"1"}]})")
            << QStringList{"Grupp@100,50,200x100",
                           "@350,50,200x100",
                           "Anteckningar/Plan.md#Mål@600,50,200x100",
                           "https://example.org/?a=1&b=2@850,50,200x100",
                           "Nytt slag@1100,50,200x100",
                           "@1350,50,200x100"}
            << QStringList{};
        // Written by a tool that lays out nothing: the later ones go in
        // rows right of the rest (a cell the largest of them, 24 apart),
        // overlapping ones that are not on one spot stay.
        QTest::newRow("nodes on one spot go beside the others")
            << QByteArray(R"({"nodes":[)" + textNode("a", 0, 0) + "," + textNode("b", 0, 0) + ","
                          + textNode("c", 60, 20) + "," + textNode("d", 0, 0) + "," + textNode("e", 0, 0) + ","
                          + textNode("f", 0, 0) + R"(],"edges":[{"id":"1","fromNode":"a","toNode":"f"}]})")
            << QStringList{"a@70,32,140x64",  "b@294,32,140x64", "c@130,52,140x64",
                           "d@458,32,140x64", "e@294,120,140x64", "f@458,120,140x64"}
            << QStringList{"0>5"};
        // Six edges give two links. The second is the first one reversed, the third repeats it,
        // the fourth joins a node to itself and the fifth points at a node that does not exist;
        // the first and the sixth remain.
        QTest::newRow("edges as the editor would link")
            << QByteArray(R"({"nodes":[)" + textNode("a", 0, 0) + "," + textNode("b", 200, 0) + ","
                          + textNode("c", 0, 200)
                          + R"(],"edges":[{"id":"1","fromNode":"a","toNode":"b","toEnd":"arrow"},)"
                            R"({"id":"2","fromNode":"b","toNode":"a"},{"id":"3","fromNode":"a","toNode":"b"},)"
                            R"({"id":"4","fromNode":"a","toNode":"a"},{"id":"5","fromNode":"a","toNode":"x"},)"
                            R"({"id":"6","fromNode":"c","toNode":"a","label":"följer"}]})")
            << QStringList{"a@70,32,140x64", "b@270,32,140x64", "c@70,232,140x64"} << QStringList{"0>1", "2>0"};
        // Both nodes are kept, and the link from the third row ends at row 0.
        QTest::newRow("a repeated id: links go to the first")
            << QByteArray(R"({"nodes":[)" + textNode("a", 0, 0) + "," + textNode("a", 400, 0) + ","
                          + textNode("b", 0, 400) + R"(],"edges":[{"id":"1","fromNode":"b","toNode":"a"}]})")
            << QStringList{"a@70,32,140x64", "a@470,32,140x64", "b@70,432,140x64"} << QStringList{"2>0"};
        // The fractions go into the centre: 0.5 + 141/2 = 71 and -0.5 + 65/2 = 32. The three bytes
        // in front are the UTF-8 byte-order mark, which must be skipped.
        QTest::newRow("fractions, a byte-order mark, unknown keys")
            << QByteArray("\xEF\xBB\xBF{\"nodes\":[{\"id\":\"a\",\"type\":\"text\",\"text\":\"x\",\"x\":0.5,\"y\":-0.5,"
                          "\"width\":141,\"height\":65,\"extra\":[1,2]}],\"meta\":{}}")
            << QStringList{"x@71,32,141x65"} << QStringList{};
        // An object without any keys is a valid canvas, unlike one that has other keys but neither
        // nodes nor edges, which hostileFiles refuses.
        QTest::newRow("empty canvas") << QByteArray("{}") << QStringList{} << QStringList{};
        // A null list counts as one that is absent; an object in its place is refused.
        QTest::newRow("only edges, null nodes")
            << QByteArray(R"({"nodes":null,"edges":[]})") << QStringList{} << QStringList{};
    }
    void reading() {
        QFETCH(QByteArray, canvas);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, links);
        const MapPtr map = JsonCanvas::read(canvas, QStringLiteral("Plan"));
        // In the row with nodes on one spot, a and c stay. Their right edge is 60 + 140 = 200, so
        // the first new centre is 200 + 24 + 70 = 294. The next column is 140 + 24 further, at
        // 458, and the next row 64 + 24 further down, at 120; b, d, e and f fill the two columns
        // row by row.
        QCOMPARE(nodesOf(*map), nodes);
        QCOMPARE(linksOf(*map), links);
        QCOMPARE(map->title, QStringLiteral("Plan"));
        QVERIFY(map->tags.isEmpty());
        QVERIFY(!map->trashed);
        // Ids are ours, fresh and distinct.
        QSet<QString> ids;
        for (const MapNode &n : map->nodes) {
            // The files' own ids, such as "a", are too short for this pattern, so one that was
            // carried over would fail.
            QVERIFY(QRegularExpression("^[0-9a-z]{9,15}$").match(n.id).hasMatch());
            ids.insert(n.id);
        }
        // The set drops repeats, so equal sizes mean that no two nodes share an id.
        QCOMPARE(ids.size(), map->nodes.size());
        QVERIFY(!ids.contains(map->id));
        // What was read can be saved.
        QVERIFY(!Corvala::fromJson(map->toJson())->id.isEmpty());
    }

    void manyNodesGetDistinctIds() {
        // Thousands of ids in one millisecond differ only in their random part.
        QByteArray nodes;
        // The nodes lie one unit apart so that no two are on one spot, which would have them laid
        // out anew. The number is exactly the limit and must still be read.
        for (int i = 0; i < JsonCanvas::kMaxNodes; ++i)
            nodes += (i ? "," : "") + textNode(QByteArray::number(i).constData(), i, 0);
        const MapPtr map = JsonCanvas::read("{\"nodes\":[" + nodes + "]}", "t");
        QSet<QString> ids;
        for (const MapNode &n : map->nodes)
            ids.insert(n.id);
        QCOMPARE(ids.size(), JsonCanvas::kMaxNodes);
    }

    // Rows go from texts that are no canvas to single bad fields and then to size. What matters is
    // both that the read fails and which message it gives, as that shows how far the reader came.
    void hostileFiles_data() {
        QTest::addColumn<QByteArray>("canvas");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("hej hopp") << kNotCanvas;
        QTest::newRow("empty") << QByteArray() << kNotCanvas;
        QTest::newRow("truncated") << QByteArray(R"({"nodes":[{"id":"a")") << kNotCanvas;
        QTest::newRow("an array") << QByteArray("[]") << kNotCanvas;
        QTest::newRow("some other JSON") << QByteArray(R"({"name":"paket","version":"1.0"})") << kNotCanvas;
        QTest::newRow("nodes not an array") << QByteArray(R"({"nodes":{}})") << kNotCanvas;
        QTest::newRow("edges a string") << QByteArray(R"({"nodes":[],"edges":"a"})") << kNotCanvas;
        // A value that is no object has no keys, so it is reported by the first one asked for, the
        // id.
        QTest::newRow("a node not an object") << QByteArray(R"({"nodes":[1]})") << badNode(1, "id");
        QTest::newRow("a number for an id")
            << QByteArray(R"({"nodes":[{"id":5,"type":"text","x":0,"y":0,"width":1,"height":1}]})") << badNode(1, "id");
        QTest::newRow("no type") << QByteArray(R"({"nodes":[{"id":"a","x":0,"y":0,"width":1,"height":1}]})")
                                 << badNode(1, "type");
        // A number written as a text is not converted, just as a number for an id is not.
        QTest::newRow("a text for x") << QByteArray(
            R"({"nodes":[{"id":"a","type":"text","x":"0","y":0,"width":1,"height":1}]})")
                                      << badNode(1, "x");
        // The first node is whole, so the count in the message must be 2.
        QTest::newRow("no height, second node") << QByteArray(R"({"nodes":[)" + textNode("a", 0, 0)
                                                              + R"(,{"id":"b","type":"text","x":0,"y":0,"width":1}]})")
                                                << badNode(2, "height");
        // 1e300 is a proper double and passes as JSON; it is the limit on coordinates that stops
        // it, so the message can name the key.
        QTest::newRow("a huge coordinate")
            << QByteArray(R"({"nodes":[{"id":"a","type":"text","x":0,"y":1e300,"width":1,"height":1}]})")
            << badNode(1, "y");
        // A small negative size is accepted in reading_data; this one is refused for its
        // magnitude.
        QTest::newRow("a huge negative size")
            << QByteArray(R"({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":-1e10,"height":1}]})")
            << badNode(1, "width");
        // 1e999 does not fit a double, so the text already fails as JSON and no node can be named.
        QTest::newRow("a number beyond doubles")
            << QByteArray(R"({"nodes":[{"id":"a","type":"text","x":1e999,"y":0,"width":1,"height":1}]})") << kNotCanvas;
        QTest::newRow("NaN") << QByteArray(R"({"nodes":[{"id":"a","type":"text","x":NaN,"y":0,"width":1,"height":1}]})")
                             << kNotCanvas;
        // A missing text is read as empty, but one of the wrong type is refused.
        QTest::newRow("a number for text")
            << QByteArray(R"({"nodes":[{"id":"a","type":"text","text":5,"x":0,"y":0,"width":1,"height":1}]})")
            << badNode(1, "text");
        QTest::newRow("an edge end not a text")
            << QByteArray(R"({"nodes":[],"edges":[{"id":"e","fromNode":1,"toNode":"a"}]})")
            << QStringLiteral("Filen är inte en giltig JSON Canvas-fil: länk 1 saknar ett giltigt \"fromNode\".");
        // Links are numbered from 1 like nodes: the first is whole and the second lacks its end.
        // That its nodes do not exist is no error.
        QTest::newRow("an edge without its end")
            << QByteArray(R"({"nodes":[],"edges":[{"id":"e","fromNode":"a","toNode":"b"},{"id":"f","fromNode":"a"}]})")
            << QStringLiteral("Filen är inte en giltig JSON Canvas-fil: länk 2 saknar ett giltigt \"toNode\".");
        // Deep nesting must end in an ordinary error and not exhaust the stack. The next row hides
        // it under a key that the reader has no use for, after a valid list of nodes.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') + QByteArray(100000, ']') << kNotCanvas;
        QTest::newRow("deeply nested in an unknown key")
            << "{\"nodes\":[],\"x\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}" << kNotCanvas;
        // About 3.3 million bytes, well under the 32 MiB limit for files, so it is the number of
        // values that is too big. The empty nodes lack an id as well, but the size must be judged
        // first.
        QTest::newRow("millions of empty nodes") << "{\"nodes\":[" + repeated("{}", 1'100'000) + "]}" << kTooBig;
        // One node above the limit. They share an id and a spot, which would otherwise be allowed,
        // so the count alone decides.
        QTest::newRow("too many nodes") << "{\"nodes\":[" + repeated(textNode("a", 0, 0), JsonCanvas::kMaxNodes + 1)
                                               + "]}"
                                        << QStringLiteral("Filen har för många noder (högst 20 000).");
        // The links name nodes that do not exist and would be dropped in the end; they are counted
        // as they stand in the file, before that.
        QTest::newRow("too many edges") << "{\"nodes\":[],\"edges\":["
                                               + repeated(R"({"fromNode":"a","toNode":"b"})", JsonCanvas::kMaxEdges + 1)
                                               + "]}"
                                        << QStringLiteral("Filen har för många länkar (högst 100 000).");
    }
    void hostileFiles() {
        QFETCH(QByteArray, canvas);
        QFETCH(QString, message);
        QCOMPARE(failureOfRead(canvas), message);
    }

    void writing() {
        // A copy by value, so the nodes and links can be set freely and compared with the result
        // afterwards.
        Corvala map = *Corvala::empty("Plan");
        map.nodes = {node("a1", 0, 0, 140, 64, "Hej \"du\" & <du>\nrad två"),
                     node("b2", 10.4, -3.6, 101, 51),
                     node("", 500, 500),        // no id
                     node("a1", -500, 0),       // the id again
                     node("e1", 1e300, -1e300), // an edge's id, and far away
                     node("c3", 0, 0, 0.2, -5)};
        // Of the four links only the one to "ghost" lacks a node. The last joins a node to itself:
        // reading drops such a link, but writing keeps it.
        map.edges = {{"a1", "b2"}, {"b2", "ghost"}, {"e1", "a1"}, {"a1", "a1"}};
        map.tags = {"plan"};
        const QByteArray text = JsonCanvas::write(map);

        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(text, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject gives its keys sorted. The title and the tags are not written, so the title
        // must come from elsewhere when the file is read.
        QCOMPARE(root.keys(), (QStringList{"edges", "nodes"}));
        const QJsonArray nodes = root["nodes"].toArray();
        QCOMPARE(nodes.size(), 6);
        const QJsonObject first = nodes[0].toObject();
        QCOMPARE(first["type"].toString(), QStringLiteral("text"));
        QCOMPARE(first["text"].toString(), map.nodes[0].text);
        // The centre 0,0 less half the size: -140/2 = -70 and -64/2 = -32.
        QCOMPARE(first["x"].toInteger(), -70);
        QCOMPARE(first["y"].toInteger(), -32);
        QCOMPARE(first["width"].toInteger(), 140);
        QCOMPARE(first["height"].toInteger(), 64);
        const QJsonObject second = nodes[1].toObject();
        QCOMPARE(second["x"].toInteger(), -40); // 10.4 − 50.5, rounded
        QCOMPARE(second["y"].toInteger(), -29); // −3.6 − 25.5, rounded
        QCOMPARE(second["width"].toInteger(), 101);
        // The centre 1e300 is far outside what the reader accepts, so the corner is brought to the
        // limit, and y to the negative one.
        QCOMPARE(nodes[4].toObject()["x"].toDouble(), JsonCanvas::kMaxCoordinate);
        QCOMPARE(nodes[4].toObject()["y"].toDouble(), -JsonCanvas::kMaxCoordinate);
        // 0.2 and -5 both become 1. The least size in the file is 1, not the 100x50 that reading
        // would bring the node to.
        QCOMPARE(nodes[5].toObject()["width"].toInteger(), 1);
        QCOMPARE(nodes[5].toObject()["height"].toInteger(), 1);
        // Integers as the format asks: no fraction anywhere.
        QVERIFY(!QRegularExpression(R"re("(x|y|width|height)":-?[0-9]+[.eE])re").match(text).hasMatch());

        // Ids: unique and non-empty, the map's own where it can.
        QSet<QString> ids;
        for (const QJsonValue &n : nodes)
            ids.insert(n.toObject()["id"].toString());
        // The empty id and the repeated "a1" have each been given a new one, so six nodes have six
        // ids.
        QCOMPARE(ids.size(), 6);
        QVERIFY(!ids.contains(QString()));
        QCOMPARE(nodes[0].toObject()["id"].toString(), QStringLiteral("a1"));
        // The first node with an id keeps it; it is the later one that is renamed.
        QVERIFY(nodes[3].toObject()["id"].toString() != QStringLiteral("a1"));

        // Links to missing nodes are left out; the others follow the first
        // node of an id; edge ids differ from every node id.
        const QJsonArray edges = root["edges"].toArray();
        QCOMPARE(edges.size(), 3);
        QStringList pairs;
        for (const QJsonValue &v : edges) {
            const QJsonObject e = v.toObject();
            // Checked and then added to the same set, so an edge id must differ from the nodes'
            // and from those of the edges before it.
            QVERIFY(!ids.contains(e["id"].toString()));
            ids.insert(e["id"].toString());
            // Written out since the format takes a missing toEnd as an arrow, and these links have
            // none.
            QCOMPARE(e["toEnd"].toString(), QStringLiteral("none"));
            pairs.append(e["fromNode"].toString() + ">" + e["toNode"].toString());
        }
        QCOMPARE(pairs, (QStringList{"a1>b2", "e1>a1", "a1>a1"}));
        // Six nodes and three edges, nine ids in all.
        QCOMPARE(ids.size(), 9);
        // The map is not touched.
        QCOMPARE(map.nodes[2].id, QString());
    }

    void roundTrip_data() {
        QTest::addColumn<int>("templateIndex");
        // One row for each built-in template, and -1 for a map made by hand below.
        for (int i = 0; i < MapTemplates::all().size(); ++i)
            QTest::newRow(qPrintable(MapTemplates::all()[i].name)) << i;
        QTest::newRow("odd sizes, fractions, texts") << -1;
    }
    void roundTrip() {
        QFETCH(int, templateIndex);
        MapPtr map;
        if (templateIndex >= 0) {
            map = MapTemplates::all()[templateIndex].builder();
        } else {
            map = Corvala::empty("Udda");
            // The sizes lie within the limits that reading applies, 100x50 to 800x600, some just
            // inside the edge; otherwise they would come back changed.
            map->nodes = {node("a", 0.25, -0.75, 101, 51, "Å ä ö\n\"citat\" <&>"), node("b", -333.5, 999.5, 799, 599),
                          node("c", 12345.678, -9876.5, 100, 50, QString(2000, u'x'))};
            map->edges = {{"a", "b"}, {"c", "b"}, {"c", "a"}};
        }
        // The file holds no title, so the map's own is handed to the reader.
        const MapPtr back = JsonCanvas::read(JsonCanvas::write(*map), map->title);
        QCOMPARE(back->nodes.size(), map->nodes.size());
        for (int i = 0; i < map->nodes.size(); ++i) {
            // For the first odd node the left edge is 0.25 - 50.5 = -50.25, written as -50. Read
            // back, the centre is -50 + 50.5 = 0.5, so it has moved by 0.25.
            const MapNode &a = map->nodes[i], &b = back->nodes[i];
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.w, std::round(a.w));
            QCOMPARE(b.h, std::round(a.h));
            // Corner and size rounded separately: the centre moves by at most one unit.
            QVERIFY2(std::abs(b.x - a.x) <= 1 && std::abs(b.y - a.y) <= 1, qPrintable(nodesOf(*back)[i]));
        }
        // The ids are new after reading, so the links can be compared by row alone.
        QCOMPARE(linksOf(*back), linksOf(*map));
        QCOMPARE(back->title, map->title);
    }

    // Colours, labels, ends and edge ids come back as the file gave them:
    // import then export gives the same fields.
    void everyFieldRoundTrips_data() {
        QTest::addColumn<QByteArray>("file");
        // The official sample's kinds of edges and colours.
        QTest::newRow("the official sample's fields")
            << QByteArray(R"({"nodes":[)"
                          R"({"id":"n1","type":"text","text":"Hej","x":0,"y":0,"width":250,"height":60,"color":"1"},)"
                          R"({"id":"n2","type":"text","text":"Du","x":400,"y":0,"width":250,"height":60,"color":"#00ff80"}],)"
                          R"("edges":[{"id":"e12","fromNode":"n1","fromSide":"right","toNode":"n2","toSide":"left"}]})");
        // The three links cover an arrow at the start only, at both ends and at neither. They form
        // a ring, a to b to c to a, so none repeats or reverses another and none is dropped.
        QTest::newRow("every edge field")
            << QByteArray(R"({"nodes":[)"
                          R"({"id":"a","type":"text","text":"A","x":0,"y":0,"width":200,"height":60,"color":"6"},)"
                          R"({"id":"b","type":"text","text":"B","x":400,"y":0,"width":200,"height":60},)"
                          R"({"id":"c","type":"text","text":"C","x":0,"y":300,"width":200,"height":60,"color":"3"}],)"
                          R"("edges":[{"id":"x1","fromNode":"a","toNode":"b","fromEnd":"arrow","toEnd":"none","color":"2","label":"leder till"},)"
                          R"({"id":"x2","fromNode":"b","toNode":"c","fromEnd":"arrow","label":"båda"},)"
                          R"({"id":"x3","fromNode":"c","toNode":"a","toEnd":"none"}]})");
    }
    void everyFieldRoundTrips() {
        QFETCH(QByteArray, file);
        const MapPtr map = JsonCanvas::read(file, QStringLiteral("t"));
        const QJsonObject in = QJsonDocument::fromJson(file).object();
        const QJsonObject out = QJsonDocument::fromJson(JsonCanvas::write(*map)).object();
        // Edge ids must survive, but nodes get new ones when read, so their ids are not in the
        // list.
        const QStringList nodeKeys{"color", "text"}, edgeKeys{"id", "color", "label"};
        // Ends compared as meant: the format's defaults filled in.
        const auto end = [](const QJsonObject &e, const char *key, const char *fallback) {
            // Without the default a file that leaves out toEnd and one that says "arrow" would
            // count as different, though they mean the same.
            return e.contains(QLatin1String(key)) ? e[QLatin1String(key)].toString() : QString::fromLatin1(fallback);
        };
        const QJsonArray inNodes = in["nodes"].toArray(), outNodes = out["nodes"].toArray();
        QCOMPARE(outNodes.size(), inNodes.size());
        // A key that the file lacks is undefined on one side and must be so on the other too: a
        // node without a colour may not come back with one.
        for (qsizetype i = 0; i < inNodes.size(); ++i)
            for (const QString &k : nodeKeys)
                QCOMPARE(outNodes[i].toObject()[k], inNodes[i].toObject()[k]);
        const QJsonArray inEdges = in["edges"].toArray(), outEdges = out["edges"].toArray();
        QCOMPARE(outEdges.size(), inEdges.size());
        // Pairs links by position, which also demands that writing keeps the file's order.
        for (qsizetype i = 0; i < inEdges.size(); ++i) {
            const QJsonObject a = inEdges[i].toObject(), b = outEdges[i].toObject();
            for (const QString &k : edgeKeys)
                QCOMPARE(b[k], a[k]);
            QCOMPARE(end(b, "fromEnd", "none"), end(a, "fromEnd", "none"));
            QCOMPARE(end(b, "toEnd", "arrow"), end(a, "toEnd", "arrow"));
        }
        // What the editor draws: the file's arrowheads.
        for (qsizetype i = 0; i < inEdges.size(); ++i) {
            const QJsonObject a = inEdges[i].toObject();
            // The defaults are filled in here as well: a link that says nothing has an arrow at
            // its end and none at its start.
            QCOMPARE(map->edges[i].arrowAtTo(), end(a, "toEnd", "arrow") == u"arrow");
            QCOMPARE(map->edges[i].arrowAtFrom(), end(a, "fromEnd", "none") == u"arrow");
        }
        // And once more through the map file.
        const MapPtr again = Corvala::fromJson(map->toJson());
        // Compares the bytes, so the map's own file format must keep all that the canvas is
        // written from, and two writes of equal maps must give the same text.
        QCOMPARE(JsonCanvas::write(*again), JsonCanvas::write(*map));
    }

    void importSavesANewMap() {
        AppFixture f;
        MapPtr source = MapTemplates::project();
        // The canvas has no title, so the new map is named after the file without its suffix.
        const QString path = f.tmp.filePath("Min plan.canvas");
        writeFile(path, JsonCanvas::write(*source));
        const QString id = await(f.state->importJsonCanvas(path));
        const MapList all = f.state->allMaps();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0]->id, id);
        QCOMPARE(all[0]->title, QStringLiteral("Min plan"));
        QCOMPARE(all[0]->nodes.size(), source->nodes.size());
        // Saved like any new map: on disk, and so sent on to sync.
        QCOMPARE(f.mapFiles(), QStringList{id + ".json"});
        // Reads the saved file itself, so a map that was right in memory but badly written would
        // fail here.
        QCOMPARE(Corvala::fromJson(readFile(f.tmp.filePath("maps/" + id + ".json")))->nodes.size(),
                 source->nodes.size());
    }

    // Cancelled once the file is read: no map, no file.
    void importNoLongerWantedSavesNothing() {
        AppFixture f;
        const QString path = f.tmp.filePath("Min plan.canvas");
        writeFile(path, JsonCanvas::write(*MapTemplates::project()));
        // The function given here answers that the map is no longer wanted. The import then ends
        // with an empty id and without an exception.
        QCOMPARE(await(f.state->importJsonCanvas(path, [] { return false; })), QString());
        QCOMPARE(f.state->allMaps().size(), 0);
        QCOMPARE(f.mapFiles(), QStringList());
    }

    void failedImportsMakeNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a canvas") << "a.canvas" << QByteArray("{\"nodes\":5}") << kNotCanvas;
        // An empty name means that no file is made; the test then asks for one that does not
        // exist.
        QTest::newRow("missing") << "" << QByteArray() << QStringLiteral("Filen kunde inte läsas.");
        QTest::newRow("a directory") << "dir" << QByteArray() << QStringLiteral("Filen kunde inte läsas.");
        // The content is left empty because the test makes this file by its size alone.
        QTest::newRow("over 32 MiB") << "big.canvas" << QByteArray() << kTooBig;
    }
    void failedImportsMakeNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        AppFixture f;
        QString path = f.tmp.filePath(name.isEmpty() ? QStringLiteral("gone.canvas") : name);
        if (name == "dir") {
            QVERIFY(QDir(f.tmp.path()).mkdir(name));
        } else if (name == "big.canvas") {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One byte above the limit. The file holds nothing but zeros, which are no JSON, so
            // the expected message also shows that the size is checked before the text is read.
            QVERIFY(big.resize(kMaxDataFileBytes + 1)); // sparse: quick
        } else if (!name.isEmpty()) {
            writeFile(path, content);
        }
        QString failure;
        // Here a failure comes as an exception out of await; importFromQml covers the way that
        // reports by signals.
        try {
            await(f.state->importJsonCanvas(path));
        } catch (const CorvalaError &e) {
            failure = e.message();
        }
        QCOMPARE(failure, message);
        // Lets work that is still queued run, so that a map made late would be seen in the two
        // checks below.
        drainEvents();
        QVERIFY(f.state->allMaps().isEmpty());
        QVERIFY(f.mapFiles().isEmpty());
    }

    // This entry takes a URL and returns nothing; the outcome comes as jsonCanvasImported with the
    // new map's id, or as importFailed with a text. The three imports run one after another, each
    // awaited before the next begins.
    void importFromQml() {
        AppFixture f;
        QSignalSpy imported(f.state, &AppState::jsonCanvasImported);
        QSignalSpy failed(f.state, &AppState::importFailed);
        const QString good = f.tmp.filePath("bra.canvas"), bad = f.tmp.filePath("dålig.canvas");
        writeFile(good, "{\"nodes\":[" + textNode("a", 0, 0) + "]}");
        writeFile(bad, "inte json");
        f.state->importJsonCanvasFile(QUrl::fromLocalFile(good));
        QTRY_COMPARE(imported.size(), 1);
        QCOMPARE(f.state->allMaps().first()->id, imported[0][0].toString());
        f.state->importJsonCanvasFile(QUrl::fromLocalFile(bad));
        QTRY_COMPARE(failed.size(), 1);
        // The file by its name, then why.
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Kunde inte importera \"dålig.canvas\": ") + kNotCanvas);
        // A web address is no local file, so it ends as a file that could not be read, named by
        // the last part of its path.
        f.state->importJsonCanvasFile(QUrl("https://example.org/a.canvas"));
        QTRY_COMPARE(failed.size(), 2);
        QCOMPARE(failed[1][0].toString(), QStringLiteral("Kunde inte importera \"a.canvas\": Filen kunde inte läsas."));
        // The two failures have neither reported an import nor touched the map from the first one.
        QCOMPARE(imported.size(), 1);
        QCOMPARE(f.state->allMaps().size(), 1);
    }

    // A cancelled import says so, unless another has begun since: then only
    // the later one's outcome is told, and only its map is made.
    void cancelledImportThenAnother_data() {
        QTest::addColumn<bool>("another");
        QTest::newRow("cancelled alone") << false;
        QTest::newRow("another begun after the cancel") << true;
    }
    void cancelledImportThenAnother() {
        QFETCH(bool, another);
        AppFixture f;
        QSignalSpy imported(f.state, &AppState::jsonCanvasImported);
        QSignalSpy failed(f.state, &AppState::importFailed);
        QSignalSpy cancelled(f.state, &AppState::importCancelled);
        const QString first = f.tmp.filePath("första.canvas"), second = f.tmp.filePath("andra.canvas");
        writeFile(first, "{\"nodes\":[" + textNode("a", 0, 0) + "]}");
        // Two nodes against the first file's one, so the node count tells which of the files the
        // map came from.
        writeFile(second, "{\"nodes\":[" + textNode("b", 0, 0) + "," + textNode("c", 300, 0) + "]}");
        f.state->importJsonCanvasFile(QUrl::fromLocalFile(first));
        // Follows the start at once, with no events run between, so the first import has not yet
        // reported anything when it is cancelled.
        f.state->cancelImport();
        if (another) {
            f.state->importJsonCanvasFile(QUrl::fromLocalFile(second));
            QTRY_COMPARE(imported.size(), 1);
            // Gives the first import time to report after the second has ended; the checks below
            // would then see its signal or its map.
            drainEvents();
            QCOMPARE(cancelled.size(), 0);
            QCOMPARE(f.state->allMaps().size(), 1);
            QCOMPARE(f.state->allMaps().first()->nodes.size(), 2);
        } else {
            // With no later import the cancel must be told, so that whoever waits for an outcome
            // gets one.
            QTRY_COMPARE(cancelled.size(), 1);
            drainEvents();
            QCOMPARE(imported.size(), 0);
            QCOMPARE(f.state->allMaps().size(), 0);
        }
        // A cancelled import is not a failed one, in either row.
        QCOMPARE(failed.size(), 0);
    }
};

// The asynchronous imports need an event loop, which QCoreApplication gives without a window
// system.
QTEST_GUILESS_MAIN(TestJsonCanvas)
#include "tst_json_canvas.moc"

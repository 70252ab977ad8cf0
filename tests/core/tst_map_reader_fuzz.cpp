// SPDX-License-Identifier: Apache-2.0

// Mutated map files against the reader: whatever the bytes, reading either
// fails with the program's own error or yields a map that writes back to a
// text which reads as the same map. Runs from a fixed seed, so a failure
// repeats; the sanitizer build runs it too, where a stray read or an
// overflow stops it.
#include "models/corvala.h"
#include "services/map_templates.h"
#include "test_support.h"
#include "util/json_tree.h"

#include <QTest>
#include <random>

namespace {

QList<QByteArray> seedFiles() {
    QList<QByteArray> out;
    for (const MapTemplate &t : MapTemplates::all())
        out.append(t.builder()->toJson());

    MapPtr map = Corvala::empty(QStringLiteral("Idéer — \"citat\" \\ 💡"));
    map->createdAt = *DateTime::parse(u"2025-03-30T02:30:00.000001");
    map->updatedAt = *DateTime::parse(u"1969-12-31T23:59:59.999999Z");
    map->tags = {QStringLiteral("Öl"), QStringLiteral("a\tb"), QString(QChar(0x2028))};
    map->trashed = true;
    for (double v : {0.0, -0.0, 1e-7, 1.3471114790620885e-14, 1e21, -123456789.125, 5e-324}) {
        MapNode n;
        n.id = map->newNodeId();
        n.text = QStringLiteral("rad 1\nrad 2 ") + QString::number(v);
        n.x = v;
        n.y = -v;
        n.w = 800;
        n.h = 50.5;
        map->nodes.append(n);
    }
    map->edges.append(MapEdge{map->nodes[0].id, map->nodes[1].id});
    map->edges.append(MapEdge{map->nodes[2].id, QStringLiteral("nowhere")});
    out.append(map->toJson());
    // Keys the reader ignores, and values left to their defaults.
    out.append(
        R"({"id":"x","createdAt":"2025-01-01","updatedAt":"2025-01-01T10:00+02:00","nodes":[{"id":"n","x":12,"y":-3e2,"text":null}],"edges":[],"title":null,"extra":{"deep":[[[]]]}})");
    // Keys kept as written, with spaces, escapes and nesting to cut into.
    out.append("{\"id\":\"k\",\"createdAt\":\"2025-01-01\",\"updatedAt\":\"2025-01-01\",\"nodes\":[{\"id\":\"n\",\"x\":0,"
               "\"y\":0, \"st\\u0079le\" : { \"a\" : [ 1E+2 , -0 , \"\\\" ]\\\\\" ] } , \"k\":1,\"k\":null}],"
               "\"edges\":[{\"from\":\"n\",\"to\":\"n\",\"label\":\"}\"}],\"layers\":[{},[],true,false]}");
    return out;
}

// Bits of JSON and of dates that tend to find the edges of a reader.
const QList<QByteArray> kTokens = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "\\",
    "\\u",
    "\\ud800",
    "\\udc00\\ud800",
    "\\u0000",
    "null",
    "true",
    "false",
    "0",
    "-0",
    "1e309",
    "-1e309",
    "1e-400",
    "9999999999999999999999",
    "0.0000001",
    "NaN",
    "-",
    "+300000-01-01T00:00:00Z",
    "-290000-01-01",
    "2025-02-29",
    "99999-12-31T23:59:59.9999999999",
    "T",
    "Z",
    "+14:00",
    "\xEF\xBB\xBF",
    "\xff",
    "\xc3",
    "\xe2\x80",
    "\xf0\x9f\x92",
    " ",
    "\n",
    "\"nodes\"",
    "\"x\"",
    "\"id\"",
    "\"updatedAt\"",
    "[[[[[[[[[[[[[[[[",
    "}}}}}}}}",
};

QByteArray mutate(QByteArray text, std::mt19937 &rng) {
    auto pick = [&rng](int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const int steps = 1 + pick(4);
    for (int s = 0; s < steps; ++s) {
        const int at = pick(int(text.size()) + 1);
        switch (pick(6)) {
        case 0: // one byte changed
            if (!text.isEmpty())
                text[std::min<qsizetype>(at, text.size() - 1)] = char(pick(256));
            break;
        case 1: // a token put in
            text.insert(at, kTokens[pick(int(kTokens.size()))]);
            break;
        case 2: // a stretch cut out
            text.remove(at, 1 + pick(16));
            break;
        case 3: // a stretch repeated
            text.insert(at, text.mid(at, 1 + pick(64)));
            break;
        case 4: { // a token written over what stands there
            const QByteArray token = kTokens[pick(int(kTokens.size()))];
            text.replace(at, std::min<qsizetype>(token.size(), text.size() - at), token);
            break;
        }
        default: // the file cut short
            text.truncate(at);
        }
    }
    return text;
}

// The map of a text, or null when the reader refuses it with its own error.
MapPtr read(const QByteArray &text) {
    const auto tree = JsonTree::parse(text);
    if (!tree || !tree->root().isObject())
        return nullptr;
    try {
        return Corvala::fromJson(tree->root());
    } catch (const CorvalaError &) {
        return nullptr;
    }
}

} // namespace

class TestMapReaderFuzz : public QObject {
    Q_OBJECT

private slots:
    void mutatedFilesReadOrFailCleanly() {
        const QList<QByteArray> seeds = seedFiles();
        for (const QByteArray &seed : seeds)
            QVERIFY2(read(seed), seed.constData());

        std::mt19937 rng(1216);
        int accepted = 0;
        constexpr int kIterations = 100000;
        for (int i = 0; i < kIterations; ++i) {
            const QByteArray text = mutate(seeds[i % seeds.size()], rng);
            MapPtr map;
            try {
                map = read(text);
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("iteration %1 raised %2 for %3")
                                     .arg(i)
                                     .arg(QString::fromUtf8(e.what()), QString::fromUtf8(text.toPercentEncoding()))));
            }
            if (!map)
                continue;
            ++accepted;
            // What was accepted is written as the file format has it, and
            // that text reads back to the same map, written the same way.
            QByteArray written;
            try {
                written = map->toJson();
            } catch (const CorvalaError &) {
                continue; // a number JSON cannot hold is refused on writing, not written
            }
            const MapPtr again = read(written);
            QVERIFY2(again, qPrintable(QStringLiteral("iteration %1 wrote unreadable %2")
                                           .arg(i)
                                           .arg(QString::fromUtf8(written.toPercentEncoding()))));
            QCOMPARE(again->toJson(), written);
        }
        // The mutations leave enough files readable to test the writer too.
        QVERIFY2(accepted > kIterations / 50, qPrintable(QString::number(accepted)));
    }
};

QTEST_GUILESS_MAIN(TestMapReaderFuzz)
#include "tst_map_reader_fuzz.moc"

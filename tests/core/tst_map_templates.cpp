// SPDX-License-Identifier: Apache-2.0

#include "services/map_templates.h"
#include "test_support.h"
#include "util/json_writer.h"

#include <QSet>
#include <QTest>
#include <cmath>

namespace {

// Checks the built-in map templates: their catalogue texts, the exact nodes and links each builder
// produces, and that every build gets new ids. The geometry rows pick a template by its position
// in MapTemplates::all(), so the order that catalogue() pins down matters there too. Coordinates
// are held as the text the JSON writer produces, and links as pairs of node positions, since ids
// differ from build to build.
struct Expected {
    QString text;
    QByteArray x, y; // as the map file writes them
};

// Comparing text instead of doubles pins every digit and tells -0.0 from 0.0, which == treats as
// equal.
QByteArray written(double v) {
    QByteArray out;
    appendJsonNumber(out, v);
    return out;
}

} // namespace

using Links = QList<QPair<int, int>>;
// Lets the list travel through addColumn and QFETCH. It has to stand at global scope, before the
// first use of the type as a column.
Q_DECLARE_METATYPE(QList<Expected>)

class TestMapTemplates : public QObject {
    Q_OBJECT

private slots:
    void catalogue() {
        const QList<MapTemplate> all = MapTemplates::all();
        QStringList names, descriptions;
        for (const MapTemplate &t : all) {
            names.append(t.name);
            descriptions.append(t.description);
        }
        QCOMPARE(names, QStringList({"Tom", "Radial brainstorm", "Träd", "Projekt", "Jämför", "Fishbone"}));
        QCOMPARE(
            descriptions,
            QStringList({QString::fromUtf8("En central nod \u2014 bygg själv."), "Central idé med sex tomma grenar.",
                         "Rot med tre grenar, vardera med två kvistar.", "Mål, Resurser, Steg, Risker.",
                         QString::fromUtf8("Två alternativ \u2014 pros & cons."), "Problemnod med fem orsaksgrenar."}));
        // Asks for the catalogue a second time, to see that a repeated call gives the same list.
        QCOMPARE(MapTemplates::all().size(), 6);
        QCOMPARE(MapTemplates::all()[2].name, all[2].name);
    }

    void geometry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<Expected>>("nodes");
        // Pairs of node positions in the node list.
        QTest::addColumn<Links>("edges");

        // U+2212, the real minus sign; an ASCII hyphen in the template would fail the comparison.
        const QString minus = QString(QChar(0x2212));
        // The one row whose map title, "Ny map", differs from the template's name.
        QTest::newRow("Tom") << 0 << "Ny map" << QList<Expected>{{"", "0.0", "0.0"}} << Links{};
        // Computed from cos/sin of (i / 6)·2π − π/2, times 220, unrounded.
        QTest::newRow("Radial brainstorm") << 1 << "Brainstorm"
                                           << QList<Expected>{{"", "0.0", "0.0"},
                                                              {"", "1.3471114790620885e-14", "-220.0"},
                                                              {"", "190.5255888325765", "-110.0"},
                                                              {"", "190.52558883257652", "109.99999999999996"},
                                                              {"", "1.3471114790620885e-14", "220.0"},
                                                              {"", "-190.52558883257646", "110.00000000000007"},
                                                              {"", "-190.5255888325765", "-110.00000000000003"}}
                                           << Links{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}};
        // Nodes come depth first: the root, then each branch followed by its two twigs. Twigs sit
        // 80 to either side of their branch, so the branch at x -260 has them at -340 and -180.
        QTest::newRow("Träd") << 2 << "Träd" << QList<Expected>{{"", "0.0", "-180.0"},   {"", "-260.0", "0.0"},
                                                                {"", "-340.0", "180.0"}, {"", "-180.0", "180.0"},
                                                                {"", "0.0", "0.0"},      {"", "-80.0", "180.0"},
                                                                {"", "80.0", "180.0"},   {"", "260.0", "0.0"},
                                                                {"", "180.0", "180.0"},  {"", "340.0", "180.0"}}
                              << Links{{0, 1}, {1, 2}, {1, 3}, {0, 4}, {4, 5}, {4, 6}, {0, 7}, {7, 8}, {7, 9}};
        QTest::newRow("Projekt") << 3 << "Projekt"
                                 << QList<Expected>{{"Projekt", "0.0", "0.0"},
                                                    {"Mål", "0.0", "-200.0"},
                                                    {"Resurser", "220.0", "0.0"},
                                                    {"Steg", "0.0", "200.0"},
                                                    {"Risker", "-220.0", "0.0"}}
                                 << Links{{0, 1}, {0, 2}, {0, 3}, {0, 4}};
        // The signs sit 80 to either side of their alternative: -260 gives -340 and -180, and 260
        // gives 180 and 340.
        QTest::newRow("Jämför") << 4 << "Jämför"
                                << QList<Expected>{{"", "0.0", "0.0"},
                                                   {"Alternativ A", "-260.0", "-120.0"},
                                                   {"Alternativ B", "260.0", "-120.0"},
                                                   {"+", "-340.0", "60.0"},
                                                   {minus, "-180.0", "60.0"},
                                                   {"+", "180.0", "60.0"},
                                                   {minus, "340.0", "60.0"}}
                                << Links{{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}};
        // Links run from cause to problem here, towards node 0, while the other templates link
        // outwards from it. The causes are 140 apart in x, from -260 to 300, and the last has y
        // -0.0, sign included.
        QTest::newRow("Fishbone") << 5 << "Fishbone"
                                  << QList<Expected>{{"Problem", "320.0", "0.0"},    {"Människor", "-260.0", "-140.0"},
                                                     {"Process", "-120.0", "140.0"}, {"Verktyg", "20.0", "-140.0"},
                                                     {"Material", "160.0", "140.0"}, {"Miljö", "300.0", "-0.0"}}
                                  << Links{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    }

    void geometry() {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QList<Expected>, nodes);
        QFETCH(Links, edges);

        // Read before the build, so a creation time taken during it cannot be earlier.
        const DateTime before = DateTime::nowLocal();
        const MapPtr map = MapTemplates::all()[index].builder();
        QCOMPARE(map->title, title);
        QVERIFY(map->createdAt >= before);
        QCOMPARE(map->createdAt, map->updatedAt);
        QVERIFY(map->tags.isEmpty());
        QVERIFY(!map->trashed);

        // QCOMPARE leaves the test on a mismatch, so the loop below does not index past the
        // shorter list.
        QCOMPARE(map->nodes.size(), nodes.size());
        for (int i = 0; i < nodes.size(); ++i) {
            const MapNode &n = map->nodes[i];
            QCOMPARE(n.text, nodes[i].text);
            QCOMPARE(written(n.x), nodes[i].x);
            QCOMPARE(written(n.y), nodes[i].y);
            QCOMPARE(n.w, 140.0);
            QCOMPARE(n.h, 64.0);
        }
        QCOMPARE(map->edges.size(), edges.size());
        for (int i = 0; i < edges.size(); ++i) {
            // Turns positions into the ids of this build: the pair {1, 0} in Fishbone means from
            // "Människor" to "Problem".
            QCOMPARE(map->edges[i].from, map->nodes[edges[i].first].id);
            QCOMPARE(map->edges[i].to, map->nodes[edges[i].second].id);
        }
    }

    void fishboneKeepsItsNegativeZeroThroughAFile() {
        const MapPtr map = MapTemplates::fishbone();
        const QByteArray text = map->toJson();
        // Looks at the raw text first, so a sign lost in writing is told apart from one lost in
        // reading, which the next comparison would show.
        QVERIFY(text.contains(R"("x":300.0,"y":-0.0,)"));
        QCOMPARE(Corvala::fromJson(text)->toJson(), text);
    }

    void everyBuildIsFresh() {
        for (const MapTemplate &t : MapTemplates::all()) {
            const MapPtr a = t.builder();
            const MapPtr b = t.builder();
            QVERIFY(a != b);
            // Starts with the map's own id, so the set reaches node count plus one only if all ids
            // differ, the map's included. "Tom", with one node, must give 2.
            QSet<QString> ids{a->id};
            for (const MapNode &n : a->nodes)
                ids.insert(n.id);
            QCOMPARE(ids.size(), a->nodes.size() + 1);
            // Neither the second map's id nor any of its node ids may occur in the first build.
            QVERIFY(!ids.contains(b->id));
            for (const MapNode &n : b->nodes)
                QVERIFY(!ids.contains(n.id));
        }
    }
};

QTEST_GUILESS_MAIN(TestMapTemplates)
#include "tst_map_templates.moc"

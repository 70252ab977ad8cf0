// SPDX-License-Identifier: Apache-2.0

// A gallery card is shown from a picture of its face; that picture must look
// as the face drawn directly does. Run under Xvfb: the offscreen platform
// draws no pixels of its own.
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "pixel_support.h"

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

// A card at a grid cell's size over a background that changes everywhere,
// so that a corner or rim blended wrongly shows.
constexpr char kScene[] = R"(
import QtQuick
import Corvala
Rectangle {
    width: 400; height: 360
    gradient: Gradient {
        GradientStop { position: 0; color: "#203050" }
        GradientStop { position: 1; color: "#e0a040" }
    }
    MapCard {
        objectName: "card"
        x: 20; y: 24; width: 296; height: 282
        title: "Karta med ett långt namn som inte får plats"
        tags: ["semester", "familj", "arbetsmöte-planering"]
        nodeCount: 12; edgeCount: 7; dateText: "idag 09:05"
    }
}
)";

// Cards of two sizes side by side, each its own: their pictures are kept
// together in shared textures, where one card showing another's part, or
// its own at the wrong place, shows.
constexpr char kManyCards[] = R"(
import QtQuick
import Corvala
Rectangle {
    width: 700; height: 640
    property int round: 0
    property int cards: 6
    gradient: Gradient {
        GradientStop { position: 0; color: "#203050" }
        GradientStop { position: 1; color: "#e0a040" }
    }
    Repeater {
        model: cards
        MapCard {
            required property int index
            x: 20 + index % 3 * 226; y: 20 + Math.floor(index / 3) * 306
            width: 210; height: index % 2 ? 286 : 250
            title: "Karta " + (index + 1) + (round ? " igen" : "")
            tags: index % 3 ? ["semester", "tagg " + index] : []
            nodeCount: 10 * index + round; edgeCount: index; dateText: "idag 09:0" + index
        }
    }
}
)";

void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &out) {
    if (item->objectName() == name)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectNamed(child, name, out);
}

// Every card's face drawn from its picture, or directly.
void drawFromPictures(QQuickItem *root, bool on) {
    QList<QQuickItem *> faces;
    collectNamed(root, QStringLiteral("cardFace"), faces);
    for (QQuickItem *face : faces)
        face->property("layer").value<QObject *>()->setProperty("enabled", on);
}

QQuickItem *itemNamed(QQuickItem *item, const QString &name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestCardPixels : public QObject {
    Q_OBJECT

private slots:
    void thePictureLooksAsTheFaceDrawnDirectly_data() {
        QTest::addColumn<bool>("hovered");
        QTest::newRow("at rest") << false;
        QTest::newRow("hovered") << true;
    }

    void thePictureLooksAsTheFaceDrawnDirectly() {
        QFETCH(bool, hovered);
        QTemporaryDir tmp;
        QQuickView view;
        QVERIFY(showScene(view, tmp, kScene));
        QQuickItem *face = itemNamed(view.rootObject(), QStringLiteral("cardFace"));
        QVERIFY(face);
        QObject *layer = face->property("layer").value<QObject *>();
        QVERIFY(layer);
        QVERIFY2(layer->property("enabled").toBool(), "the card is not drawn from a picture here");
        if (hovered)
            QTest::mouseMove(&view, QPoint(150, 200));

        const QImage picture = settled(view);
        layer->setProperty("enabled", false);
        const QImage direct = settled(view);

        QCOMPARE(picture.size(), direct.size());
        // The card is there at all: its surface, not the background, in the middle.
        QVERIFY(picture.pixel(168, 200) != view.grabWindow().pixel(5, 200));
        // Text drawn into a picture may round a glyph's edge a little otherwise.
        QVERIFY2(largestDifference(picture, direct) <= 6,
                 qPrintable(QStringLiteral("apart by %1").arg(largestDifference(picture, direct))));
    }

    // Also once some cards have gone and new ones have taken their places.
    void manyCardsEachShowTheirOwnPicture() {
        QTemporaryDir tmp;
        QQuickView view;
        QVERIFY(showScene(view, tmp, kManyCards));
        QQuickItem *root = view.rootObject();
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                drawFromPictures(root, true);
                root->setProperty("cards", 2);
                settled(view);
                root->setProperty("round", 1);
                root->setProperty("cards", 6);
            }
            const QImage picture = settled(view);
            drawFromPictures(root, false);
            const QImage direct = settled(view);
            QVERIFY2(largestDifference(picture, direct) <= 6,
                     qPrintable(QStringLiteral("round %1: apart by %2").arg(round).arg(largestDifference(picture, direct))));
        }
    }
};

QTEST_MAIN(TestCardPixels)
#include "tst_card_pixels.moc"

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
};

QTEST_MAIN(TestCardPixels)
#include "tst_card_pixels.moc"

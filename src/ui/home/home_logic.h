// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

// Where a card's tag chips go, for QML: the card measures its chips, this
// places them. The home screen's rules are HomeController's.
class HomeLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HomeLogic(QObject *parent = nullptr);

    // Chips of the given widths, in order, on lines `lineWidth` wide, at most
    // `maxLines` of them. At their own widths when they fit; otherwise every
    // chip still shows, the widest narrowed (not below `least`) so that as
    // little of any label as possible is cut.
    struct ChipPlace {
        double x;
        int line;
        double width;
    };
    static QList<ChipPlace> placeChips(const QList<double> &widths, double lineWidth, int maxLines, double spacing,
                                       double least);
    // placeChips for QML: a list of {x, line, width}.
    Q_INVOKABLE QVariantList placeTagChips(const QVariantList &widths, double lineWidth, int maxLines, double spacing,
                                           double least) const;
};

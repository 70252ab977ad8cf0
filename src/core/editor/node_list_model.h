// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "node_index.h"

#include <QAbstractListModel>

// The nodes of the map under edit, in drawing order, for the canvas's node
// views. The editor tells it what changed; it never reads the map by itself
// except when it is reset.
class NodeListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Each role with its name in QML; places and sizes in map units.
    enum Role {
        IdRole = Qt::UserRole + 1, // nodeId: QString
        TextRole,                  // text: QString
        XRole,                     // nodeX: double, the box's left edge
        YRole,                     // nodeY: double, its top edge
        WidthRole,                 // nodeW: double
        HeightRole,                // nodeH: double
        ColorRole,                 // nodeColor: QString, as JSON Canvas writes it ("1" to "6", "#rrggbb", or empty)
    };
    Q_ENUM(Role)

    explicit NodeListModel(QObject *parent = nullptr);

    void reset(MapPtr map);
    // Puts the node into the map at `row`.
    void insert(int row, const MapNode &node);
    void removed(int row);
    void geometryChanged(int row);
    void textChanged(int row);
    void colorChanged(int row);

    int count() const { return m_map ? int(m_map->nodes.size()) : 0; }
    // The rows whose box may meet `mapRect`, ascending (see NodeIndex).
    QList<int> rowsNear(const QRectF &mapRect) const {
        return m_map ? m_index.candidates(*m_map, mapRect) : QList<int>();
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    MapPtr m_map;
    NodeIndex m_index;
};

// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/node_list_model.h"

#include <QPointer>
#include <QRectF>
#include <QSortFilterProxyModel>

// The nodes worth a full view: those whose box meets the part of the canvas
// around what is on screen, plus the selected node. Past `limit` such nodes
// (`overview`) only the selected node is kept. The editor's canvas draws
// every node itself and sets the limit to 0: only the selected node, which
// can be edited, gets a view. The area it covers is kept somewhat larger
// than the screen and moved only when the screen leaves it. Its rows and
// roles are NodeListModel's.
class VisibleNodesModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(NodeListModel *nodes READ nodes WRITE setNodes NOTIFY nodesChanged)
    Q_PROPERTY(QRectF viewRect READ viewRect WRITE setViewRect NOTIFY viewRectChanged)
    Q_PROPERTY(QString keepId READ keepId WRITE setKeepId NOTIFY keepIdChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(bool overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The covered area reaches this share of the screen's size beyond each edge.
    static constexpr double kReach = 0.15;

    explicit VisibleNodesModel(QObject *parent = nullptr);

    NodeListModel *nodes() const { return m_nodes; }
    void setNodes(NodeListModel *nodes);
    QRectF viewRect() const { return m_view; }
    void setViewRect(const QRectF &rect);
    QString keepId() const { return m_keepId; }
    void setKeepId(const QString &id);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    bool overview() const { return m_overview; }
    int count() const { return rowCount(); }
    QRectF coveredRect() const { return m_covered; }

signals:
    void nodesChanged();
    void viewRectChanged();
    void keepIdChanged();
    void limitChanged();
    void overviewChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool meets(int sourceRow) const;
    void refresh();

    QPointer<NodeListModel> m_nodes;
    QRectF m_view;
    QRectF m_covered;
    QString m_keepId;
    int m_limit = 400;
    bool m_overview = false;
    bool m_filtered = false; // filtered once since the nodes were set
};

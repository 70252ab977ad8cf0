// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/editor_controller.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QRectF>

// The labelled links whose middle lies in the part of the canvas around what
// is on screen, for the canvas's label views: each label stands at the
// middle of its curve. Positions follow every change of the map; rows are
// made again only when the set of labels in view changes, so a drag moves
// labels without making their views again.
class LinkLabelsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // Canvas units, as the canvas's items get it.
    Q_PROPERTY(QRectF viewRect READ viewRect WRITE setViewRect NOTIFY viewRectChanged)
    // Nothing is listed while off (labels too small to read).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // Only the labels of this node's links, or all but theirs (a node dragged
    // over a picture of the rest), as the canvas's links; empty for all.
    Q_PROPERTY(QString onlyNode READ onlyNode WRITE setOnlyNode NOTIFY nodesChanged)
    Q_PROPERTY(QString exceptNode READ exceptNode WRITE setExceptNode NOTIFY nodesChanged)
    // Changes to the map are not followed while frozen (a picture stands in).
    Q_PROPERTY(bool frozen READ frozen WRITE setFrozen NOTIFY frozenChanged)

public:
    // Each role with its name in QML.
    enum Role {
        LinkRole = Qt::UserRole + 1, // link: int, the link's index in the map's links
        LabelRole,                   // label: QString, cut to Corvala::kShownChars
        XRole,                       // labelX: double, the middle of its curve, in map units
        YRole,                       // labelY: double
        ColorRole,                   // linkColor: QString, as on a node
        SelectedRole,                // selected: bool, the link is the editor's selected one
    };
    Q_ENUM(Role)
    static constexpr double kReach = 0.15;
    // Past this many labels in view, none is shown: they would cover the map.
    static constexpr int kMaxShown = 400;

    explicit LinkLabelsModel(QObject *parent = nullptr);

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *editor);
    QRectF viewRect() const { return m_view; }
    void setViewRect(const QRectF &rect);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QString onlyNode() const { return m_only; }
    void setOnlyNode(const QString &id);
    QString exceptNode() const { return m_except; }
    void setExceptNode(const QString &id);
    bool frozen() const { return m_frozen; }
    void setFrozen(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void editorChanged();
    void viewRectChanged();
    void enabledChanged();
    void countChanged();
    void nodesChanged();
    void frozenChanged();

private:
    struct Row {
        int link;
        QString label, color;
        QPointF at; // map units
        bool operator==(const Row &o) const {
            return link == o.link && label == o.label && color == o.color && at == o.at;
        }
    };
    void refresh();

    QPointer<EditorController> m_editor;
    QList<QMetaObject::Connection> m_connections;
    QRectF m_view;
    QRectF m_covered;
    bool m_enabled = true;
    QString m_only, m_except;
    bool m_frozen = false;
    QList<Row> m_rows;
    // The links that have a label, and the edges they were found in.
    QList<qsizetype> m_labelled;
    QList<MapEdge> m_edgesSeen;
    const Corvala *m_labelledOf = nullptr;
    int m_selected = -1;
};

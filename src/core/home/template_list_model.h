// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The cards of one section of the template picker, as HomeController fills it.
class TemplateListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        QString id; // a user template's id; empty for a built-in one
        QString name;
        QString description;
        MapPtr map; // what the thumbnail draws
    };

    // Each role with its name in QML.
    enum Role {
        TemplateIdRole = Qt::UserRole + 1, // templateId: QString, a user template's id; empty for a built-in one
        NameRole,                          // name: QString, also Qt::DisplayRole
        DescriptionRole,                   // description: QString, the template's own or its node count
        NodeCountRole,                     // nodeCount: int
        MapRole,                           // map: MapRef, the map the thumbnail draws
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_entries.size()); }
    const QList<Entry> &entries() const { return m_entries; }
    // Every card is made anew: each thumbnail shows the map it is handed.
    void setEntries(QList<Entry> entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Entry> m_entries;
};

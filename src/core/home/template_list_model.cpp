// SPDX-License-Identifier: Apache-2.0

#include "home/template_list_model.h"

#include "models/map_ref.h"

// Holds the picker's cards as a flat list that is replaced as a whole. setEntries resets the model
// even when the number of cards stays the same, and emits countChanged only after the reset and
// only if the number differs, so listeners read the new count.
void TemplateListModel::setEntries(QList<Entry> entries) {
    const int before = count();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int TemplateListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

// An index that is out of range or has a parent gives an empty value. The node count reads through
// the entry's map, so an entry must come with one.
QVariant TemplateListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return e.name;
    case TemplateIdRole: return e.id;
    case DescriptionRole: return e.description;
    case NodeCountRole: return int(e.map->nodes.size());
    case MapRole: return QVariant::fromValue(MapRef(e.map));
    }
    return {};
}

QHash<int, QByteArray> TemplateListModel::roleNames() const {
    return {{TemplateIdRole, "templateId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {NodeCountRole, "nodeCount"},
            {MapRole, "map"}};
}

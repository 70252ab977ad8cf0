// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "home/map_search.h"
#include "models/corvala.h"
#include "models/map_ref.h"

#include <QAbstractListModel>
#include <QPointer>

class AppState;

// The maps of the gallery's current view, for QML. It follows the state's
// notifications, and however many arrive within one pass of the event loop,
// the list is brought up to date once: with moves, insertions and removals
// where the maps stay mostly the same, so that the cells of a view (and their
// thumbnails) survive; with a reset when the view changes wholesale.
class MapListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    // Each role with its name in QML.
    enum Role {
        IdRole = Qt::UserRole + 1, // mapId: QString
        TitleRole,                 // title: QString, cut to Corvala::kShownChars; also Qt::DisplayRole
        NodeCountRole,             // nodeCount: int
        EdgeCountRole,             // edgeCount: int, the links
        TagsRole,                  // tags: QStringList, in the map's order
        TrashedRole,               // trashed: bool
        DateTextRole,              // dateText: QString, when it was last changed, as the card says it
        MapRole,                   // map: MapRef, for the card's thumbnail
    };

    explicit MapListModel(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    int count() const { return int(m_maps.size()); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Readies every map for the search, so that the first key costs no more
    // than the next: for when the search is about to be used.
    Q_INVOKABLE void prepareSearch();
    MapPtr mapAt(int row) const { return m_maps.value(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stateChanged();
    void countChanged();
    void searchTextChanged();

private:
    void scheduleRefresh();
    void refresh();
    void applyChanges(const MapList &next);

    QPointer<AppState> m_state;
    MapList m_maps;
    QString m_searchText;
    MapSearch m_search;
    bool m_refreshPending = false;
};

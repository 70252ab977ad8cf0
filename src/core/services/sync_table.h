// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/record_repo.h"

#include <QJsonObject>
#include <QString>
#include <memory>

// One backend table and the local repository it mirrors: everything the sync
// service needs to pull it, upload to it, delete from it and follow its
// changes, so that one code path serves every table.
template <typename Record>
struct SyncTable {
    QString name;          // the backend table
    QString columns;       // what a pull reads of each row
    QString channelPrefix; // the realtime channel's name, up to the user id
    RecordRepo<Record> &repo;
    std::shared_ptr<Record> (*fromRow)(const QJsonObject &row);
    QJsonObject (*toRow)(const Record &record, const QString &userId);
    // Whether a changed row from the feed is read into a record before its
    // time is compared with the local copy's (an unreadable row is then
    // reported even when it is not newer), or only once it is to be saved.
    // A template's change time is its row's own `updated_at`, so its row is
    // read first; a map's record is its `data`, read only when needed.
    bool readChangeFirst = false;
};

// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/record_repo.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <memory>

// One backend table and the local repository it mirrors: everything the sync
// service needs to pull it, upload to it, delete from it and follow its
// changes, so that one code path serves every table. The last fields are the
// service's own bookkeeping for the table.
template <typename Record>
struct SyncTable {
    QString name;          // the backend table
    QString columns;       // what a pull reads of each row
    QString channelPrefix; // the realtime channel's name, up to the user id
    QString titleColumn;   // the row's column a person knows the record by
    RecordRepo<Record> &repo;
    std::shared_ptr<Record> (*fromRow)(const QJsonObject &row);
    QJsonObject (*toRow)(const Record &record, const QString &userId);
    QString (*titleOf)(const Record &record);
    // "Kunde inte synka 2 kartor": the count and its noun.
    QString (*countText)(qsizetype n);
    // "Kartan ”titel” på servern kunde inte läsas: …"
    QString (*unreadableText)(const QString &title, const QString &reason);
    // Whether a changed row from the feed is read into a record before its
    // time is compared with the local copy's (an unreadable row is then
    // reported even when it is not newer), or only once it is to be saved.
    bool readChangeFirst = false;

    // Records whose last upload or removal failed: when (a running count) and why.
    QHash<QString, std::pair<quint64, QString>> failed = {};
    // Records being sent now, and those changed again meanwhile.
    QSet<QString> sending = {};
    QSet<QString> sendAgain = {};
    // Rows already reported as unreadable, with their `updated_at`: each is told once.
    QHash<QString, QString> unreadable = {};
};

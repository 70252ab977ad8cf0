// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "services/user_templates_repo.h"
#include "util/date_time.h"

#include <QJsonObject>
#include <QString>

// The rows of the backend tables `maps` and `user_templates`, written from the
// local records and read back into them. Reading raises CorvalaError naming
// what is wrong with the row.
namespace SyncRows {

// The `updated_at` text of a row: UTC, "Z", milliseconds or microseconds.
QString utcText(const DateTime &t);

QString rowId(const QJsonObject &row);
DateTime rowTime(const QJsonObject &row);
// The server's version of the row: a whole number from 1 up.
qint64 rowRev(const QJsonObject &row);

// A map is rebuilt from its `data`, with the row's `updated_at` as its change
// time: the time inside `data` is a local time of an unknown zone. A row
// whose data names another id is refused.
MapPtr mapFromRow(const QJsonObject &row);
// A template takes the row's `updated_at` as its change time.
TemplatePtr templateFromRow(const QJsonObject &row);

QJsonObject mapRow(const Corvala &map, const QString &userId);
QJsonObject templateRow(const UserTemplate &tpl, const QString &userId);

} // namespace SyncRows

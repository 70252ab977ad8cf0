// SPDX-License-Identifier: Apache-2.0

#include "sync_rows.h"

#include "util/corvala_error.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

QJsonObject objectOf(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

QJsonObject requireObject(const QJsonObject &row, const QString &column) {
    const QJsonValue v = row.value(column);
    if (!v.isObject())
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Raden från servern saknar \"%1\".").arg(column));
    return v.toObject();
}

QString requireString(const QJsonObject &row, const QString &column) {
    const QJsonValue v = row.value(column);
    if (!v.isString())
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Raden från servern saknar \"%1\".").arg(column));
    return v.toString();
}

} // namespace

namespace SyncRows {

QString utcText(const DateTime &t) { return t.toUtc().toString(); }

QString rowId(const QJsonObject &row) { return requireString(row, QStringLiteral("id")); }

DateTime rowTime(const QJsonObject &row) {
    const QString text = requireString(row, QStringLiteral("updated_at"));
    const auto t = DateTime::parse(text);
    if (!t)
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Ogiltig tid från servern: \"%1\".").arg(text));
    return *t;
}

qint64 rowRev(const QJsonObject &row) {
    const QJsonValue v = row.value(QLatin1String("rev"));
    const double n = v.toDouble(-1);
    // Exact in a double up to 2^53; a server counting further is not ours.
    if (!v.isDouble() || n < 1 || n > 9007199254740992.0 || n != double(qint64(n)))
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Raden från servern saknar \"%1\".")
                               .arg(QStringLiteral("rev")));
    return qint64(n);
}

MapPtr mapFromRow(const QJsonObject &row) {
    const QString id = rowId(row);
    const QJsonObject data = requireObject(row, QStringLiteral("data"));
    MapPtr map = Corvala::fromJson(QJsonDocument(data).toJson(QJsonDocument::Compact));
    // Stored under the data's id, it would take another map's place, and
    // that map's next upload would carry this row's content.
    if (map->id != id)
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Raden har id \"%1\" men dess data id \"%2\".")
                               .arg(id, map->id));
    // The time inside `data` is the wall-clock time of the device that wrote
    // it, in a zone nobody recorded; the row's own time is the instant. Kept
    // as this device's local time, like every time in the files.
    map->updatedAt = rowTime(row).toLocal();
    return map;
}

TemplatePtr templateFromRow(const QJsonObject &row) {
    const QString id = rowId(row);
    const QString name = requireString(row, QStringLiteral("name"));
    const QJsonValue description = row.value(QLatin1String("description"));
    if (!description.isNull() && !description.isUndefined() && !description.isString())
        throw CorvalaError(QCoreApplication::translate("SyncRows", "Raden från servern saknar \"description\"."));
    const QJsonObject snapshot = requireObject(row, QStringLiteral("snapshot"));
    MapPtr map = Corvala::fromJson(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
    // The same instant as the row, kept as local time like every time in the files.
    return std::make_shared<UserTemplate>(id, name, description.toString(), map, rowTime(row).toLocal());
}

QJsonObject mapRow(const Corvala &map, const QString &userId) {
    return {{"id", map.id},
            {"user_id", userId},
            {"title", map.title},
            {"data", objectOf(map.toJson())},
            {"updated_at", utcText(map.updatedAt)}};
}

QJsonObject templateRow(const UserTemplate &tpl, const QString &userId) {
    return {{"id", tpl.id},
            {"user_id", userId},
            {"name", tpl.name},
            {"description", tpl.description},
            {"snapshot", objectOf(tpl.snapshot->toJson())},
            {"updated_at", utcText(tpl.updatedAt)}};
}

} // namespace SyncRows

// SPDX-License-Identifier: Apache-2.0

#include "user_templates_repo.h"

#include "util/corvala_error.h"
#include "util/json_reader.h"
#include "util/json_writer.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;
using namespace JsonReader;

// Converts a saved map template to and from JSON and puts templates in their list order. Reading
// from bytes parses the text, insists on an object at the root and hands it to the overload that
// reads the fields; writing nests the map's own JSON under "snapshot". A template built without a
// time gets the current local one.
UserTemplate::UserTemplate(QString id_, QString name_, QString description_, MapPtr snapshot_,
                           std::optional<DateTime> updatedAt_)
    : id(std::move(id_)), name(std::move(name_)), description(std::move(description_)), snapshot(std::move(snapshot_)),
      updatedAt(updatedAt_ ? *updatedAt_ : DateTime::nowLocal()) {}

TemplatePtr UserTemplate::fromJson(const QByteArray &json) {
    const auto tree = JsonTree::parse(json);
    if (!tree || !tree->root().isObject())
        throw CorvalaError(QCoreApplication::translate("UserTemplatesRepo", "En template måste vara ett JSON-objekt."));
    return fromJson(tree->root());
}

TemplatePtr UserTemplate::fromJson(const JsonValue &o) {
    QString id = requiredString(o, "id"_L1);
    QString name = requiredString(o, "name"_L1);
    QString description = optionalString(o, "description"_L1);
    MapPtr snapshot = Corvala::fromJson(requiredObject(o, "snapshot"_L1));
    return std::make_shared<UserTemplate>(std::move(id), std::move(name), std::move(description), std::move(snapshot),
                                          optionalDate(o, "updatedAt"_L1));
}

// The snapshot is dereferenced unchecked, so it must be set. The keys have to match those fromJson
// reads.
void UserTemplate::writeJson(JsonWriter &out) const {
    out.beginObject();
    out.key("id");
    out.value(id);
    out.key("name");
    out.value(name);
    out.key("description");
    out.value(description);
    out.key("snapshot");
    snapshot->writeJson(out);
    out.key("updatedAt");
    out.value(updatedAt);
    out.endObject();
}

QByteArray UserTemplate::toJson() const {
    JsonWriter out;
    writeJson(out);
    return out.take();
}

UserTemplatesRepo::UserTemplatesRepo(QString baseDir, QObject *parent)
    : RecordRepo(QStringLiteral("templates"), std::move(baseDir), parent) {}

// Has to agree with the comparator in sortRecords, which repeats this comparison on names
// lower-cased beforehand.
bool UserTemplatesRepo::nameLess(const QString &a, const QString &b) {
    return QStringView(a.toLower()).compare(QStringView(b.toLower()), Qt::CaseSensitive) < 0;
}

void UserTemplatesRepo::sortRecords(List &records) const {
    // Lower-case each name once rather than in every comparison.
    QList<std::pair<QString, TemplatePtr>> keyed;
    keyed.reserve(records.size());
    for (const TemplatePtr &t : records)
        keyed.append({t->name.toLower(), t});
    // Stable, so names that differ only in case, such as "Resa" and "resa", keep the order they
    // came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
    });
    // keyed holds its own shared pointers, so overwriting records in place loses none of them.
    for (qsizetype i = 0; i < keyed.size(); ++i)
        records[i] = keyed[i].second;
}

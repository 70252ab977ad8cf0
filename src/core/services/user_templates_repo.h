// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "services/record_repo.h"

class UserTemplate;
using TemplatePtr = std::shared_ptr<UserTemplate>;
using TemplateList = QList<TemplatePtr>;

// A starting point for new maps that the user saved: a copy of a map under a
// name of its own.
class UserTemplate {
public:
    QString id;
    QString name;
    QString description;
    MapPtr snapshot; // never null
    DateTime updatedAt;

    UserTemplate(QString id, QString name, QString description, MapPtr snapshot,
                 std::optional<DateTime> updatedAt = std::nullopt);

    // Raises CorvalaError as Corvala::fromJson does; an error inside
    // "snapshot" fails the whole template.
    static TemplatePtr fromJson(const JsonTree::Value &object);
    static TemplatePtr fromJson(const QByteArray &json);
    QByteArray toJson() const;
    void writeJson(JsonWriter &out) const;

    // By content: the snapshots compared as maps.
    friend bool operator==(const UserTemplate &a, const UserTemplate &b) {
        return a.id == b.id && a.name == b.name && a.description == b.description && a.updatedAt == b.updatedAt
               && *a.snapshot == *b.snapshot;
    }
};

// The local store of user templates: `<data>/templates/<id>.json`, listed by
// name without regard to case.
class UserTemplatesRepo : public RecordRepo<UserTemplate> {
    Q_OBJECT

public:
    explicit UserTemplatesRepo(QString baseDir = {}, QObject *parent = nullptr);

    // The list order: lower-cased names compared by UTF-16 code units, so "å",
    // "ä" and "ö" come after "z" (in the order ä, å, ö).
    static bool nameLess(const QString &a, const QString &b);

signals:
    void changes(const TemplateList &templates);

protected:
    void sortRecords(List &records) const override;
    void emitChanges(const List &snapshot) override { emit changes(snapshot); }
};

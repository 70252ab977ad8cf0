// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "backend/realtime.h"
#include "services/record_repo.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <any>
#include <memory>
#include <optional>

// What names a synced table and how the status speaks of it, whatever its
// records are.
struct SyncTableInfo {
    QString name;          // the backend table
    QString columns;       // what a pull reads of each row
    QString channelPrefix; // the realtime channel's name, up to the user id
    QString titleColumn;   // the row's column a person knows the record by
    // "Kunde inte synka 2 kartor": the count and its noun.
    QString (*countText)(qsizetype n);
    // "Kartan ”titel” på servern kunde inte läsas: …"
    QString (*unreadableText)(const QString &title, const QString &reason);
    // Whether a changed row from the feed is read into a record before its
    // time is compared with the local copy's (an unreadable row is then
    // reported even when it is not newer), or only once it is to be saved.
    bool readChangeFirst = false;
};

// How a table's rows become records of its local repository and back.
template <typename Record>
struct SyncRecords {
    RecordRepo<Record> &repo;
    std::shared_ptr<Record> (*fromRow)(const QJsonObject &row);
    QJsonObject (*toRow)(const Record &record, const QString &userId);
    QString (*titleOf)(const Record &record);
};

// One backend table and the local repository it mirrors: everything the sync
// service needs to pull it, upload to it, delete from it and follow its
// changes, so that one code path serves every table. The service sees rows,
// ids and times; the record type stays inside (SyncTable). The public fields
// after `info` are the service's own bookkeeping for the table.
class SyncedTable {
public:
    struct Held {
        QString id;
        DateTime updatedAt;
        QString title;
    };

    explicit SyncedTable(SyncTableInfo info) : info(std::move(info)) {}
    virtual ~SyncedTable() = default;
    SyncedTable(const SyncedTable &) = delete;
    SyncedTable &operator=(const SyncedTable &) = delete;

    // Started after each save or removal made here that is not silent; none
    // takes the hooks away.
    virtual void setHooks(std::function<QCoro::Task<>(QString id)> changed) = 0;
    virtual Outbox &outbox() = 0;
    // Every record held, in the repository's order.
    virtual QList<Held> held() const = 0;
    // The change time of the held record (of repeated ids the first), if held.
    virtual std::optional<DateTime> heldTime(const QString &id) const = 0;
    // The row read into a record of the table's own type. Raises CorvalaError
    // naming what is wrong, also when its id cannot name a file.
    virtual std::any read(const QJsonObject &row) const = 0;
    // What read() gave, stored as it came (silent saves, their own times).
    virtual QCoro::Task<> saveMany(QList<std::any> records) = 0;
    virtual QCoro::Task<> save(std::any record) = 0;
    virtual QCoro::Task<> remove(QString id) = 0;
    // The row a held record goes up as, with its change time; none when it is
    // no longer held.
    virtual std::optional<std::pair<QJsonObject, DateTime>> upload(const QString &id,
                                                                   const QString &userId) const = 0;

    const SyncTableInfo info;

    // Records whose last upload or removal failed: when (a running count) and why.
    QHash<QString, std::pair<quint64, QString>> failed;
    // Records being sent now, and those changed again meanwhile.
    QSet<QString> sending;
    QSet<QString> sendAgain;
    // Rows already reported as unreadable, with their `updated_at`: each is told once.
    QHash<QString, QString> unreadable;
    // The realtime channel while one is open.
    QPointer<RealtimeChannel> channel;
};

template <typename Record>
class SyncTable final : public SyncedTable {
public:
    using Ptr = std::shared_ptr<Record>;

    SyncTable(SyncTableInfo info, SyncRecords<Record> records)
        : SyncedTable(std::move(info)), m_records(records) {}

    void setHooks(std::function<QCoro::Task<>(QString id)> changed) override {
        if (!changed) {
            m_records.repo.onSaved = nullptr;
            m_records.repo.onDeleted = nullptr;
            return;
        }
        m_records.repo.onSaved = [changed](Ptr record) { return changed(record->id); };
        m_records.repo.onDeleted = changed;
    }

    Outbox &outbox() override { return m_records.repo.outbox(); }

    QList<Held> held() const override {
        QList<Held> out;
        const auto all = m_records.repo.all();
        out.reserve(all.size());
        for (const Ptr &r : all)
            out.append({r->id, r->updatedAt, m_records.titleOf(*r)});
        return out;
    }

    std::optional<DateTime> heldTime(const QString &id) const override {
        const Ptr r = m_records.repo.byId(id);
        return r ? std::optional<DateTime>(r->updatedAt) : std::nullopt;
    }

    std::any read(const QJsonObject &row) const override {
        Ptr record = m_records.fromRow(row);
        m_records.repo.fileFor(record->id); // an id that cannot name a file is refused here
        return record;
    }

    QCoro::Task<> saveMany(QList<std::any> records) override {
        QList<Ptr> typed;
        typed.reserve(records.size());
        for (const std::any &r : records)
            typed.append(std::any_cast<Ptr>(r));
        // Made before it is awaited: g++ 12 mishandles temporaries inside a
        // co_await expression.
        auto saving = m_records.repo.saveMany(std::move(typed));
        co_await saving;
    }

    QCoro::Task<> save(std::any record) override {
        auto saving = m_records.repo.save(std::any_cast<Ptr>(record), SaveOptions{.silent = true});
        co_await saving;
    }

    QCoro::Task<> remove(QString id) override {
        auto removing = m_records.repo.remove(std::move(id), SaveOptions{.silent = true});
        co_await removing;
    }

    std::optional<std::pair<QJsonObject, DateTime>> upload(const QString &id, const QString &userId) const override {
        const Ptr record = m_records.repo.byId(id);
        if (!record)
            return std::nullopt;
        return std::pair{m_records.toRow(*record, userId), record->updatedAt};
    }

private:
    SyncRecords<Record> m_records;
};

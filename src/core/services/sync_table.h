// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "backend/realtime.h"
#include "services/record_repo.h"
#include "util/corvala_error.h"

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

// Both sides' changes of one record, made on the same base, joined.
template <typename Record>
struct Merged {
    std::shared_ptr<Record> record;
    bool equalsRemote = false; // nothing to send
    bool conflicted = false;   // both changed one thing: the user is told
    // This device's name for it, when the server's took its place.
    std::optional<QString> localTitle;
};

// How a table's rows become records of its local repository and back, and
// how two edits of one record are joined.
template <typename Record>
struct SyncRecords {
    RecordRepo<Record> &repo;
    std::shared_ptr<Record> (*fromRow)(const QJsonObject &row);
    QJsonObject (*toRow)(const Record &record, const QString &userId);
    QString (*titleOf)(const Record &record);
    // base: none when both sides are new.
    Merged<Record> (*merge)(const Record *base, const Record &local, const Record &remote);
    // Told after a copy from the server took the place of the held record
    // (before: as it was then), so that whoever edits that record's object
    // can take the change into it.
    void (*replaced)(RecordRepo<Record> &repo, const Record &before, const std::shared_ptr<Record> &after) = nullptr;
};

// What the sync service sees of a merge.
struct MergeOutcome {
    std::any record;
    bool equalsRemote = false;
    bool equalsLocal = false; // the server's copy brought nothing new
    bool conflicted = false;
    QString title;
    std::optional<QString> localTitle;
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
    virtual bool holds(const QString &id) const = 0;
    // Whether what read() gave holds what the held record does, its change
    // time aside.
    virtual bool sameAsHeld(const std::any &record) const = 0;
    virtual SyncBase &base() = 0;
    // The row read into a record of the table's own type. Raises CorvalaError
    // naming what is wrong, also when its id cannot name a file.
    virtual std::any read(const QJsonObject &row) const = 0;
    // The held record joined with the server's (what read() gave), on the
    // base row (none: merged as new on both sides). None when nothing is held.
    virtual std::optional<MergeOutcome> merge(const std::optional<QJsonObject> &baseRow,
                                              const std::any &remote) const = 0;
    // What read() or merge() gave, stored as it came (silent saves, their own
    // times); whoever holds the record it replaces is told. saveMany answers
    // why each was not stored, null for those stored.
    virtual QCoro::Task<QStringList> saveMany(QList<std::any> records) = 0;
    virtual QCoro::Task<> save(std::any record) = 0;
    virtual QCoro::Task<> remove(QString id) = 0;
    // The row a held record goes up as; none when it is no longer held.
    virtual std::optional<QJsonObject> upload(const QString &id, const QString &userId) const = 0;

    const SyncTableInfo info;

    // Records whose last upload or removal failed: when (a running count) and why.
    QHash<QString, std::pair<quint64, QString>> failed;
    // Records being sent now, and those changed again meanwhile.
    QSet<QString> sending;
    QSet<QString> sendAgain;
    // Rows already reported as unreadable, with their `updated_at`: each is told once.
    QHash<QString, QString> unreadable;
    // Changes from the feed, taken one at a time in the order they came.
    QList<RowChange> feed;
    bool feeding = false;
    // The realtime channel while one is open.
    QPointer<RealtimeChannel> channel;
};

template <typename Record>
class SyncTable final : public SyncedTable {
public:
    using Ptr = std::shared_ptr<Record>;

    SyncTable(SyncTableInfo info, SyncRecords<Record> records)
        : SyncedTable(std::move(info)), m_records(records) {}
    ~SyncTable() override { *m_alive = false; }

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
            out.append({r->id, m_records.titleOf(*r)});
        return out;
    }

    bool holds(const QString &id) const override { return bool(m_records.repo.byId(id)); }
    bool sameAsHeld(const std::any &record) const override {
        const Ptr theirs = std::any_cast<Ptr>(record);
        const Ptr mine = m_records.repo.byId(theirs->id);
        if (!mine)
            return false;
        Record same = *theirs;
        same.updatedAt = mine->updatedAt;
        return same == *mine;
    }
    SyncBase &base() override { return m_records.repo.syncBase(); }

    std::any read(const QJsonObject &row) const override {
        Ptr record = m_records.fromRow(row);
        m_records.repo.fileFor(record->id); // an id that cannot name a file is refused here
        return record;
    }

    std::optional<MergeOutcome> merge(const std::optional<QJsonObject> &baseRow,
                                      const std::any &remote) const override {
        const Ptr theirs = std::any_cast<Ptr>(remote);
        const Ptr mine = m_records.repo.byId(theirs->id);
        if (!mine)
            return std::nullopt;
        Ptr base;
        if (baseRow) {
            try {
                base = m_records.fromRow(*baseRow);
            } catch (const CorvalaError &) {
                base = nullptr; // merged as new on both sides, which keeps everything
            }
        }
        Merged<Record> m = m_records.merge(base.get(), *mine, *theirs);
        // The change time is not a change.
        Record same = *m.record;
        same.updatedAt = mine->updatedAt;
        MergeOutcome out{.record = m.record,
                         .equalsRemote = m.equalsRemote,
                         .equalsLocal = same == *mine,
                         .conflicted = m.conflicted,
                         .title = m_records.titleOf(*m.record),
                         .localTitle = m.localTitle};
        return out;
    }

    QCoro::Task<QStringList> saveMany(QList<std::any> records) override {
        QList<Ptr> typed;
        typed.reserve(records.size());
        QList<std::pair<Record, Ptr>> replacing;
        for (const std::any &r : records) {
            const Ptr record = std::any_cast<Ptr>(r);
            typed.append(record);
            if (m_records.replaced)
                if (const Ptr held = m_records.repo.byId(record->id); held && held != record)
                    replacing.append({*held, record});
        }
        // Made before it is awaited: g++ 12 mishandles temporaries inside a
        // co_await expression.
        const std::shared_ptr<bool> alive = m_alive;
        auto saving = m_records.repo.saveMany(std::move(typed));
        const QStringList errors = co_await saving;
        // The sync may have closed while the files were written.
        if (*alive)
            tell(replacing);
        co_return errors;
    }

    QCoro::Task<> save(std::any record) override {
        const Ptr typed = std::any_cast<Ptr>(record);
        QList<std::pair<Record, Ptr>> replacing;
        if (m_records.replaced)
            if (const Ptr held = m_records.repo.byId(typed->id); held && held != typed)
                replacing.append({*held, typed});
        const std::shared_ptr<bool> alive = m_alive;
        auto saving = m_records.repo.save(typed, SaveOptions{.silent = true});
        co_await saving;
        if (*alive)
            tell(replacing);
    }

    QCoro::Task<> remove(QString id) override {
        auto removing = m_records.repo.remove(std::move(id), SaveOptions{.silent = true});
        co_await removing;
    }

    std::optional<QJsonObject> upload(const QString &id, const QString &userId) const override {
        const Ptr record = m_records.repo.byId(id);
        if (!record)
            return std::nullopt;
        return m_records.toRow(*record, userId);
    }

private:
    void tell(const QList<std::pair<Record, Ptr>> &replacing) {
        for (const auto &[before, after] : replacing)
            if (m_records.repo.byId(after->id) == after)
                m_records.replaced(m_records.repo, before, after);
    }

    SyncRecords<Record> m_records;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

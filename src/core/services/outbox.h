// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "util/date_time.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class FileQueue;

// What this device changed in one table and the server has not yet accepted:
// a save or a removal per record id. Kept on disk, one small file per record,
// so that an edit made offline, refused or cut off by a crash is still sent
// after a restart. What goes up is decided by this list alone, never by
// comparing change times written on different devices.
class Outbox {
public:
    enum class Op { Save, Remove };
    struct Entry {
        Op op = Op::Save;
        // The change time of the copy the change was made on, as the server
        // had it: when the server's row still has this time, nobody else
        // changed the record meanwhile. None for a record new here.
        std::optional<DateTime> base;
        // Counts the changes of this record, so that the answer to an older
        // upload does not clear a newer change.
        quint64 change = 0;
    };

    // Reads the entries kept in dir, creating it (private) when needed.
    void open(QString dir, FileQueue *files);

    std::optional<Entry> entry(const QString &id) const;
    bool contains(const QString &id) const { return m_entries.contains(id); }
    QStringList ids() const { return m_entries.keys(); }
    qsizetype size() const { return m_entries.size(); }

    // A change made here. base: the change time of the copy before it; an
    // entry already waiting keeps its own base, since the server has not
    // seen anything newer from here.
    void record(const QString &id, Op op, std::optional<DateTime> base);
    // Records a save of each record that has no entry yet, in one write.
    void recordMany(const QStringList &ids);
    // The server took the change numbered `change`; its row now has rowTime
    // (none once removed). A later change stays, now made on that row.
    void accepted(const QString &id, quint64 change, std::optional<DateTime> rowTime);
    // Forgets the change: the server's copy was taken instead.
    void drop(const QString &id);

private:
    QString pathFor(const QString &id) const;
    QByteArray encode(const Entry &e) const;
    void persist(const QString &id);

    QString m_dir;
    FileQueue *m_files = nullptr;
    QHash<QString, Entry> m_entries;
    quint64 m_changes = 0;
};

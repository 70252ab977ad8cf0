// SPDX-License-Identifier: Apache-2.0

#pragma once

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
        // The server's version of the copy the change was made on; none for
        // a record new here (or kept by an older version of the program).
        std::optional<qint64> baseRev;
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

    // A change made here, on the server's version baseRev. An entry already
    // waiting keeps its own base: the server has seen nothing newer from here.
    void record(const QString &id, Op op, std::optional<qint64> baseRev);
    // Records a save of each record that has no entry yet, in one write.
    void recordMany(const QStringList &ids);
    // The server took the change numbered `change` as version rev (none once
    // removed). A later change stays, now made on that version.
    void accepted(const QString &id, quint64 change, std::optional<qint64> rev);
    // The change now stands on version rev: the server's copy was merged in.
    void rebase(const QString &id, std::optional<qint64> rev);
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

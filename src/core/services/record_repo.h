// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/file_queue.h"
#include "services/outbox.h"
#include "services/sync_base.h"
#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/json_tree.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

struct SaveOptions {
    // Keeps the record's own change time and tells no hook: what arrives from
    // the backend is stored this way so that it is not sent back.
    bool silent = false;
};

// The store shared by the map and template repositories: one JSON file per
// record in one directory, and the in-memory list of every record, kept in the
// order the subclass defines. Records are shared by pointer with their users.
//
// Record must offer: `static std::shared_ptr<Record> fromJson(const JsonTree::Value &)`,
// `QByteArray toJson() const`, and the fields `id` and `updatedAt`.
template <typename Record>
class RecordRepo : public QObject {
public:
    using Ptr = std::shared_ptr<Record>;
    using List = QList<Ptr>;

    // Started, never awaited, after each save or delete that is not silent.
    std::function<QCoro::Task<>(Ptr)> onSaved;
    std::function<QCoro::Task<>(QString)> onDeleted;

    // Creates the directory when needed and reads every file in it. Raises
    // CorvalaError when the directory cannot be found, made or listed.
    QCoro::Task<> init() {
        QString base = m_baseDir;
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (base.isEmpty())
            throw CorvalaError(QCoreApplication::translate(
                "RecordRepo", "Hittar ingen plats att spara data på för den här användaren."));
        const QString dir = QDir(base).filePath(m_subdir);
        if (!makePrivateDir(base) || !makePrivateDir(dir))
            throw CorvalaError(QCoreApplication::translate("RecordRepo", "Kunde inte skapa mappen %1.")
                                   .arg(QDir::toNativeSeparators(dir)));
        if (!QDir(dir).isReadable())
            throw CorvalaError(QCoreApplication::translate("RecordRepo", "Kan inte läsa mappen %1.")
                                   .arg(QDir::toNativeSeparators(dir)));
        m_dir = dir;
        m_outbox.open(QDir(base).filePath(QStringLiteral("outbox/") + m_subdir), &m_files);
        m_base.open(QDir(base).filePath(QStringLiteral("sync-base/") + m_subdir), &m_files);
        _loadAll();
        co_return;
    }

    List all() const { return m_records; }
    // Counts the changes of the list (and of the records saved into it), so
    // that what is derived from it can be kept until it changes.
    quint64 revision() const { return m_revision; }

    Ptr byId(const QString &id) const {
        for (const Ptr &r : m_records)
            if (r->id == id)
                return r;
        return nullptr;
    }

    // Raises CorvalaError, with nothing written or queued, when the record
    // cannot be written or would be too large to be read in again.
    QCoro::Task<> save(Ptr record, SaveOptions options = {}) {
        const QString path = fileFor(record->id);
        QByteArray json;
        if (!options.silent) {
            const DateTime before = record->updatedAt;
            record->updatedAt = DateTime::nowLocal();
            try {
                json = checkedJson(*record);
            } catch (...) {
                record->updatedAt = before;
                throw;
            }
            // Queued before the record's own write, so that no crash can
            // leave a change on disk that the outbox does not know of.
            m_outbox.record(record->id, Outbox::Op::Save, m_base.anyRev(record->id));
        } else {
            json = checkedJson(*record);
        }
        const std::shared_ptr<bool> alive = m_alive;
        co_await m_files.write(path, std::move(json));
        // The file is written; a repository closed meanwhile has no list to update.
        if (!*alive)
            co_return;

        auto held = std::find_if(m_records.begin(), m_records.end(), [&](const Ptr &r) { return r->id == record->id; });
        if (held != m_records.end())
            *held = record;
        else
            m_records.append(record);
        sortRecords();
        ++m_revision;
        publish();

        if (!options.silent && onSaved)
            startHook(onSaved, record);
    }

    // Many records from elsewhere at once, as silent saves: one write to the
    // disk for all and one published list. The answer holds, in order, why
    // each record was not written (too large to be read again, or the write
    // failed), null for those written; those not written stay out of the list.
    QCoro::Task<QStringList> saveMany(List records) {
        if (records.isEmpty())
            co_return QStringList();
        QList<QPair<QString, QByteArray>> files;
        QList<qsizetype> fileOf(records.size(), -1);
        QStringList errors(records.size());
        files.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            try {
                files.append({fileFor(records[i]->id), checkedJson(*records[i])});
                fileOf[i] = files.size() - 1;
            } catch (const CorvalaError &e) {
                errors[i] = e.message();
            }
        }
        const std::shared_ptr<bool> alive = m_alive;
        auto writing = m_files.writeMany(std::move(files));
        const QStringList written = co_await writing;
        if (!*alive)
            co_return errors;
        QHash<QString, qsizetype> rows;
        // Backwards, so that of repeated ids the first is replaced, as save() does.
        for (qsizetype i = m_records.size() - 1; i >= 0; --i)
            rows.insert(m_records[i]->id, i);
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (fileOf[i] >= 0 && !written.value(fileOf[i]).isNull())
                errors[i] = written[fileOf[i]];
            if (!errors[i].isNull())
                continue;
            const auto row = rows.constFind(records[i]->id);
            if (row != rows.cend()) {
                m_records[*row] = records[i];
            } else {
                rows.insert(records[i]->id, m_records.size());
                m_records.append(records[i]);
            }
        }
        sortRecords();
        ++m_revision;
        publish();
        co_return errors;
    }

    QCoro::Task<> remove(QString id, SaveOptions options = {}) {
        const QString path = fileFor(id);
        if (!options.silent)
            m_outbox.record(id, Outbox::Op::Remove, m_base.anyRev(id));
        const std::shared_ptr<bool> alive = m_alive;
        co_await m_files.remove(path);
        if (!*alive)
            co_return;

        m_records.removeIf([&](const Ptr &r) { return r->id == id; });
        ++m_revision;
        publish();

        if (!options.silent && onDeleted)
            startHook(onDeleted, id);
    }

    // The record's file. Only an id that is a plain file name is accepted, so
    // that no id, whatever its source, reaches outside the directory or
    // cannot be written.
    QString fileFor(const QString &id) const {
        if (m_dir.isEmpty())
            throw CorvalaError(QCoreApplication::translate("RecordRepo", "Lagringen är inte startad."));
        // A name longer than a file system allows would fail only when written.
        constexpr qsizetype maxNameBytes = 255 - 5; // less ".json"
        if (id.isEmpty() || id == u"." || id == u".." || id.contains(u'/') || id.contains(u'\\')
            || id.contains(QChar(0)) || id.toUtf8().size() > maxNameBytes)
            throw CorvalaError(QCoreApplication::translate("RecordRepo", "Ogiltigt id: \"%1\".").arg(id));
        return m_dir + u'/' + id + QStringLiteral(".json");
    }

    // The directory in use; empty before init.
    QString directory() const { return m_dir; }

    // What was changed here and not yet accepted by the server.
    Outbox &outbox() { return m_outbox; }
    const Outbox &outbox() const { return m_outbox; }
    // The server's copy of each record that changes are made on.
    SyncBase &syncBase() { return m_base; }
    const SyncBase &syncBase() const { return m_base; }

    // Blocks until every file operation already asked for has reached the disk.
    void waitForFiles() { m_files.waitForIdle(); }

    ~RecordRepo() override { *m_alive = false; }

protected:
    // subdir: the directory inside the application data directory. baseDir:
    // that data directory; empty means the platform's per-user location.
    RecordRepo(QString subdir, QString baseDir, QObject *parent)
        : QObject(parent), m_subdir(std::move(subdir)), m_baseDir(std::move(baseDir)) {}

    // Sorts in place into the order the list is kept in.
    virtual void sortRecords(List &records) const = 0;
    // Called from the event loop with a snapshot, never inside an operation.
    virtual void emitChanges(const List &snapshot) = 0;

private:
    void sortRecords() { sortRecords(m_records); }

    // Made when missing; tightened to the owner alone when it is the user's
    // own folder, whatever an older version or a copy left.
    static bool makePrivateDir(const QString &dir) {
        if (!QDir().mkpath(dir))
            return false;
        tightenIfOwn(dir, true);
        return true;
    }

    void _loadAll() {
        m_records.clear();
        const QDir dir(m_dir);
        // The whole listing first; then each file on its own. A file that
        // cannot be read or understood is skipped and left as it is, and so
        // is anything that is not a regular file of a sane size (a pipe
        // would stall start-up, a link to a device would never end).
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString &name : names) {
            // What a write cut off by a crash left beside its file, which is whole.
            const QString path = dir.filePath(name);
            if (name.startsWith(u".corvala-") && name.endsWith(u".part")) {
                qCDebug(lcFiles) << "removed" << path << "left by an interrupted write";
                QFile::remove(path);
                continue;
            }
            if (!name.endsWith(u".json", Qt::CaseSensitive)) {
                qCDebug(lcFiles) << "ignored" << path << "(not a .json file)";
                continue;
            }
            const auto text = readDataFile(path);
            if (!text) {
                qCWarning(lcFiles) << "skipped" << path << "-" << unreadableReason(path);
                continue;
            }
            tightenIfOwn(path, false);
            QString error;
            const auto tree = JsonTree::parse(withoutByteOrderMark(*text), &error);
            if (!tree) {
                qCWarning(lcFiles) << "skipped" << path << "- not valid JSON:" << error;
                continue;
            }
            if (!tree->root().isObject()) {
                qCWarning(lcFiles) << "skipped" << path << "- not a JSON object";
                continue;
            }
            try {
                m_records.append(Record::fromJson(tree->root()));
            } catch (const CorvalaError &e) {
                qCWarning(lcFiles) << "skipped" << path << "-" << e.message();
            }
        }
        sortRecords();
        ++m_revision;
        publish();
    }

    // A file larger than the loader reads would be skipped at the next start
    // (and, signed in, replaced by the server's older copy).
    static QByteArray checkedJson(const Record &record) {
        QByteArray json = record.toJson();
        if (json.size() > kMaxDataFileBytes) {
            constexpr qint64 mib = 1024 * 1024;
            throw CorvalaError(
                QCoreApplication::translate("RecordRepo", "Kartan kan inte sparas: den skulle bli %1 MB, och högst %2 MB "
                                                          "kan läsas in igen. Det som sparades senast finns kvar.")
                    .arg((json.size() + mib - 1) / mib)
                    .arg(kMaxDataFileBytes / mib));
        }
        return json;
    }

    // Why readDataFile() gave nothing, as far as a second look can tell.
    static QString unreadableReason(const QString &path) {
        const QFileInfo info(path);
        if (!info.exists())
            return info.isSymLink() ? QStringLiteral("a link that leads nowhere") : QStringLiteral("gone");
        if (!info.isFile())
            return QStringLiteral("not a regular file");
        if (info.size() > kMaxDataFileBytes)
            return QStringLiteral("larger than %1 bytes").arg(kMaxDataFileBytes);
        return QStringLiteral("cannot be read");
    }

    void publish() {
        QMetaObject::invokeMethod(
            this, [this, snapshot = all()] { emitChanges(snapshot); }, Qt::QueuedConnection);
    }

    // What the hook does later, or how it fails, is none of the caller's
    // business, nor is a hook that throws instead of returning its task.
    template <typename Hook, typename Arg>
    static void startHook(const Hook &hook, Arg arg) {
        try {
            startDetached(hook(std::move(arg)));
        } catch (const std::exception &e) {
            qCWarning(lcSync) << "a repository hook failed to start:" << e.what();
        } catch (...) {
            qCWarning(lcSync) << "a repository hook failed to start";
        }
    }

    Outbox m_outbox;
    SyncBase m_base;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_subdir;
    QString m_baseDir;
    QString m_dir;
    List m_records;
    quint64 m_revision = 0;
    FileQueue m_files;
};

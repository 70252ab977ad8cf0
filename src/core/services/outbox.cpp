// SPDX-License-Identifier: Apache-2.0

#include "outbox.h"

#include "services/file_queue.h"
#include "util/data_file.h"
#include "util/failure.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// "base" (a change time) was written by versions that compared clocks; such
// an entry counts as made on no known version.
const QLatin1String kOp("op"), kBaseRev("baseRev"), kSave("save"), kRemove("remove");

// Every record id that reaches here passed the repository's plain-name check;
// anything else read from the folder is ignored.
bool plainName(const QString &id) {
    // A name ending in .part is taken for a half-written file, so open() passes over it and
    // persist() never creates one. The names . and .. would point at folders, and a slash would
    // lead out of m_dir.
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') && !id.contains(u'\\')
           && !id.endsWith(QLatin1String(".part"));
}

// A failed write leaves the entry in memory for this run; the next change of
// the record writes it again.
QCoro::Task<> quietly(QCoro::Task<> task) {
    // Awaiting inside the try makes this the last stop for a failure: the callers start the task
    // detached, so nobody else would catch it.
    try {
        co_await task;
    } catch (...) {
        qCWarning(lcFiles) << "an outbox entry was not written:" << describeFailure(std::current_exception());
    }
}
} // namespace

// The file name is the record id. m_changes is not reset with the entries, so a number handed out
// before a second open() is not used again.
void Outbox::open(QString dir, FileQueue *files) {
    m_dir = std::move(dir);
    m_files = files;
    m_entries.clear();
    const QStringList names = openStateFolder(m_dir);
    for (const QString &name : names) {
        const QString path = QDir(m_dir).filePath(name);
        if (!plainName(name)) {
            qCDebug(lcFiles) << "ignored" << path << "(not an outbox entry's name)";
            continue;
        }
        const auto text = readDataFile(path, 64 * 1024);
        if (!text) {
            qCWarning(lcFiles) << "skipped" << path << "- not a small regular file that can be read";
            continue;
        }
        // Text that is not JSON gives an empty object here, so it ends in the "no op" branch below
        // and is skipped.
        const QJsonObject o = QJsonDocument::fromJson(*text).object();
        Entry e;
        const QString op = o.value(kOp).toString();
        if (op == kRemove) {
            e.op = Op::Remove;
        } else if (op != kSave) {
            qCWarning(lcFiles) << "skipped" << path << "- no \"op\" of \"save\" or \"remove\"";
            continue;
        }
        if (o.value(kBaseRev).isDouble())
            e.baseRev = qint64(o.value(kBaseRev).toDouble());
        // Change numbers are not kept on disk; each loaded entry gets a fresh one, valid for this
        // run.
        e.change = ++m_changes;
        m_entries.insert(name, e);
    }
}

std::optional<Outbox::Entry> Outbox::entry(const QString &id) const {
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

QString Outbox::pathFor(const QString &id) const { return m_dir + u'/' + id; }

// A save made on version 7 becomes {"baseRev":7,"op":"save"}; without a known version the baseRev
// key is left out, which open() reads back as none.
QByteArray Outbox::encode(const Entry &e) const {
    QJsonObject o{{kOp, e.op == Op::Save ? kSave : kRemove}};
    if (e.baseRev)
        o.insert(kBaseRev, double(*e.baseRev));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Brings the file in line with m_entries, so call it after the map has changed: no entry means the
// file is removed. The content is encoded now, and the queue keeps the order, so the last state
// asked for is the one that stays.
void Outbox::persist(const QString &id) {
    if (!m_files || !plainName(id))
        return;
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        startDetached(quietly(m_files->remove(pathFor(id))));
    else
        startDetached(quietly(m_files->write(pathFor(id), encode(*it))));
}

// A save on version 7 followed by a removal leaves one entry: Remove, still on base 7, with a new
// change number.
void Outbox::record(const QString &id, Op op, std::optional<qint64> baseRev) {
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        it = m_entries.insert(id, Entry{.op = op, .baseRev = baseRev});
    it->op = op;
    it->change = ++m_changes;
    persist(id);
}

void Outbox::recordMany(const QStringList &ids) {
    QList<QPair<QString, QByteArray>> files;
    for (const QString &id : ids) {
        // Skipping keeps a waiting removal from turning into a save, and also takes care of an id
        // listed twice.
        if (m_entries.contains(id))
            continue;
        const Entry e{.op = Op::Save, .baseRev = std::nullopt, .change = ++m_changes};
        m_entries.insert(id, e);
        if (plainName(id))
            files.append({pathFor(id), encode(e)});
    }
    if (!m_files || files.isEmpty())
        return;
    // Adapts the list of answers to the plain task that quietly() takes. The lambda captures
    // nothing and owns its task as a parameter, so the coroutine may outlive this function.
    auto ignore = [](QCoro::Task<QStringList> t) -> QCoro::Task<> { co_await t; };
    startDetached(quietly(ignore(m_files->writeMany(std::move(files)))));
}

void Outbox::accepted(const QString &id, quint64 change, std::optional<qint64> rev) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // If change 4 was sent and the user saved again as change 5, the answer to 4 keeps the entry
    // and only moves its base to rev. Had 4 still been the latest, the entry and its file would
    // go.
    if (it->change == change) {
        m_entries.erase(it);
    } else {
        it->baseRev = rev;
    }
    persist(id);
}

// The change number stays as it is, so the answer to an upload of this same change can still clear
// it.
void Outbox::rebase(const QString &id, std::optional<qint64> rev) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || it->baseRev == rev)
        return;
    it->baseRev = rev;
    persist(id);
}

void Outbox::drop(const QString &id) {
    // With the entry gone, persist() removes the file; an unknown id touches no disk.
    if (m_entries.remove(id))
        persist(id);
}

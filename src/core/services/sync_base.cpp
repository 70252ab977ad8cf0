// SPDX-License-Identifier: Apache-2.0

#include "sync_base.h"

#include "services/file_queue.h"
#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const QLatin1String kRev("rev"), kUser("user");

// The first line says whose and which version; the row follows, so that a
// start reads a few bytes of each file, not every map.
constexpr qint64 kHeadBytes = 512;

// Gives nothing unless the line is a whole JSON object with a numeric rev and a text user. Both
// open() and copy() rely on this, so that the values can be read without further checks.
std::optional<QJsonObject> head(const QByteArray &line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(kRev).isDouble() || !o.value(kUser).isString())
        return std::nullopt;
    return o;
}

// The .corvala- prefix is refused because open() deletes such names when they end in .part; a
// record stored under one could vanish at the next start.
bool plainName(const QString &id) {
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') && !id.contains(u'\\')
           && !id.startsWith(u".corvala-");
}

} // namespace

// Fills m_known with version and user alone. The row is neither read nor checked here; copy() does
// that when it is asked for.
void SyncBase::open(QString dir, FileQueue *files) {
    m_dir = std::move(dir);
    m_files = files;
    m_known.clear();
    const QStringList names = openStateFolder(m_dir);
    for (const QString &name : names) {
        const QString path = QDir(m_dir).filePath(name);
        if (name.startsWith(u".corvala-") && name.endsWith(u".part")) {
            QFile::remove(path); // a write cut off; the file it was for is whole
            continue;
        }
        if (!plainName(name))
            continue;
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            qCWarning(lcFiles) << "skipped" << path << "- not a regular file that can be read";
            continue;
        }
        // A first line longer than kHeadBytes comes back cut off, fails to parse and the file is
        // skipped.
        const auto h = head(f.readLine(kHeadBytes));
        if (!h) {
            qCWarning(lcFiles) << "skipped" << path << "- not a base copy";
            continue;
        }
        m_known.insert(name, {qint64(h->value(kRev).toDouble()), h->value(kUser).toString()});
    }
}

QString SyncBase::pathFor(const QString &id) const { return m_dir + u'/' + id; }

// A copy stored for another user counts as none, so one account's version is not used for another.
std::optional<qint64> SyncBase::rev(const QString &id, const QString &userId) const {
    const auto it = m_known.constFind(id);
    if (it == m_known.cend() || it->user != userId)
        return std::nullopt;
    return it->rev;
}

// Whoever the copy belongs to: RecordRepo asks this when it records a change, where it has no user
// id at hand.
std::optional<qint64> SyncBase::anyRev(const QString &id) const {
    const auto it = m_known.constFind(id);
    return it == m_known.cend() ? std::nullopt : std::optional<qint64>(it->rev);
}

std::optional<SyncBase::Copy> SyncBase::copy(const QString &id, const QString &userId) const {
    const std::optional<qint64> known = rev(id, userId);
    if (!known)
        return std::nullopt;
    const auto text = readDataFile(pathFor(id));
    if (!text)
        return std::nullopt;
    const qsizetype eol = text->indexOf('\n');
    const auto h = head(text->left(eol));
    // The file is checked again because it can be ahead of m_known: store() may have put version 8
    // on disk while 7 is still the known one. Then there is no answer, rather than row 8 labelled
    // as version 7. A file without a line break has no row and is refused too.
    if (eol < 0 || !h || qint64(h->value(kRev).toDouble()) != *known || h->value(kUser).toString() != userId)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->mid(eol + 1));
    if (!doc.isObject())
        return std::nullopt;
    return Copy{*known, doc.object()};
}

// The arguments are taken by value, so they live in the coroutine while the write is waited for.
QCoro::Task<> SyncBase::store(QString id, QString userId, qint64 rev, QJsonObject row) {
    if (!m_files || !plainName(id))
        co_return;
    QByteArray content = encode(userId, rev, row);
    // Known only once on disk: a version whose row is missing would be
    // written on without its copy to merge with.
    const std::shared_ptr<bool> alive = m_alive;
    auto writing = m_files->write(pathFor(id), std::move(content));
    // A failed write throws here, before m_known is touched, so the previously known version
    // stands.
    co_await writing;
    if (*alive)
        m_known.insert(id, {rev, userId});
}

// Version 7 of user u1 gives the line {"rev":7,"user":"u1"} and then the row. Compact JSON holds
// no raw line break, so the first one in the file is the separator copy() looks for.
QByteArray SyncBase::encode(const QString &userId, qint64 rev, const QJsonObject &row) {
    QByteArray content = QJsonDocument(QJsonObject{{kRev, double(rev)}, {kUser, userId}}).toJson(QJsonDocument::Compact);
    content += '\n';
    content += QJsonDocument(row).toJson(QJsonDocument::Compact);
    return content;
}

QCoro::Task<> SyncBase::storeMany(QString userId, QList<std::pair<QString, QJsonObject>> rows) {
    if (!m_files || rows.isEmpty())
        co_return;
    QList<QPair<QString, QByteArray>> files;
    // Grows in step with files, so index i means the same record in both and in the answers of
    // writeMany(). Of the ids a, x/y and c the second is left out of both lists, and c has index
    // 1.
    QList<std::pair<QString, qint64>> revs;
    for (const auto &[id, row] : rows) {
        if (!plainName(id))
            continue;
        // The version comes from the row's own rev field; a row without a number there is stored
        // as version 0.
        const qint64 rev = qint64(row.value(kRev).toDouble());
        files.append({pathFor(id), encode(userId, rev, row)});
        revs.append({id, rev});
    }
    const std::shared_ptr<bool> alive = m_alive;
    auto writing = m_files->writeMany(std::move(files));
    const QStringList errors = co_await writing;
    // The object may be gone after the wait; the local pointer keeps the flag readable, and no
    // member may be touched before this check.
    if (!*alive)
        co_return;
    QString failure;
    for (qsizetype i = 0; i < revs.size(); ++i) {
        // A null text means written. One failure does not stop the loop: the other rows are on
        // disk and must become known.
        if (!errors.value(i).isNull()) {
            if (failure.isNull())
                failure = errors[i];
            continue;
        }
        m_known.insert(revs[i].first, {revs[i].second, userId});
    }
    // Thrown last, once the written rows are recorded; the caller gets the first failure's text
    // alone.
    if (!failure.isNull())
        throw CorvalaError(failure);
}

QCoro::Task<> SyncBase::forget(QString id) {
    // An id that is not known costs no file operation.
    if (!m_files || !m_known.remove(id))
        co_return;
    // Forgotten at once: no condition may be written on it meanwhile.
    auto removing = m_files->remove(pathFor(id));
    co_await removing;
}

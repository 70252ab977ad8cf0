// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class FileQueue;

// The row of each record as the server last accepted or gave it, with the
// version the server numbered it: what both devices' edits were made on, and
// what an update is conditional on. One file per record, replaced whole and
// only after the server answered. Each belongs to the user it was synced
// for: another user's copy counts as none.
class SyncBase {
public:
    struct Copy {
        qint64 rev = 0;
        QJsonObject row;
    };

    // Reads the versions kept in dir (creating it, private); the rows stay
    // on disk until asked for.
    void open(QString dir, FileQueue *files);

    std::optional<qint64> rev(const QString &id, const QString &userId) const;
    // Whoever's it is: what the outbox notes a change was made on.
    std::optional<qint64> anyRev(const QString &id) const;
    // The row, read from its file; none when there is none for the user or it
    // cannot be read.
    std::optional<Copy> copy(const QString &id, const QString &userId) const;

    QCoro::Task<> store(QString id, QString userId, qint64 rev, QJsonObject row);
    // Many rows at once (each with its "rev"), with one flush to the disk.
    // Those not written stay unknown; the first failure is raised.
    QCoro::Task<> storeMany(QString userId, QList<std::pair<QString, QJsonObject>> rows);
    QCoro::Task<> forget(QString id);

private:
    struct Known {
        qint64 rev = 0;
        QString user;
    };
    QString pathFor(const QString &id) const;
    static QByteArray encode(const QString &userId, qint64 rev, const QJsonObject &row);

    QString m_dir;
    FileQueue *m_files = nullptr;
    QHash<QString, Known> m_known;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    SyncBase() = default;
    SyncBase(const SyncBase &) = delete;
    SyncBase &operator=(const SyncBase &) = delete;
    ~SyncBase() { *m_alive = false; }
};

// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// One running program per data folder: two would each save their own copy of
// the same maps over the other's. The first start holds a lock file in the
// folder for as long as it runs and listens on a local socket named after
// the folder; a later start hands its wish (a file to open, or just to be
// shown) to it and ends.
//
// The socket lives in the user's runtime directory when that is private
// (XDG_RUNTIME_DIR, 0700), else in the temporary one under a name that also
// holds the user id; either way only the user's own processes may connect,
// and each side checks that the other runs as the same user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // What a later start asks of the first: open `file` (an absolute path)
    // or, when it is empty, only show the window. `activationToken` is the
    // launcher's startup notification, for the first to raise its window with.
    struct Request {
        QString file;
        QString activationToken;
        friend bool operator==(const Request &, const Request &) = default;
    };

    enum class Outcome {
        First,      // this start holds the folder and serves later ones
        HandedOver, // the running one took the request: end, with success
        NoAnswer,   // one runs but did not answer in time (hung): do not open the folder
        Unguarded,  // no lock could be made (a read-only folder): run alone, unguarded
    };

    static constexpr std::chrono::milliseconds kPatience{3000};

    explicit SingleInstance(QString dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock and listens, or hands `request` to the start
    // that holds the lock, waiting up to `patience` for it to answer (it may
    // be starting at this moment too). A lock left by a process that has
    // died is taken over.
    Outcome claim(const Request &request, std::chrono::milliseconds patience = kPatience);

    QString dataDir() const { return m_dataDir; }
    QString lockFilePath() const;
    QString serverName() const { return m_serverName; }

    // The socket for a data folder: the same for every spelling of the
    // folder's path (links, "..", a trailing slash), different for another
    // folder. A full path inside `runtimeDir` when that is a directory of
    // this user's that no one else may enter; else a plain name, which the
    // toolkit puts in the temporary directory.
    static QString serverNameFor(const QString &dataDir, const QString &runtimeDir);

    // One request as one line of JSON, and back; nothing from a line that is
    // not a request of this kind.
    static QByteArray encode(const Request &request);
    static std::optional<Request> decode(const QByteArray &line);

    // The answer to a request taken.
    static constexpr char kAccepted[] = "ok\n";
    // The longest request read; anything longer is no request.
    static constexpr qsizetype kMaxRequestBytes = 64 * 1024;

signals:
    // A later start's request, once this one is First.
    void requested(const SingleInstance::Request &request);

private:
    bool listen();
    enum class HandOver { Accepted, Unanswered, NoOneThere };
    HandOver handOver(const Request &request, const QDeadlineTimer &deadline) const;
    void serve(class QLocalSocket *socket);

    QString m_dataDir;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

Q_DECLARE_METATYPE(SingleInstance::Request)

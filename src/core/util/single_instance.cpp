// SPDX-License-Identifier: Apache-2.0

#include "util/single_instance.h"

#include "util/data_file.h"
#include "util/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

constexpr QLatin1StringView kLockName("instance.lock");
constexpr QLatin1StringView kKind("corvala-instance");
constexpr int kVersion = 1;
// A start that connects and then says nothing is dropped after this long.
constexpr int kServeTimeoutMs = 5000;
// The room a socket's path has on Linux (sun_path), its terminating zero included.
constexpr qsizetype kMaxSocketPath = 107;

#ifdef Q_OS_UNIX
// Whether the process at the other end of a connected local socket runs as
// this user. Where the system cannot tell, the socket's own permissions
// (the user's alone) have to do.
bool peerIsThisUser(qintptr descriptor) {
    if (descriptor < 0)
        return false;
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(descriptor), &uid, &gid) != 0)
        return false;
    return uid == geteuid();
#endif
}

bool isPrivateDirOfThisUser(const QString &dir) {
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir() || info.isSymLink() || info.ownerId() != geteuid())
        return false;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    return (info.permissions() & others) == 0;
}

QString userTag() { return QString::number(geteuid()); }
#else
bool peerIsThisUser(qintptr) { return true; }
bool isPrivateDirOfThisUser(const QString &) { return false; }
QString userTag() { return qEnvironmentVariable("USERNAME"); }
#endif

} // namespace

SingleInstance::SingleInstance(QString dataDir, QObject *parent)
    : QObject(parent), m_dataDir(std::move(dataDir)),
      m_serverName(serverNameFor(m_dataDir, qEnvironmentVariable("XDG_RUNTIME_DIR"))) {
    // Only this user may connect; the other end is checked as well.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

SingleInstance::~SingleInstance() {
    m_server.close();
    // The lock goes with the object; what connects after that finds no one
    // and, holding the lock by then, serves itself.
}

QString SingleInstance::lockFilePath() const { return QDir(m_dataDir).filePath(kLockName); }

QString SingleInstance::serverNameFor(const QString &dataDir, const QString &runtimeDir) {
    const QFileInfo info(dataDir);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("corvala-") + QString::fromLatin1(hash);
    if (isPrivateDirOfThisUser(runtimeDir)) {
        const QString inRuntime = QDir(runtimeDir).filePath(name + QStringLiteral(".socket"));
        if (inRuntime.toLocal8Bit().size() <= kMaxSocketPath)
            return inRuntime;
    }
    // The temporary directory is everyone's: the user id keeps users' names apart.
    return QStringLiteral("corvala-%1-%2").arg(userTag(), QString::fromLatin1(hash));
}

QByteArray SingleInstance::encode(const Request &request) {
    QJsonObject object{{QStringLiteral("kind"), kKind}, {QStringLiteral("version"), kVersion}};
    if (!request.file.isEmpty())
        object.insert(QStringLiteral("open"), request.file);
    if (!request.activationToken.isEmpty())
        object.insert(QStringLiteral("activationToken"), request.activationToken);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<SingleInstance::Request> SingleInstance::decode(const QByteArray &line) {
    if (line.size() > kMaxRequestBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("kind")).toString() != kKind
        || object.value(QStringLiteral("version")).toInt(-1) != kVersion)
        return std::nullopt;
    const QJsonValue file = object.value(QStringLiteral("open"));
    const QJsonValue token = object.value(QStringLiteral("activationToken"));
    if ((!file.isUndefined() && !file.isString()) || (!token.isUndefined() && !token.isString()))
        return std::nullopt;
    Request request{file.toString(), token.toString()};
    // A file is named by a whole path: the sender's working directory means nothing here.
    if (!request.file.isEmpty() && !QDir::isAbsolutePath(request.file))
        return std::nullopt;
    return request;
}

SingleInstance::Outcome SingleInstance::claim(const Request &request, std::chrono::milliseconds patience) {
    if (!m_lock) {
        QDir().mkpath(m_dataDir);
        tightenIfOwn(m_dataDir, true);
        m_lock = std::make_unique<QLockFile>(lockFilePath());
        // Never stale by age: only the death of its process frees it.
        m_lock->setStaleLockTime(0);
    }
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (m_lock->isLocked() || m_lock->tryLock(0)) {
            if (!listen())
                qCWarning(lcFiles) << "cannot listen for later starts on" << m_serverName << "-"
                                   << m_server.errorString();
            return Outcome::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcFiles) << "cannot lock" << lockFilePath() << "- running without a guard against a second start";
            return Outcome::Unguarded;
        }
        switch (handOver(request, deadline)) {
        case HandOver::Accepted:
            return Outcome::HandedOver;
        // Sent once is enough: sent again, it might be done twice.
        case HandOver::Unanswered:
            return Outcome::NoAnswer;
        case HandOver::NoOneThere:
            break;
        }
        if (deadline.hasExpired())
            return Outcome::NoAnswer;
        // The one holding the lock may not listen yet: it is starting too.
        QThread::msleep(50);
    }
}

bool SingleInstance::listen() {
    if (m_server.isListening())
        return true;
    // Holding the lock, no running start owns a socket of this name: what
    // is there was left by one that died.
    QLocalServer::removeServer(m_serverName);
    return m_server.listen(m_serverName);
}

SingleInstance::HandOver SingleInstance::handOver(const Request &request, const QDeadlineTimer &deadline) const {
    const auto remaining = [&] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(remaining()))
        return HandOver::NoOneThere;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        qCWarning(lcFiles) << "the socket" << m_serverName << "is not this user's: not handed over";
        return HandOver::NoOneThere;
    }
    socket.write(encode(request));
    if (!socket.waitForBytesWritten(remaining()))
        return HandOver::Unanswered;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 16) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining()))
            break;
        answer += socket.read(16 - answer.size());
    }
    return answer.startsWith(kAccepted) ? HandOver::Accepted : HandOver::Unanswered;
}

void SingleInstance::serve(QLocalSocket *socket) {
    if (!peerIsThisUser(socket->socketDescriptor())) {
        qCWarning(lcFiles) << "refused a connection of another user on" << m_serverName;
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Dropped if it says nothing whole in time, or too much.
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    timeout->start(kServeTimeoutMs);
    QPointer<QLocalSocket> guarded(socket);
    const auto consume = [this, guarded] {
        if (!guarded)
            return;
        QLocalSocket *s = guarded;
        if (!s->canReadLine()) {
            if (s->bytesAvailable() > kMaxRequestBytes)
                s->abort();
            return;
        }
        const std::optional<Request> request = decode(s->readLine(kMaxRequestBytes + 1));
        if (!request) {
            qCWarning(lcFiles) << "a later start sent what is no request";
            s->abort();
            return;
        }
        // Written out now: this program may be on its way out.
        s->write(kAccepted);
        s->flush();
        s->disconnectFromServer();
        emit requested(*request);
    };
    connect(socket, &QLocalSocket::readyRead, this, consume);
    // What came with the connection itself.
    QMetaObject::invokeMethod(this, consume, Qt::QueuedConnection);
}

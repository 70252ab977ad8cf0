// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class SupabaseClient;

struct AuthUser {
    QString id;
    std::optional<QString> email;
};

struct AuthSession {
    AuthUser user;
};

// Who is signed in. Every getter reads the backend client's session at the
// moment it is called. Without a configured backend nobody ever is.
class AuthService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QString email READ emailText NOTIFY changed)
    // The backend project: whether there is one to sign in to, its address
    // and public key, and whether the environment fixed them for this run.
    Q_PROPERTY(bool configured READ configured NOTIFY projectChanged)
    Q_PROPERTY(QString projectUrl READ projectUrl NOTIFY projectChanged)
    Q_PROPERTY(QString projectKey READ projectKey NOTIFY projectChanged)
    Q_PROPERTY(bool projectFixed READ projectFixed NOTIFY projectChanged)

public:
    // Listens to the client's auth-state events for as long as both live;
    // the first notification is the client's latest event, replayed.
    explicit AuthService(SupabaseClient &client, QObject *parent = nullptr);

    SupabaseClient &client() const { return m_client; }

    std::optional<AuthSession> session() const;
    std::optional<AuthUser> user() const;
    std::optional<QString> email() const;
    bool isLoggedIn() const { return session().has_value(); }

    // Raise CorvalaError with the text to show.
    QCoro::Task<> requestOtp(QString email);
    QCoro::Task<> verifyOtp(QString email, QString code);
    QCoro::Task<> signOut();
    // For QML: signs out without waiting; a failure is not reported, and by
    // then the session is already gone on this device.
    Q_INVOKABLE void signOutInBackground();

    // For QML: start requestOtp or verifyOtp and return a ticket; the
    // outcome comes as requestOtpDone or verifyOtpDone with that ticket and,
    // on failure, the failure's text. Whoever stops listening drops it.
    Q_INVOKABLE int requestOtpAsync(const QString &email);
    Q_INVOKABLE int verifyOtpAsync(const QString &email, const QString &code);

    bool configured() const;
    QString projectUrl() const;
    QString projectKey() const;
    bool projectFixed() const { return m_projectFixed; }
    // Another project from the sign-in screen: "" when taken (and kept, when
    // a keeper is set), else why not. Two empty texts forget the project.
    Q_INVOKABLE QString setProject(const QString &url, const QString &key);
    using KeepProject = std::function<void(const QString &url, const QString &key)>;
    // fixed: the environment chose the project; it is then not changed here.
    void setProjectKeeper(KeepProject keep, bool fixed);

signals:
    void requestOtpDone(int ticket, bool ok, const QString &error);
    void verifyOtpDone(int ticket, bool ok, const QString &error);

    // After every auth-state event of the client, whatever its kind.
    void changed();
    void projectChanged();

private:
    QString emailText() const { return email().value_or(QString()); }

    SupabaseClient &m_client;
    int m_lastTicket = 0;
    KeepProject m_keepProject;
    bool m_projectFixed = false;
};

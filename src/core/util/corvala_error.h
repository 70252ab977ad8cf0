// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure the program can explain to a user is raised as this, with the
// text the user should read.
class CorvalaError : public std::exception {
public:
    explicit CorvalaError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure of a request to the backend. The status is the server's HTTP
// answer, or 0 when none came (no connection, a time-out, a dropped reply).
class BackendError : public CorvalaError {
public:
    BackendError(QString message, int httpStatus, qint64 retryAfterMs = -1)
        : CorvalaError(std::move(message)), m_status(httpStatus), m_retryAfterMs(retryAfterMs) {}

    int httpStatus() const noexcept { return m_status; }
    // How long the server asked to be left alone (Retry-After); -1: it did not say.
    qint64 retryAfterMs() const noexcept { return m_retryAfterMs; }
    // The server answered and refused this request: sending it again
    // unchanged would be refused again. Anything else may pass later.
    bool isRefusal() const noexcept { return m_status >= 400 && m_status < 500 && m_status != 408 && m_status != 429; }

private:
    int m_status = 0;
    qint64 m_retryAfterMs = -1;
};

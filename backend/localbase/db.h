// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <optional>

// A failed statement, with PostgreSQL's own fields.
struct DbError {
    QByteArray sqlState;
    QString message;
    QString details;
    QString hint;
};

// A query result; rows and columns are read as text.
class DbResult {
public:
    DbResult() = default;
    explicit DbResult(PGresult *r) : m_r(r, PQclear) {}
    int rows() const { return m_r ? PQntuples(m_r.get()) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(m_r.get(), row, col); }
    QByteArray value(int row, int col) const {
        return QByteArray(PQgetvalue(m_r.get(), row, col), PQgetlength(m_r.get(), row, col));
    }
    QString text(int row, int col) const { return QString::fromUtf8(value(row, col)); }

private:
    std::shared_ptr<PGresult> m_r;
};

// One connection. Statements run synchronously: the server talks to a local
// database and serves a handful of clients, so waiting is short.
class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Connects with libpq's defaults and environment (PGHOST, PGPORT...),
    // overridden by conninfo and then by the given database and user.
    bool open(const QString &conninfo, const QString &dbname, const QString &user, QString *error);
    bool isOpen() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    PGconn *handle() const { return m_conn; }

    // Values go as parameters, never into the text. A null QByteArray is SQL null.
    std::optional<DbResult> exec(const QByteArray &sql, const QList<QByteArray> &params = {}, DbError *error = nullptr);
    // Several statements in one string, no parameters (schema files).
    bool execScript(const QByteArray &sql, DbError *error);

    QByteArray quoteIdent(const QString &name) const;
    QByteArray quoteLiteral(const QString &text) const;

private:
    PGconn *m_conn = nullptr;
};

QString describe(const DbError &e);

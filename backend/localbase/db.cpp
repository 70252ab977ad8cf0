// SPDX-License-Identifier: Apache-2.0

#include "db.h"

// Keeps one libpq connection and runs SQL over it, turning failures into DbError values. open()
// has to succeed before statements can run. exec() sends one statement with bound parameters and
// hands the result to DbResult, which frees it, while execScript() runs a whole script and reports
// success alone. The quote helpers serve names and literals that have to stand in the SQL text
// itself.
Db::~Db() {
    if (m_conn)
        PQfinish(m_conn);
}

bool Db::open(const QString &conninfo, const QString &dbname, const QString &user, QString *error) {
    // The key and value lists hold bare pointers into these three arrays, so they must live until
    // PQconnectdbParams has returned.
    const QByteArray ci = conninfo.toUtf8(), db = dbname.toUtf8(), u = user.toUtf8();
    QList<const char *> keys, values;
    keys << "dbname";
    values << (ci.isEmpty() ? "" : ci.constData());
    if (!db.isEmpty()) {
        keys << "dbname";
        values << db.constData();
    }
    if (!u.isEmpty()) {
        keys << "user";
        values << u.constData();
    }
    // Times leave the database in UTC, as on Supabase.
    keys << "client_encoding"
         << "application_name"
         << "options";
    values << "UTF8"
           << "localbase"
           << "-c TimeZone=UTC";
    keys << nullptr;
    values << nullptr;
    // expand_dbname: the first "dbname" may be a whole conninfo string; the
    // later entries override what it says.
    m_conn = PQconnectdbParams(keys.constData(), values.constData(), 1);
    // NOTICE chatter from idempotent schema statements is of no interest.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // libpq wants PQfinish even after a failed connect, and the error text belongs to the
        // connection, so it is copied first.
        PQfinish(m_conn);
        m_conn = nullptr;
        return false;
    }
    return true;
}

static DbError errorOf(PGconn *conn, PGresult *r) {
    DbError e;
    if (r && PQresultErrorField(r, PG_DIAG_SQLSTATE)) {
        e.sqlState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        e.message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        e.details = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
        e.hint = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_HINT));
    } else {
        // Without an SQLSTATE the server sent no error of its own. Class 08 makes restDbError
        // answer 503.
        e.sqlState = "08006";
        e.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    return e;
}

std::optional<DbResult> Db::exec(const QByteArray &sql, const QList<QByteArray> &params, DbError *error) {
    if (!m_conn) {
        if (error)
            *error = {"08003", QStringLiteral("no database connection"), {}, {}};
        return std::nullopt;
    }
    // A restarted database server: connect again rather than fail forever.
    if (PQstatus(m_conn) == CONNECTION_BAD)
        PQreset(m_conn);
    QList<const char *> values;
    QList<int> lengths;
    // The pointers refer to the caller's arrays, which outlive the call. Lengths are ignored for
    // text parameters, which end at their zero byte.
    for (const auto &p : params) {
        values << (p.isNull() ? nullptr : p.constData());
        lengths << int(p.size());
    }
    // No parameter types are given, so the server infers them, or the SQL casts as in $1::uuid.
    // The final 0 asks for text results.
    PGresult *r = PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, values.constData(),
                               lengths.constData(), nullptr, 0);
    const auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return DbResult(r);
    if (error)
        *error = errorOf(m_conn, r);
    PQclear(r);
    return std::nullopt;
}

bool Db::execScript(const QByteArray &sql, DbError *error) {
    PGresult *r = PQexec(m_conn, sql.constData());
    const auto status = PQresultStatus(r);
    // PQexec returns the last result, or the error it stopped at. An empty script yields
    // PGRES_EMPTY_QUERY and so counts as failed.
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error)
        *error = errorOf(m_conn, r);
    PQclear(r);
    return ok;
}

QByteArray Db::quoteIdent(const QString &name) const {
    const QByteArray n = name.toUtf8();
    char *q = PQescapeIdentifier(m_conn, n.constData(), size_t(n.size()));
    QByteArray out(q);
    PQfreemem(q);
    return out;
}

QByteArray Db::quoteLiteral(const QString &text) const {
    const QByteArray t = text.toUtf8();
    char *q = PQescapeLiteral(m_conn, t.constData(), size_t(t.size()));
    QByteArray out(q);
    PQfreemem(q);
    return out;
}

QString describe(const DbError &e) { return QString::fromLatin1(e.sqlState) + QStringLiteral(": ") + e.message; }

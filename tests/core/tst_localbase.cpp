// SPDX-License-Identifier: Apache-2.0

#include "localbase_process.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

// What localbase does with requests no well-behaved client sends: refused
// with the real servers' answers, never read as SQL, never fatal.
class TstLocalbase : public QObject {
    Q_OBJECT

    static constexpr int pagingRows = 1005;

    // The one server process, started in initTestCase and shared by the test functions, so rows
    // written by one test are still there for the next. The paging tests depend on this: a
    // leftover row "revs" would sort after "page1004" and spoil their counts, which is why
    // revisionsAndTombstones deletes it before they run.
    LocalbaseProcess m_server;
    QNetworkAccessManager m_net;

    // A signed-in user's access token, for reads that row-level security
    // would otherwise answer with nothing.
    QByteArray m_token;
    // The id of the user behind m_token. Rows are written with it as user_id so that they belong
    // to the user who later reads them.
    QString m_uid;

    // What call() copies out of a reply before letting go of it, so that tests never hold a
    // QNetworkReply.
    struct Answer {
        // 0 when no HTTP answer came at all, which no expected status matches.
        int status = 0;
        // Filled only when the answer is a JSON object. For a list of rows it is empty, and the
        // rows have to be parsed from raw.
        QJsonObject body;
        QByteArray raw;
        QByteArray contentRange;
    };

    // Sends one request and returns once its reply has finished. An HTTP error is an ordinary
    // Answer, not a test failure, so the caller has to check status. Without a token only the API
    // key goes along, and the request counts as anonymous.
    Answer call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {}, bool withKey = true,
                const QByteArray &token = {}, const QList<std::pair<QByteArray, QByteArray>> &headers = {}) {
        // StrictMode refuses a malformed address instead of repairing it, so callers have to
        // percent-encode blanks and other special characters themselves.
        QNetworkRequest req(QUrl(m_server.url() + pathAndQuery, QUrl::StrictMode));
        if (withKey)
            req.setRawHeader("apikey", m_server.key().toUtf8());
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token);
        // setRawHeader replaces a header of the same name, so an entry here can override the key
        // or the token set above, but not the content type, which is set afterwards.
        for (const auto &[name, value] : headers)
            req.setRawHeader(name, value);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_net.sendCustomRequest(req, method, body);
        // The reply is a parameter and not a capture because a coroutine keeps its parameters in
        // its own frame, while captures live in the lambda object.
        auto wait = [](QNetworkReply *r) -> QCoro::Task<> { co_await r; };
        await(wait(reply));
        Answer a;
        // The attribute is missing when the connection failed, and toInt() then gives 0.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.raw = reply->readAll();
        a.body = QJsonDocument::fromJson(a.raw).object();
        a.contentRange = reply->rawHeader("Content-Range");
        // Deletion waits for the event loop. Everything the Answer needs has been copied by now.
        reply->deleteLater();
        return a;
    }

    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    // Padded to four digits so that ids sort as text in the order of their numbers: 7 gives
    // "page0007" and 1000 gives "page1000". Unpadded, "page10" would come before "page9". This
    // holds up to 9999.
    static QString pagingId(int i) { return QStringLiteral("page%1").arg(i, 4, 10, QLatin1Char('0')); }

private slots:
    // Qt Test runs this first and skips the test functions if it fails. The steps build on each
    // other: the server starts, a user signs in with a mailed code, and that user's token stores
    // the rows the paging tests read.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("PGHOST"), "run through ctest, which starts PostgreSQL");
        QVERIFY(m_server.start(QStringLiteral("tst_localbase")));

        const QString email = QStringLiteral("pager@example.com");
        // The code has to be requested before lastCode() can be asked for it below.
        QCOMPARE(call("POST", QStringLiteral("/auth/v1/otp"), json({{"email", email}})).status, 200);
        const Answer session = call("POST", QStringLiteral("/auth/v1/verify"),
                                    json({{"email", email}, {"token", m_server.lastCode(email)}, {"type", "email"}}));
        QCOMPARE(session.status, 200);
        m_token = session.body.value(QLatin1String("access_token")).toString().toUtf8();
        const QString uid = session.body.value(QLatin1String("user")).toObject().value(QLatin1String("id")).toString();
        m_uid = uid;
        // More rows than the default cap, all in one request.
        QJsonArray rows;
        // Ids run from page0000 to page1004. With 1005 rows against a cap of 1000, a cut answer
        // differs from a full one, and five rows are left for a last page.
        for (int i = 0; i < pagingRows; ++i)
            rows.append(QJsonObject{{"id", pagingId(i)}, {"user_id", uid}, {"data", QJsonObject()}});
        // With this preference a row whose id already exists is updated instead of being refused
        // as a duplicate.
        const Answer stored = call("POST", QStringLiteral("/rest/v1/maps"), QJsonDocument(rows).toJson(), true, m_token,
                                   {{"Prefer", "resolution=merge-duplicates"}});
        // Any 2xx status will do, since integer division turns both 200 and 201 into 2.
        QVERIFY2(stored.status / 100 == 2, stored.raw.constData());
    }

    // Returns the access token of a user signed in with a mailed code, or nothing on failure, so
    // callers have to check for an empty result. It sits among the slots, but Qt Test does not run
    // it as a test because it takes an argument.
    QByteArray signIn(const QString &email) {
        if (call("POST", QStringLiteral("/auth/v1/otp"), json({{"email", email}})).status != 200)
            return {};
        // The status needs no check of its own: a refused verification carries no access token,
        // and the result is then empty.
        const Answer session = call("POST", QStringLiteral("/auth/v1/verify"),
                                    json({{"email", email}, {"token", m_server.lastCode(email)}, {"type", "email"}}));
        return session.body.value(QLatin1String("access_token")).toString().toUtf8();
    }

    // Reads a list of rows. A failed read gives one string such as "status 401" instead of an
    // empty list, so a test that expects no rows cannot pass because the read itself was refused.
    QJsonArray rows(const QString &pathAndQuery, const QByteArray &token) {
        const Answer a = call("GET", pathAndQuery, {}, true, token);
        return a.status == 200 ? QJsonDocument::fromJson(a.raw).array() : QJsonArray{QStringLiteral("status %1").arg(a.status)};
    }

    // The server numbers a row's versions itself (a version sent is not
    // taken), an update made on a version that is no longer the row's
    // changes nothing, and a deletion leaves a tombstone only its owner reads.
    void revisionsAndTombstones() {
        // The row's version as a reader sees it, or -1 if the row is missing. A failed read also
        // gives -1, since the string from rows() has no fields.
        const auto rev = [&] {
            const QJsonArray r = rows(QStringLiteral("/rest/v1/maps?select=rev&id=eq.revs"), m_token);
            return r.isEmpty() ? -1 : r.first().toObject().value(QLatin1String("rev")).toInteger(-1);
        };
        // The same body is posted twice. The insert has to give version 1 and the update version
        // 2, although 99 is sent both times.
        const QByteArray row = json({{"id", "revs"}, {"user_id", m_uid}, {"data", QJsonObject()}, {"rev", 99}});
        // Needed for the second post, which meets an id that is already stored.
        const QList<std::pair<QByteArray, QByteArray>> upsert{{"Prefer", "resolution=merge-duplicates"}};
        QCOMPARE(call("POST", QStringLiteral("/rest/v1/maps"), row, true, m_token, upsert).status / 100, 2);
        QCOMPARE(rev(), 1);
        QCOMPARE(call("POST", QStringLiteral("/rest/v1/maps"), row, true, m_token, upsert).status / 100, 2);
        QCOMPARE(rev(), 2);

        // Makes PATCH answer with the rows it changed, so that a test can count them.
        const QList<std::pair<QByteArray, QByteArray>> back{{"Prefer", "return=representation"}};
        // The row is at version 2 by now, so rev=eq.1 matches nothing. That is no error: the
        // answer is 200 with an empty list, and a client has to look at the list to learn that its
        // update was lost.
        Answer stale = call("PATCH", QStringLiteral("/rest/v1/maps?id=eq.revs&rev=eq.1"), json({{"title", "gammal"}}),
                            true, m_token, back);
        QCOMPARE(stale.status, 200);
        QCOMPARE(QJsonDocument::fromJson(stale.raw).array().size(), 0);
        // The same kind of update on the current version changes one row and moves it to 3, which
        // also shows that the stale attempt did not use up a number.
        Answer current = call("PATCH", QStringLiteral("/rest/v1/maps?id=eq.revs&rev=eq.2"), json({{"title", "ny"}}),
                              true, m_token, back);
        QCOMPARE(current.status, 200);
        const QJsonArray changed = QJsonDocument::fromJson(current.raw).array();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().toObject().value(QLatin1String("rev")).toInteger(), 3);

        QCOMPARE(call("DELETE", QStringLiteral("/rest/v1/maps?id=eq.revs"), {}, true, m_token).status / 100, 2);
        const QJsonArray tombstones =
            rows(QStringLiteral("/rest/v1/removed_rows?select=tbl,id,rev&id=eq.revs"), m_token);
        QCOMPARE(tombstones.size(), 1);
        QCOMPARE(tombstones.first().toObject().value(QLatin1String("tbl")).toString(), QStringLiteral("maps"));
        // The deletion takes a version of its own: insert 1, upsert 2, patch 3, delete 4.
        QCOMPARE(tombstones.first().toObject().value(QLatin1String("rev")).toInteger(), 4);
        // Only the owner's, and nobody writes them but the server.
        const QByteArray other = signIn(QStringLiteral("other@example.com"));
        QVERIFY(!other.isEmpty());
        QCOMPARE(rows(QStringLiteral("/rest/v1/removed_rows?select=id"), other).size(), 0);
        // The row names the caller's own user_id, so the refusal cannot come from writing on
        // behalf of someone else.
        QVERIFY(call("POST", QStringLiteral("/rest/v1/removed_rows"),
                     json({{"tbl", "maps"}, {"id", "x"}, {"user_id", m_uid}, {"rev", 1}}), true, m_token)
                    .status / 100 != 2);
    }

    // Reads the kernel's socket tables, so it runs on Linux only. Looking there instead of trying
    // to connect also finds a second socket on the same port that is bound to a wider address.
    void listensOnLoopbackOnly() {
        // Every listening TCP socket on localbase's port, as the kernel lists it.
        const QString port = QStringLiteral("%1").arg(m_server.port(), 4, 16, QLatin1Char('0')).toUpper();
        QStringList addresses;
        for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            const QList<QByteArray> lines = readFile(QString::fromLatin1(table)).split('\n');
            for (const QByteArray &line : lines) {
                // simplified() squeezes the column padding to single blanks, which puts the local
                // address at index 1 and the state at index 3.
                const QList<QByteArray> f = line.simplified().split(' ');
                // State 0A is LISTEN. Ports are listed in upper-case hex, so 8080 would appear as
                // 1F90. The size check skips the empty piece after the last newline.
                if (f.size() > 3 && f[3] == "0A" && f[1].endsWith(":" + port.toLatin1()))
                    addresses << QString::fromLatin1(f[1]);
            }
        }
        QCOMPARE(addresses, QStringList{QStringLiteral("0100007F:") + port});
    }

    // Each row is one request, sent without a user token, with the status and the exact message it
    // has to get. The messages quote the input after percent-decoding, which shows that the server
    // read it as a single name or value.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("no key") << QByteArray("GET") << "/rest/v1/maps?select=id" << QByteArray() << false << 401
                                << "No API key found in request";
        // %2C is a comma and %20 a blank, so the server sees id,(select 1) and has to refuse the
        // second item because it is not a column name.
        QTest::newRow("column smuggling SQL")
            << QByteArray("GET") << "/rest/v1/maps?select=id%2C(select%201)" << QByteArray() << true << 400
            << "failed to parse select parameter (id,(select 1))";
        // The encoded %3D does not end the parameter's name. The name is therefore "id=1 or 1" and
        // the value "eq.1".
        QTest::newRow("filter column smuggling SQL")
            << QByteArray("GET") << "/rest/v1/maps?id%3D1%20or%201=eq.1" << QByteArray() << true << 400
            << "failed to parse filter (id=1 or 1)";
        QTest::newRow("table smuggling SQL")
            << QByteArray("GET") << "/rest/v1/maps%3Bdrop%20table%20maps" << QByteArray() << true << 404
            << "Could not find the table 'public.maps;drop table maps' in the schema cache";
        // pg_authid is a real PostgreSQL catalog table, but names are looked up in the public
        // schema only.
        QTest::newRow("table outside public")
            << QByteArray("GET") << "/rest/v1/pg_authid" << QByteArray() << true << 404
            << "Could not find the table 'public.pg_authid' in the schema cache";
        // LIKE is valid SQL, yet it is not among the filter operators accepted here.
        QTest::newRow("unknown operator") << QByteArray("GET") << "/rest/v1/maps?id=like.x" << QByteArray() << true
                                          << 400 << "failed to parse filter (like.x)";
        QTest::newRow("conflict target smuggling SQL")
            << QByteArray("POST") << "/rest/v1/maps?on_conflict=id)%20do%20nothing%3B--" << QByteArray(R"({"id":"x"})")
            << true << 400 << "failed to parse on_conflict (id) do nothing;--)";
        QTest::newRow("body not JSON") << QByteArray("POST") << "/rest/v1/maps" << QByteArray("{nope") << true << 400
                                       << "Empty or invalid json";
        // Once the C++ and JSON escapes are undone, the key holds a double quote that would end a
        // quoted column name. It has to be looked up whole, as an unknown column.
        QTest::newRow("body key smuggling SQL")
            << QByteArray("POST") << "/rest/v1/maps" << QByteArray("{\"id\\\") values ('x');--\":1}") << true << 400
            << "Could not find the 'id\") values ('x');--' column of 'maps' in the schema cache";
        // The body is well-formed and the key is good. Only the missing user token makes row-level
        // security turn the row away.
        QTest::newRow("anonymous write")
            << QByteArray("POST") << "/rest/v1/maps"
            << QByteArray(R"({"id":"a1","user_id":"00000000-0000-0000-0000-000000000001","data":{}})") << true << 401
            << "new row violates row-level security policy for table \"maps\"";
        QTest::newRow("verify without type")
            << QByteArray("POST") << "/auth/v1/verify" << QByteArray(R"({"email":"a@example.com","token":"123456"})")
            << true << 400 << "Verify requires a verification type";
        QTest::newRow("refresh with made-up token") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token"
                                                    << QByteArray(R"({"refresh_token":"made-up"})") << true << 400
                                                    << "Invalid Refresh Token: Refresh Token Not Found";
        QTest::newRow("order smuggling SQL")
            << QByteArray("GET") << "/rest/v1/maps?select=id&order=id%3Bdrop%20table%20maps" << QByteArray() << true
            << 400 << "failed to parse order (id;drop table maps)";
        QTest::newRow("order by an expression")
            << QByteArray("GET") << "/rest/v1/maps?order=(select%201).asc" << QByteArray() << true << 400
            << "failed to parse order ((select 1).asc)";
        // The third part may say where nulls go, as in id.desc.nullslast among the paging rows.
        // Other words are refused rather than ignored.
        QTest::newRow("order direction unknown")
            << QByteArray("GET") << "/rest/v1/maps?order=id.asc.sideways" << QByteArray() << true << 400
            << "failed to parse order (id.asc.sideways)";
        QTest::newRow("limit smuggling SQL")
            << QByteArray("GET") << "/rest/v1/maps?limit=1%20union%20select%201" << QByteArray() << true << 400
            << "failed to parse limit (1 union select 1)";
        QTest::newRow("negative offset") << QByteArray("GET") << "/rest/v1/maps?offset=-1" << QByteArray() << true
                                         << 400 << "failed to parse offset (-1)";
        // Refused rather than ignored, because a delete that dropped its limit could remove more
        // rows than the client asked for.
        QTest::newRow("limited delete") << QByteArray("DELETE") << "/rest/v1/maps?id=eq.x&limit=1" << QByteArray()
                                        << true << 400 << "limit and offset are only read for GET and HEAD here";
        QTest::newRow("sign-out without token") << QByteArray("POST") << "/auth/v1/logout?scope=local" << QByteArray()
                                                << true << 401 << "This endpoint requires a Bearer token";
    }

    // Runs once for each row above.
    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, withKey);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Answer a = call(method, path, body, withKey);
        QCOMPARE(a.status, status);
        // Some refusals carry their text as "message" and others as "msg". With neither the text
        // is empty, which matches no row.
        const QString text = a.body.contains(QLatin1String("message"))
                                 ? a.body.value(QLatin1String("message")).toString()
                                 : a.body.value(QLatin1String("msg")).toString();
        QCOMPARE(text, message);
    }

    void rowCapAndPaging_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first"); // index of the first row's id; -1: any
        QTest::addColumn<int>("last");
        QTest::addColumn<QByteArray>("contentRange");

        const int n = pagingRows;
        // Without an order the server may pick any rows, so only their number is checked.
        QTest::newRow("no limit: cut at the cap") << "select=id" << 1000 << -1 << -1 << QByteArray("0-999/*");
        QTest::newRow("limit above the cap")
            << "select=id&order=id.asc&limit=5000" << 1000 << 0 << 999 << QByteArray("0-999/*");
        // The ids after page0997 are 998, 999 and 1000, a page that crosses the cap. The range
        // still starts at 0, because a keyset page has no offset.
        QTest::newRow("keyset page") << "select=id&order=id.asc&limit=3&id=gt." + pagingId(997) << 3 << 998 << 1000
                                     << QByteArray("0-2/*");
        // 1005 - 1000 leaves five rows, page1000 to page1004. The range 0-4 is written out, so it
        // has to change along with pagingRows.
        QTest::newRow("keyset, the rest") << "select=id&order=id.asc&limit=1000&id=gt." + pagingId(999) << n - 1000
                                          << 1000 << n - 1 << QByteArray("0-4/*");
        QTest::newRow("keyset past the end")
            << "select=id&order=id.asc&limit=1000&id=gt." + pagingId(n - 1) << 0 << -1 << -1 << QByteArray("*/*");
        QTest::newRow("offset") << "select=id&order=id.asc&limit=3&offset=1001" << 3 << 1001 << 1003
                                << QByteArray("1001-1003/*");
        // An offset beyond the last row is an empty page with status 200, not an error.
        QTest::newRow("offset past the end")
            << "select=id&order=id.asc&offset=5000" << 0 << -1 << -1 << QByteArray("*/*");
        QTest::newRow("descending, nulls last")
            << "select=id&order=id.desc.nullslast&limit=2" << 2 << n - 1 << n - 2 << QByteArray("0-1/*");
        // The %2C%20 puts a comma and a blank between the terms. Rows stored by one request are
        // expected to tie on updated_at, so id.desc decides, and the highest id below page0005 is
        // page0004.
        QTest::newRow("two terms, blanks") << "select=id&order=updated_at.asc%2C%20id.desc&limit=1&id=lt." + pagingId(5)
                                           << 1 << 4 << 4 << QByteArray("0-0/*");
        QTest::newRow("limit zero") << "select=id&limit=0" << 0 << -1 << -1 << QByteArray("*/*");
    }

    // A read never answers with more rows than the cap, whatever it asks for,
    // and the rows that were cut off are reached by keyset or offset pages.
    void rowCapAndPaging() {
        QFETCH(QString, query);
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QByteArray, contentRange);
        const Answer a = call("GET", QStringLiteral("/rest/v1/maps?") + query, {}, true, m_token);
        QCOMPARE(a.status, 200);
        const QJsonArray rows = QJsonDocument::fromJson(a.raw).array();
        // A wrong count ends the test here, so first() and last() below are not called on an empty
        // array.
        QCOMPARE(rows.size(), count);
        QCOMPARE(a.contentRange, contentRange);
        if (first >= 0)
            QCOMPARE(rows.first().toObject().value(QLatin1String("id")).toString(), pagingId(first));
        if (last >= 0)
            QCOMPARE(rows.last().toObject().value(QLatin1String("id")).toString(), pagingId(last));
    }

    // Exit code 0 goes with the help text and 2 with a value that is refused.
    void maxRowsOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--max-rows <rows>";
        QTest::newRow("zero") << QStringList{"--max-rows", "0"} << 2 << "--max-rows must be a number from 1 to 1000000";
        QTest::newRow("not a number") << QStringList{"--max-rows", "many"} << 2
                                      << "--max-rows must be a number from 1 to 1000000";
    }

    // Starts a process of its own for each row and leaves the shared server alone.
    void maxRowsOption() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcess p;
        p.start(QStringLiteral(LOCALBASE_BIN), arguments);
        // Fails if the program could not be started, and also if it took the bad value and kept
        // running for ten seconds.
        QVERIFY(p.waitForFinished(10'000));
        QCOMPARE(p.exitCode(), exitCode);
        // Both streams are joined so that the test does not depend on which of them carries the
        // text.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(out.contains(said), qPrintable(out));
    }

    // Percent-encoding brings the quotes and equals signs through the URL unharmed. The whole text
    // x' or '1'='1 is one id to compare with, so the answer has to be an empty list and not a
    // parse error.
    void filterValuesAreData() {
        // A quote in a value is part of the value, whatever it looks like.
        const Answer a =
            call("GET", QStringLiteral("/rest/v1/maps?select=id&id=eq.")
                            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("x' or '1'='1"))));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.raw, QByteArray("[]"));
    }

    // Uses bare sockets, since QNetworkAccessManager would not send requests this broken. A
    // websocket follows, to show that bad messages do not end a connection that was accepted.
    void malformedHttpAndUpgrades() {
        const QUrl base(m_server.url());
        const QList<QByteArray> junk{
            "NONSENSE\r\n\r\n",
            "GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
            "POST /rest/v1/maps HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            QByteArray("GET /") + QByteArray(70'000, 'a') + " HTTP/1.1\r\n\r\n",
            "GET /realtime/v1/websocket?apikey=wrong&vsn=2.0.0 HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
        };
        // Paired with junk by index: no valid request line and a negative length give 400, a
        // chunked body without a length 411, a 70,000-byte path 431, and a websocket upgrade with
        // a wrong key 401.
        const QList<QByteArray> expected{"400", "400", "411", "431", "401"};
        for (qsizetype i = 0; i < junk.size(); ++i) {
            // A new connection for each request, so that one refusal cannot affect the next.
            QTcpSocket s;
            s.connectToHost(base.host(), quint16(base.port()));
            QVERIFY(s.waitForConnected(5000));
            s.write(junk[i]);
            QByteArray answer;
            QElapsedTimer t;
            t.start();
            // The status line may arrive in pieces, so reading goes on until a line end has come
            // or five seconds have passed.
            while (!answer.contains("\r\n") && t.elapsed() < 5000) {
                s.waitForReadyRead(200);
                answer += s.readAll();
            }
            QVERIFY2(answer.startsWith("HTTP/1.1 " + expected[i]), answer.constData());
        }

        // A websocket with a good key that then talks nonsense stays served.
        QWebSocket ws;
        QUrl wsUrl(m_server.url());
        wsUrl.setScheme(QStringLiteral("ws"));
        wsUrl.setPath(QStringLiteral("/realtime/v1/websocket"));
        wsUrl.setQuery(QStringLiteral("apikey=") + m_server.key() + QStringLiteral("&vsn=2.0.0"));
        // Both spies are attached before open(), so no signal can be missed.
        QSignalSpy connected(&ws, &QWebSocket::connected);
        QSignalSpy messages(&ws, &QWebSocket::textMessageReceived);
        ws.open(wsUrl);
        // Messages can only be sent once the handshake is done. QTRY_VERIFY runs the event loop
        // while it waits.
        QTRY_VERIFY(!connected.isEmpty());
        // Three bad messages of different kinds: no JSON, JSON of the wrong shape, and a proper
        // join whose filter uses an unsupported operator.
        ws.sendTextMessage(QStringLiteral("not json"));
        ws.sendTextMessage(QStringLiteral("[1,2,3]"));
        ws.sendTextMessage(QStringLiteral(
            R"([null,"1","realtime:x","phx_join",{"config":{"postgres_changes":[{"event":"*","schema":"public","table":"maps","filter":"user_id=like.x"}]}}])"));
        // Sent last, so its reply shows that the connection outlived the three before it.
        ws.sendTextMessage(QStringLiteral(R"([null,"2","phoenix","heartbeat",{}])"));
        QTRY_VERIFY(messages.size() >= 3);
        // The received texts are joined so that the checks below do not depend on the order of the
        // answers.
        const QString all = [&] {
            QString t;
            for (const auto &m : messages)
                t += m.first().toString() + u'\n';
            return t;
        }();
        QVERIFY2(all.contains(QStringLiteral("Unable to subscribe to changes with given parameters")), qPrintable(all));
        // Compared as text, so the order of the keys and the lack of blanks matter too.
        QVERIFY2(all.contains(QStringLiteral(R"([null,"2","phoenix","phx_reply",{"response":{},"status":"ok"}])")),
                 qPrintable(all));

        // And the server is still there for everyone else.
        QCOMPARE(call("GET", QStringLiteral("/rest/v1/maps?select=id")).status, 200);
    }
};

// Gives the tests an event loop, which the network classes need, without requiring a display.
QTEST_GUILESS_MAIN(TstLocalbase)
#include "tst_localbase.moc"

// SPDX-License-Identifier: Apache-2.0

#include "test_support.h"
#include "util/json_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

namespace {

// The same value as Qt's own types, to compare against Qt's reader.
QJsonValue toQt(const JsonTree::Value &v) {
    switch (v.type()) {
    case JsonTree::Type::Null: return QJsonValue::Null;
    case JsonTree::Type::Bool: return v.toBool();
    case JsonTree::Type::Number: return v.toDouble();
    case JsonTree::Type::String: return v.toString();
    case JsonTree::Type::Array: {
        QJsonArray a;
        for (qsizetype i = 0; i < v.size(); ++i)
            a.append(toQt(v.at(i)));
        return a;
    }
    case JsonTree::Type::Object: {
        QJsonObject o;
        // Members are read by key rather than by position, so a row's keys must fit in Latin-1. A
        // repeated key gives its last value on each pass, which is also the one QJsonObject keeps.
        for (qsizetype i = 0; i < v.size(); ++i)
            o.insert(v.keyAt(i), toQt(v.value(QLatin1StringView(v.keyAt(i).toLatin1()))));
        return o;
    }
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a type added later.
    case JsonTree::Type::Undefined: break;
    }
    return QJsonValue::Undefined;
}

} // namespace

class TestJsonTree : public QObject {
    Q_OBJECT

private slots:
    void readsWhatQtReads_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("map-like") << QByteArray(
            R"({"id":"m","nodes":[{"id":"n","x":1.5,"y":-2,"w":140.0}],"edges":[],"tags":["a","b"],"trashed":false})");
        QTest::newRow("whitespace everywhere") << QByteArray(" \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } }\n");
        QTest::newRow("literals") << QByteArray(R"([true,false,null])");
        QTest::newRow("numbers") << QByteArray(
            "[0,-1,12.25,1e3,1E-7,-2.5e+22,123456789012345678901234567890,5e-324,0.1]");
        // Plain literals here: moc misreads a backslash before a quote in a raw string.
        QTest::newRow("escapes") << QByteArray(
            "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u00e5\\u2212\",\"\\ud83d\\udca1\"]");
        // The text holds characters of two, three and four bytes in UTF-8: "ä", "—" and the emoji.
        QTest::newRow("UTF-8 text") << QString::fromUtf8(R"({"t":"Träd — idé 💡"})").toUtf8();
        QTest::newRow("nested") << QByteArray(R"({"a":{"b":{"c":[[[{"d":[]}]]]}}})");
        QTest::newRow("top-level string") << QByteArray(R"("x")");
        QTest::newRow("empty key") << QByteArray(R"({"":1})");
    }

    void readsWhatQtReads() {
        QFETCH(QByteArray, json);
        QString error;
        const auto tree = JsonTree::parse(json, &error);
        QVERIFY2(tree, qPrintable(error));
        QJsonParseError qtError;
        // QJsonDocument holds only an array or an object at the top, so each row is wrapped in an
        // array and its element 0 compared. Without that, the row "x" would have nothing to be
        // compared with.
        const QJsonDocument qt = QJsonDocument::fromJson("[" + json + "]", &qtError);
        QCOMPARE(qtError.error, QJsonParseError::NoError);
        QCOMPARE(toQt(tree->root()), qt.array().at(0));
    }

    void rejectsWhatIsNotJson_data() {
        QTest::addColumn<QByteArray>("json");
        // Each literal is measured up to its first NUL, so no row here can hold one. A \x escape
        // also takes in every hex digit after it; split the literal if a letter from a to f must
        // follow.
        const QList<QByteArray> bad = {
            "",
            " ",
            "{",
            "}",
            "[1,]",
            "{\"a\":1,}",
            "[01]",
            "[-]",
            "[.5]",
            "[1.]",
            "[1e]",
            "[1e+]",
            "[+1]",
            "[NaN]",
            "[Infinity]",
            "['a']",
            "{a:1}",
            "{\"a\" 1}",
            "[1 2]",
            "[tru]",
            "[nul]",
            "\"unterminated",
            "[\"tab\there\"]",
            "[\"bad \\x escape\"]",
            "[\"\\u12\"]",
            "[\"\\u12G4\"]",
            "[1] x",
            "[1]]",
            "/* c */ []",
            "\xEF\xBB\xBF{}",
            "[\"\xC0\xAF\"]",
            "[\"\xED\xA0\x80\"]",
            "[\"\xF5\x80\x80\x80\"]",
            "[\"\xE2\x82\"]",
            "[\"\x80\"]",
            "[1e400]",
            "{\"a\":1 \"b\":2}",
        };
        // Percent-encoding keeps the row names printable whatever the bytes: "[1,]" is listed as
        // %5B1%2C%5D.
        for (const QByteArray &b : bad)
            QTest::newRow(b.toPercentEncoding().constData()) << b;
        // A reader that recursed without a limit would run out of stack here and end the whole
        // run, not just fail this row.
        QTest::newRow("nested too deeply") << QByteArray(100000, '[');
        // The brackets match, so only the depth can be the reason to reject this; the reader's
        // limit has to lie below 2000.
        QTest::newRow("deep but closed") << QByteArray(2000, '[') + QByteArray(2000, ']');
    }

    void rejectsWhatIsNotJson() {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!JsonTree::parse(json, &error));
        // A rejected text must also leave a reason, whichever rule it broke.
        QVERIFY(!error.isEmpty());
    }

    // The reason is read inside the program's own sentence: in its language.
    void saysWhyInSwedish_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Positions count from 0: the brace is byte 0, so the input ends where byte 1 would be.
        QTest::newRow("end") << QByteArray("{") << QStringLiteral("en nyckel väntades vid byte 1");
        QTest::newRow("comma") << QByteArray("[1 2]") << QStringLiteral("”,” eller ”]” väntades vid byte 3");
        // The position is where the number starts, not where it ends. A double stops near 1.8e308,
        // so 1e400 has no finite value.
        QTest::newRow("range") << QByteArray("[1e400]") << QStringLiteral("talet är för stort vid byte 1");
    }
    void saysWhyInSwedish() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QString got;
        QVERIFY(!JsonTree::parse(json, &got));
        QCOMPARE(got, error);
    }

    void keepsNegativeZero() {
        // Qt's reader returns 0.0 here; a map would lose the sign on its next save.
        const auto tree = JsonTree::parse("[-0.0,-0,0.0,-1e-400]");
        QVERIFY(tree);
        // The sign bit is read because -0.0 == 0.0 is true, so an ordinary comparison would pass
        // with the sign lost.
        QVERIFY(std::signbit(tree->root().at(0).toDouble()));
        QVERIFY(std::signbit(tree->root().at(1).toDouble()));
        QVERIFY(!std::signbit(tree->root().at(2).toDouble()));
        QCOMPARE(tree->root().at(3).toDouble(), 0.0); // too small to tell from zero
        QVERIFY(std::signbit(tree->root().at(3).toDouble()));
    }

    void lookups() {
        const auto tree = JsonTree::parse(R"({"a":1,"b":2,"a":3,"\u0063":4,"lone":"\ud800"})");
        QVERIFY(tree);
        const auto root = tree->root();
        // The size counts members as written, so both "a" entries are in it.
        QCOMPARE(root.size(), 5);
        QCOMPARE(root.value(QLatin1StringView("a")).toDouble(), 3.0); // the last of a repeated key
        QCOMPARE(root.value(QLatin1StringView("c")).toDouble(), 4.0); // an escaped key
        // Keys keep their order in the text, with the repeat in its own place: a, b, a, c, lone.
        QCOMPARE(root.keyAt(3), QStringLiteral("c"));
        QVERIFY(root.value(QLatin1StringView("missing")).isUndefined());
        // The value of "b" is a number. A lookup in it gives undefined, so chained lookups need no
        // check at each step.
        QVERIFY(root.value(QLatin1StringView("b")).value(QLatin1StringView("x")).isUndefined());
        QVERIFY(root.at(0).isUndefined()); // not an array
        // Half of a surrogate pair, written as an escape, is kept as that single code unit and
        // neither rejected nor replaced.
        QCOMPARE(root.value(QLatin1StringView("lone")).toString(), QString(QChar(0xd800)));
    }
};

QTEST_GUILESS_MAIN(TestJsonTree)
#include "tst_json_tree.moc"

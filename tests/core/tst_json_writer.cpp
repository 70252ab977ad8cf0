#include "test_support.h"
#include "util/json_tree.h"
#include "util/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <limits>

class TestJsonWriter : public QObject {
    Q_OBJECT

private slots:
    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("whole") << 140.0 << "140.0";
        QTest::newRow("negative whole") << -260.0 << "-260.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("shortest, not exact") << 0.1 << "0.1";
        QTest::newRow("sum with rounding") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("radial x") << std::cos(-M_PI / 2) * 220 << "1.3471114790620885e-14";
        QTest::newRow("radial branch") << std::cos(M_PI / 6) * 220 << "190.52558883257652";
        QTest::newRow("one millionth stays decimal") << 0.000001 << "0.000001";
        QTest::newRow("negative millionth") << -0.0000015 << "-0.0000015";
        QTest::newRow("below a millionth") << 1e-7 << "1e-7";
        QTest::newRow("below a millionth, fraction") << 2.5e-8 << "2.5e-8";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
        QTest::newRow("largest plain") << 123456789012345680000.0 << "123456789012345680000.0";
        QTest::newRow("from 1e21") << 1e21 << "1e+21";
        QTest::newRow("above 1e21") << 1.5e22 << "1.5e+22";
        QTest::newRow("negative exponent form") << -1.5e22 << "-1.5e+22";
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
        QTest::newRow("integer beyond 2^53") << 9007199254740993.0 << "9007199254740992.0";
        QTest::newRow("many digits") << 1234.5678901234567 << "1234.5678901234567";
    }

    void numbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QByteArray out;
        appendJsonNumber(out, value);
        QCOMPARE(QString::fromLatin1(out), text);

        // Reads back to the very same double, sign of zero included.
        const auto tree = JsonTree::parse("[" + out + "]");
        QVERIFY(tree);
        const double back = tree->root().at(0).toDouble();
        QCOMPARE(back, value);
        QCOMPARE(std::signbit(back), std::signbit(value));
    }

    void nonFiniteNumbersAreRefused_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void nonFiniteNumbersAreRefused() {
        QFETCH(double, value);
        JsonWriter w;
        QVERIFY_THROWS_EXCEPTION(CorvalaError, w.value(value));
    }

    void strings_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("plain") << "Ny map" << QByteArray(R"("Ny map")");
        QTest::newRow("quote and backslash") << "a\"b\\c" << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << "\b\f\n\r\t" << QByteArray(R"("\b\f\n\r\t")");
        QTest::newRow("other controls as \\u") << QString(QChar(0x01)) + QChar(0x1f) << QByteArray(R"("\u0001\u001f")");
        QTest::newRow("slash and DEL as they are") << "a/b\x7f" << QByteArray("\"a/b\x7f\"");
        QTest::newRow("Swedish letters as UTF-8") << "Träd åäö" << QString("\"Träd åäö\"").toUtf8();
        QTest::newRow("em dash and minus sign") << "— \u2212" << QString("\"— \u2212\"").toUtf8();
        QTest::newRow("emoji, a surrogate pair") << QString::fromUtf8("idé 💡") << QString::fromUtf8("\"idé 💡\"").toUtf8();
        QTest::newRow("lone surrogate kept as an escape") << QString(QChar(0xd800)) + "x" << QByteArray(R"("\ud800x")");
        QTest::newRow("line separator as it is") << QString(QChar(0x2028)) << QString("\"\u2028\"").toUtf8();
    }

    void strings() {
        QFETCH(QString, value);
        QFETCH(QByteArray, json);
        QByteArray out;
        appendJsonString(out, value);
        QCOMPARE(out, json);
        const QJsonDocument doc = QJsonDocument::fromJson("[" + out + "]");
        QCOMPARE(doc.array().at(0).toString(), value);
    }

    void objectsAreCompactAndOrdered() {
        JsonWriter w;
        w.beginObject();
        w.key("z");
        w.value(1.0);
        w.key("a");
        w.beginArray();
        w.value(true);
        w.value(QStringLiteral("x"));
        w.beginObject();
        w.endObject();
        w.endArray();
        w.key("t");
        w.value(QStringList{QStringLiteral("p"), QStringLiteral("q")});
        w.key("n");
        w.null();
        w.endObject();
        QCOMPARE(w.text(), QByteArray(R"({"z":1.0,"a":[true,"x",{}],"t":["p","q"],"n":null})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_json_writer.moc"

// SPDX-License-Identifier: Apache-2.0

#include "test_support.h"
#include "util/json_tree.h"
#include "util/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

// An oracle that shares nothing with the writer: the shortest digits come
// from printf (the fewest significant digits whose correctly rounded text
// strtod reads back to the same double), and the text is assembled by the
// format's layout rules.
QByteArray expectedText(double v) {
    // The sign of zero is read with signbit, because -0.0 < 0 is false and the sign test further
    // down would drop the minus.
    if (v == 0)
        return std::signbit(v) ? "-0.0" : "0.0";
    // More digits never stop a text from reading back, so the fewest that
    // do can be searched for by halving.
    char buf[64];
    // Leaves its text in buf as a side effect. "%e" prints one digit ahead of the point, hence
    // precision - 1: a precision of 3 turns 12.5 into 1.25e+01.
    auto readsBack = [&](int precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
        return std::strtod(buf, nullptr) == v;
    };
    // Seventeen significant digits bring back every finite double, so high is a valid answer from
    // the start and the loop keeps it one. For 0.1 the probes are 9, 5, 3, 2 and 1, and all of
    // them read back.
    int low = 1, high = 17;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (readsBack(mid))
            high = mid;
        else
            low = mid + 1;
    }
    // The last probe may be one that failed: for 12.5 it is 2, tried after 3 had passed. buf is
    // therefore written once more with the precision that was found.
    readsBack(low);
    // buf is "[-]d[.ddd]e±xx"
    const QByteArray sci(buf);
    const qsizetype e = sci.indexOf('e');
    const int exp10 = sci.mid(e + 1).toInt();
    QByteArray digits;
    for (qsizetype i = 0; i < e; ++i)
        if (std::isdigit(static_cast<unsigned char>(sci[i])))
            digits += sci[i];
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray text = v < 0 ? "-" : "";
    // exp10 is the power of ten of the first digit, so 0.000001 (-6) and 1e20 (20) are still
    // written out, while 1e-7 and 1e21 take an exponent.
    if (exp10 < -6 || exp10 >= 21) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += "." + digits.mid(1);
        text += exp10 < 0 ? "e-" : "e+";
        text += QByteArray::number(std::abs(exp10));
    } else if (exp10 < 0) {
        // 0.0000015 has the digits 15 and exp10 -6, which puts five zeros between the point and
        // the digits.
        text += "0." + QByteArray(-exp10 - 1, '0') + digits;
    } else {
        // 140 has the digits 14 and exp10 2: the whole part is padded to three digits and nothing
        // is left for the fraction, which becomes 0. For 12.5 the digits 125 split into 12 and 5.
        const QByteArray whole = digits.left(exp10 + 1).leftJustified(exp10 + 1, '0');
        const QByteArray fraction = digits.mid(exp10 + 1);
        text += whole + "." + (fraction.isEmpty() ? QByteArray("0") : fraction);
    }
    return text;
}

} // namespace

// Checks number texts twice: against a short table written by hand and, in bulk, against
// expectedText. Strings are also read back with Qt's own JSON parser. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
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
        // M_PI is only close to pi, so the cosine is a tiny number and not zero. The writer has to
        // keep that residue instead of rounding it away.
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

    // Hundreds of thousands of doubles of every magnitude and random bit
    // patterns, written one after another from one caller, each compared with
    // the oracle and read back.
    void manyNumbersMatchTheOracle() {
        // The fixed seed gives the same generator sequence on each run, so a mismatch can be
        // reproduced.
        std::mt19937_64 rng(20261216);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        // The range overshoots both ends on purpose of coverage: powers near 1e-330 underflow to
        // zero, which the sign flip below also turns into -0.0, and 1e308 times a mantissa above
        // about 1.8 is infinite and gets filtered out.
        std::uniform_int_distribution<int> exponent(-330, 308);
        std::uniform_int_distribution<int> decimals(0, 6);
        std::uniform_int_distribution<int> small(-100000, 100000);

        QList<double> values;
        for (int i = 0; i < 100000; ++i) {
            double v = mantissa(rng) * std::pow(10.0, exponent(rng));
            if (std::isfinite(v))
                values.append(i % 2 ? -v : v);
        }
        for (int i = 0; i < 100000; ++i) {
            const quint64 bits = rng();
            double v;
            // Copying the bytes is the defined way to reinterpret the bits. Patterns with all
            // exponent bits set are NaN or infinity, about 1 in 2048, and are left out below.
            std::memcpy(&v, &bits, sizeof v);
            if (std::isfinite(v))
                values.append(v);
        }
        // Coordinates as people make them: whole numbers and short decimals.
        for (int i = 0; i < 100000; ++i)
            values.append(small(rng) / std::pow(10.0, decimals(rng)));
        // Around the layout borders and the ends of the range.
        for (double edge : {1e-6, 1e-7, 1e21, 1e20, 1e22, 5e-324, 2.2250738585072014e-308,
                            std::numeric_limits<double>::max(), 9007199254740992.0}) {
            // n is a double too, since it shares the declaration with v, and counts exactly.
            // Starting from 5e-324 the walk reaches zero after one step and stays there.
            for (double v = edge, n = 0; n < 20; ++n, v = std::nextafter(v, 0.0))
                values << v << -v;
            // Above the largest double comes infinity, so that edge contributes only itself here.
            for (double v = edge, n = 0; n < 20 && std::isfinite(v);
                 ++n, v = std::nextafter(v, std::numeric_limits<double>::infinity()))
                values << v << -v;
        }

        // All written first, one call after another with nothing in between,
        // as the map writer calls it; then each text is checked.
        QList<QByteArray> written(values.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            appendJsonNumber(written[i], values[i]);

        int mismatches = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double v = values[i];
            const QByteArray &out = written[i];
            const QByteArray expected = expectedText(v);
            const double back = std::strtod(out.constData(), nullptr);
            if (out != expected || back != v || std::signbit(back) != std::signbit(v)) {
                if (++mismatches <= 10)
                    qWarning("%.17g: wrote %s, expected %s", v, out.constData(), expected.constData());
            }
        }
        QCOMPARE(mismatches, 0);
        // The edge loops add 682 values: 360 on the way down and 322 on the way up. The count
        // therefore holds as long as fewer than 682 random values were dropped as not finite.
        QVERIFY(values.size() > 300000);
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
        // JSON has no notation for NaN or infinity, so the writer has to throw rather than produce
        // a text that no parser accepts.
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
        QTest::newRow("emoji, a surrogate pair")
            << QString::fromUtf8("idé 💡") << QString::fromUtf8("\"idé 💡\"").toUtf8();
        // Half a surrogate pair has no valid UTF-8 form. Only the escape lets the string come back
        // unchanged, which strings() checks.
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

    // z is written before a to show that keys keep the order of the calls and are not sorted. In
    // an object each value follows its key; in an array values follow one another directly, with
    // the commas supplied by the writer.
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

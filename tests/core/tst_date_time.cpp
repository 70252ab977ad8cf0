// SPDX-License-Identifier: Apache-2.0

#include "test_support.h"
#include "util/date_time.h"

#include <QDateTime>
#include <QTest>

// Runs with TZ=Europe/Stockholm: +01:00 in winter, +02:00 in summer.
class TestDateTime : public QObject {
    Q_OBJECT

private slots:
    // A time without a zone is written back without one, while a time with an offset is written in
    // UTC with Z. The third column checks the instant apart from the text.
    void parsesAndWrites_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<qint64>("utcMicros"); // the instant the text names

        // The March 2025 rows are measured from this instant. Local 09:05:02 at +01:00 is the same
        // moment as 08:05:02Z, so both kinds of row can share it.
        const qint64 base = 1741334702LL * 1'000'000; // 2025-03-07T08:05:02Z
        QTest::newRow("local, microseconds") << "2025-03-07T09:05:02.153412"
                                             << "2025-03-07T09:05:02.153412" << base + 153412;
        QTest::newRow("local, milliseconds only") << "2025-03-07T09:05:02.153"
                                                  << "2025-03-07T09:05:02.153" << base + 153000;
        // The fraction is written with three digits when the last three of the six are zero, and
        // with six otherwise.
        QTest::newRow("local, zero microseconds dropped") << "2025-03-07T09:05:02.153000"
                                                          << "2025-03-07T09:05:02.153" << base + 153000;
        QTest::newRow("local, no fraction") << "2025-03-07T09:05:02"
                                            << "2025-03-07T09:05:02.000" << base;
        QTest::newRow("local, minutes only") << "2025-03-07T09:05"
                                             << "2025-03-07T09:05:00.000" << base - 2'000'000;
        // From 08:05:02Z back to midnight UTC is 29102 seconds. Local midnight comes one hour
        // earlier still, at 23:00Z on the day before, hence the extra 3600.
        QTest::newRow("date only is local midnight")
            << "2025-03-07"
            << "2025-03-07T00:00:00.000" << base - (8 * 3600 + 5 * 60 + 2 + 3600) * 1'000'000LL;
        QTest::newRow("space for T") << "2025-03-07 09:05:02.5"
                                     << "2025-03-07T09:05:02.500" << base + 500000;
        QTest::newRow("utc Z") << "2025-03-07T08:05:02.153412Z"
                               << "2025-03-07T08:05:02.153412Z" << base + 153412;
        QTest::newRow("lower-case z") << "2025-03-07T08:05:02z"
                                      << "2025-03-07T08:05:02.000Z" << base;
        QTest::newRow("backend form +00:00") << "2025-03-07T08:05:02.153412+00:00"
                                             << "2025-03-07T08:05:02.153412Z" << base + 153412;
        // The offset moves the clock time to UTC and is then forgotten; the text written doesn't
        // return to +01:00.
        QTest::newRow("offset +0100") << "2025-03-07T09:05:02+0100"
                                      << "2025-03-07T08:05:02.000Z" << base;
        QTest::newRow("offset +01") << "2025-03-07T09:05:02+01"
                                    << "2025-03-07T08:05:02.000Z" << base;
        // 23:05:02 plus nine hours is 08:05:02 on the next day, so the date must move along with
        // the hour.
        QTest::newRow("negative offset crosses midnight") << "2025-03-06T23:05:02-09:00"
                                                          << "2025-03-07T08:05:02.000Z" << base;
        // Rounding would carry into the next second and give 08:05:03; cutting off the last three
        // digits stays at 999999.
        QTest::newRow("nanoseconds truncated, not rounded") << "2025-03-07T08:05:02.999999999Z"
                                                            << "2025-03-07T08:05:02.999999Z" << base + 999999;
        QTest::newRow("one fraction digit") << "2025-03-07T08:05:02.1Z"
                                            << "2025-03-07T08:05:02.100Z" << base + 100000;
        // A comma is allowed by ISO 8601. The digits count from the left, so 25 means 250
        // milliseconds.
        QTest::newRow("comma fraction") << "2025-03-07T08:05:02,25Z"
                                        << "2025-03-07T08:05:02.250Z" << base + 250000;
        QTest::newRow("basic form") << "20250307T080502Z"
                                    << "2025-03-07T08:05:02.000Z" << base;
        // Noon at +02:00 is 10:00Z. With the winter offset the instant would come out an hour
        // later.
        QTest::newRow("summer time is +02:00") << "2025-07-01T12:00:00"
                                               << "2025-07-01T12:00:00.000" << 1751364000LL * 1'000'000;
        // One microsecond before the epoch is -1. Splitting it into seconds and fraction has to
        // round down, to second -1 and 999999; rounding towards zero would land in 1970.
        QTest::newRow("before 1970, utc") << "1969-12-31T23:59:59.999999Z"
                                          << "1969-12-31T23:59:59.999999Z" << qint64(-1);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << "2024-02-29T00:00:00.000Z" << 1709164800LL * 1'000'000;
        // About 6.2e18 microseconds, still under the 9.2e18 a signed 64-bit count can hold.
        QTest::newRow("far future still held") << "+200000-01-01T00:00:00Z"
                                               << "+200000-01-01T00:00:00.000Z" << 6249223180800LL * 1'000'000;
        QTest::newRow("year below 1000 keeps four digits") << "0999-01-01T00:00:00Z"
                                                           << "0999-01-01T00:00:00.000Z" << -30641760000LL * 1'000'000;
    }

    void parsesAndWrites() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(qint64, utcMicros);
        const auto t = DateTime::parse(text);
        // The result is optional and is checked before it is used; text that can't be read gives
        // no value.
        QVERIFY(t);
        QCOMPARE(t->toString(), written);
        QCOMPARE(t->microsSinceEpoch(), utcMicros);
        // What is written reads back as the same instant and the same text.
        const auto again = DateTime::parse(t->toString());
        QVERIFY(again);
        QCOMPARE(again->toString(), written);
        // Times compare by instant, so this alone would miss a change from local to UTC; the text
        // comparison before it catches that.
        QCOMPARE(*again, *t);
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        // 2025-02-29 fails for want of a leap year, while 2024-02-29 is read in the other table. A
        // zone needs a time before it, so 2025-03-07Z is refused. The count runs out during the
        // year 294247, which puts +294248-01-01 just beyond it.
        for (const char *bad :
             {"", "2025", "2025-03", "2025-3-07", "2025-03-7", "2025-13-01", "2025-02-29", "2025-03-32", "2025-03-07T",
              "2025-03-07T9:05", "2025-03-07T24:00:00", "2025-03-07T09:60", "2025-03-07T09:05:61",
              "2025-03-07T09:05:02.", "2025-03-07T09:05:02Zjunk", "2025-03-07T09:05:02+25:00", "2025-03-07x09:05",
              "2025-03-07T09:05:", "hello", " 2025-03-07", "2025-03-07T09:05:02+01:", "2025-03-07Z",
              // Beyond the microsecond count's range (about 292,000 years
              // either side of 1970): refused, never wrapped round.
              "+300000-01-01T00:00:00.000", "-300000-01-01T00:00:00Z", "+999999-12-31", "3000000101T000000Z",
              "+294248-01-01T00:00:00Z", "-290309-01-01T00:00:00Z"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }

    void rejects() {
        QFETCH(QString, text);
        QVERIFY(!DateTime::parse(text));
    }

    void comparesAsInstants() {
        // Three times around one moment: the first two differ in zone but not in instant, and the
        // third is one microsecond later.
        const auto local = *DateTime::parse(u"2025-03-07T09:05:02.153412");
        const auto utc = *DateTime::parse(u"2025-03-07T08:05:02.153412Z");
        const auto later = *DateTime::parse(u"2025-03-07T08:05:02.153413Z");
        QVERIFY(local == utc);
        QVERIFY(local < later);
        QVERIFY(!local.isUtc());
        QVERIFY(utc.isUtc());
        // Conversion changes the zone and so the text, here from 09 to 08 hours, but not the
        // instant.
        QCOMPARE(local.toUtc().toString(), QStringLiteral("2025-03-07T08:05:02.153412Z"));
        QCOMPARE(utc.toLocal().toString(), QStringLiteral("2025-03-07T09:05:02.153412"));
    }

    void nowKeepsMicroseconds() {
        // The clock gives microseconds; over a few samples one is not a whole millisecond.
        bool sawMicros = false;
        // Stops at the first sample that isn't a whole millisecond. One sample could be whole by
        // chance, about one time in a thousand; twenty in a row point to a clock that gives no
        // microseconds.
        for (int i = 0; i < 20 && !sawMicros; ++i)
            sawMicros = DateTime::nowLocal().microsSinceEpoch() % 1000 != 0;
        QVERIFY(sawMicros);
        const DateTime now = DateTime::nowLocal();
        QVERIFY(!now.isUtc());
        // Dividing by 1000 turns the count into milliseconds for the comparison. Five seconds
        // leave room for a slow machine and still catch a clock that is off by a zone.
        QVERIFY(qAbs(now.microsSinceEpoch() / 1000 - QDateTime::currentMSecsSinceEpoch()) < 5000);
        QCOMPARE(DateTime::parse(now.toString())->microsSinceEpoch(), now.microsSinceEpoch());
    }

    void autumnLocalTimesSurviveRoundTrip() {
        // The hour that repeats when the clocks go back: whatever instant it
        // stands for, the text written back is the text read.
        const auto t = DateTime::parse(u"2025-10-26T02:30:00.000");
        // On this date 02:30 comes twice, first at +02:00 and then at +01:00. The text doesn't say
        // which is meant, so the test leaves the microsecond count alone.
        QVERIFY(t);
        QCOMPARE(t->toString(), QStringLiteral("2025-10-26T02:30:00.000"));
    }
};

// The main made here sets no time zone, so TZ must be in the environment before the program
// starts.
QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"

// SPDX-License-Identifier: Apache-2.0

#include "util/text_match.h"

#include <QTest>

class TestTextMatch : public QObject {
    Q_OBJECT

private slots:
    void contains_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("found");

        QTest::newRow("empty needle") << "Resa" << "" << true;
        QTest::newRow("empty needle, empty text") << "" << "" << true;
        QTest::newRow("needle in no text") << "" << "a" << false;
        QTest::newRow("inside a word") << "Bokcirkel" << "cirk" << true;
        QTest::newRow("longer than the text") << "Bok" << "Bokcirkel" << false;
        QTest::newRow("upper needle") << "resplan" << "RESPLAN" << true;
        QTest::newRow("mixed case") << "ResPlan 2026" << "rEsPlAn 2" << true;

        // å, ä and ö are letters, not a and o with marks, in either direction.
        QTest::newRow("a is not å") << "Trädgård" << "gard" << false;
        QTest::newRow("a is not ä") << "Trädgård" << "trad" << false;
        QTest::newRow("o is not ö") << "Köksrenovering" << "koks" << false;
        QTest::newRow("å is not a") << "Garage" << "gå" << false;
        QTest::newRow("Å finds å") << "trädgården" << "GÅRDEN" << true;
        QTest::newRow("Ä finds ä") << "trädgården" << "TRÄD" << true;
        QTest::newRow("ö finds Ö") << "ÖSTERSJÖN" << "östersjön" << true;
        // The same letters spelt as a letter and a combining mark, as some
        // systems write them.
        QTest::newRow("decomposed å in the text, a") << QStringLiteral("ga\u030Ard") << "gard" << false;
        QTest::newRow("decomposed å in the text, å") << QStringLiteral("ga\u030Ard") << "gård" << true;
        QTest::newRow("decomposed Ö in the needle") << "Köket" << QStringLiteral("KO\u0308K") << true;
        QTest::newRow("a alone in a decomposed å") << QStringLiteral("a\u030A") << "a" << false;

        // Other letters: case only, never their look-alikes.
        QTest::newRow("Ø finds ø") << "smørrebrød" << "SMØR" << true;
        QTest::newRow("o is not ø") << "smørrebrød" << "smor" << false;
        QTest::newRow("capital sharp s") << "Straße" << QStringLiteral("STRA\u1E9EE") << true;
        QTest::newRow("ss is not ß") << "Straße" << "strasse" << false;
        QTest::newRow("e is not é") << "Idé" << "ide" << false;
        QTest::newRow("final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος") << true;
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001D49C idé \U00010400")
                                                 << QStringLiteral("\U00010428") << true;

        // Whitespace: any run is one space; the needle's ends do not count.
        QTest::newRow("line break is a space") << "Min\nkarta" << "min karta" << true;
        QTest::newRow("tab and spaces") << "Min \t  karta" << "min karta" << true;
        QTest::newRow("two spaces in the needle") << "min karta" << "min  karta" << true;
        QTest::newRow("no-break space") << QStringLiteral("10\u00A0kr") << "10 kr" << true;
        QTest::newRow("needle padded") << "Min karta" << "  karta " << true;
        QTest::newRow("only whitespace") << "Resa" << " \t" << true;
        QTest::newRow("a space is not nothing") << "minkarta" << "min karta" << false;
        QTest::newRow("space needed inside") << "min karta" << "minkarta" << false;
    }

    void contains() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        QCOMPARE(textContains(text, needle), found);
        // Folding once and comparing many times gives the same answer.
        QCOMPARE(TextMatch::foldedContains(TextMatch::fold(text), TextMatch::foldNeedle(needle)), found);
    }
};

QTEST_APPLESS_MAIN(TestTextMatch)
#include "tst_text_match.moc"

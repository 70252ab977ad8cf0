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

        const auto row = [](const char *name, const QString &text, const QString &needle, bool found) {
            QTest::newRow(name) << text << needle << found;
        };

        row("empty needle", "Resa", "", true);
        row("empty needle, empty text", "", "", true);
        row("needle in no text", "", "a", false);
        row("inside a word", "Bokcirkel", "cirk", true);
        row("longer than the text", "Bok", "Bokcirkel", false);
        row("upper needle", "resplan", "RESPLAN", true);
        row("mixed case", "ResPlan 2026", "rEsPlAn 2", true);

        // å, ä and ö are letters, not a and o with marks, in either direction.
        row("a is not å", "Trädgård", "gard", false);
        row("a is not ä", "Trädgård", "trad", false);
        row("o is not ö", "Köksrenovering", "koks", false);
        row("å is not a", "Garage", "gå", false);
        row("Å finds å", "trädgården", "GÅRDEN", true);
        row("Ä finds ä", "trädgården", "TRÄD", true);
        row("ö finds Ö", "ÖSTERSJÖN", "östersjön", true);
        // The same letters spelt as a letter and a combining mark, as some
        // systems write them.
        row("decomposed å in the text, a", QStringLiteral("ga\u030Ard"), "gard", false);
        row("decomposed å in the text, å", QStringLiteral("ga\u030Ard"), "gård", true);
        row("decomposed Ö in the needle", "Köket", QStringLiteral("KO\u0308K"), true);
        row("a alone in a decomposed å", QStringLiteral("a\u030A"), "a", false);

        // Other letters: case only, never their look-alikes.
        row("Ø finds ø", "smørrebrød", "SMØR", true);
        row("o is not ø", "smørrebrød", "smor", false);
        row("capital sharp s", "Straße", QStringLiteral("STRA\u1E9EE"), true);
        row("ss is not ß", "Straße", "strasse", false);
        row("e is not é", "Idé", "ide", false);
        row("final sigma", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος"), true);
        row("outside the basic plane", QStringLiteral("\U0001D49C idé \U00010400"), QStringLiteral("\U00010428"), true);

        // Whitespace: any run is one space; the needle's ends do not count.
        row("line break is a space", "Min\nkarta", "min karta", true);
        row("tab and spaces", "Min \t  karta", "min karta", true);
        row("two spaces in the needle", "min karta", "min  karta", true);
        row("no-break space", QStringLiteral("10\u00A0kr"), "10 kr", true);
        row("needle padded", "Min karta", "  karta ", true);
        row("only whitespace", "Resa", " \t", true);
        row("a space is not nothing", "minkarta", "min karta", false);
        row("space needed inside", "min karta", "minkarta", false);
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

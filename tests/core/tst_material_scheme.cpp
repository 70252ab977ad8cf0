// SPDX-License-Identifier: Apache-2.0

#include "theme/material_scheme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace m3;

namespace {

// A fixture that cannot be opened aborts the run. One that does not parse gives an empty object,
// which initTestCase() catches. CORVALA_FIXTURES_DIR must be a string literal, since it is joined
// with the text after it at compile time.
QJsonObject loadFixture(const QString &name) {
    QFile file(QStringLiteral(CORVALA_FIXTURES_DIR "/m3/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open fixture %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Drops alpha and pads to six upper-case digits, the form the fixtures use: 0xFF00000A becomes
// "#00000A".
QString hex(uint32_t argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

// Skips the leading # and sets alpha to opaque, so "#22D3C5" becomes 0xFF22D3C5. Text that is not
// hexadecimal gives black, because toUInt() returns 0 on failure.
uint32_t argbFromHex(const QString &hex) { return 0xFF000000u | hex.mid(1).toUInt(nullptr, 16); }

// The reference prints numbers rounded to 4 decimals.
bool matches4dp(double actual, double expected) { return std::abs(actual - expected) <= 0.00005 + 1e-9; }

} // namespace

// Checks the colour code against reference values read from two JSON fixtures, from whole schemes
// down to single palettes and the solver. The data functions build their rows from the two objects
// below, so those have to be filled first. Tests with many values collect their mismatches and
// fail once at the end, so one run shows the full extent.
class TestMaterialScheme : public QObject {
    Q_OBJECT

    QJsonObject m_seedFile;    // one seed with its palettes' tone tables
    QJsonObject m_vectorSeeds; // seed hex -> expected values

private slots:
    // Qt Test runs this once before the data functions. If a check here fails, the remaining tests
    // are not run, so an empty fixture cannot pass as a test without rows.
    void initTestCase() {
        m_seedFile = loadFixture(QStringLiteral("seed-22d3c5.json"));
        m_vectorSeeds = loadFixture(QStringLiteral("test-vectors.json"))[QLatin1String("seeds")].toObject();
        QVERIFY(!m_seedFile.isEmpty());
        QVERIFY(!m_vectorSeeds.isEmpty());
    }

    void schemeMatchesReference_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QJsonObject>("expected");
        const auto addRows = [](const char *file, const QString &seed, const QJsonObject &data) {
            // Two rows for each seed. Both fixtures keep the expected roles under the keys "light"
            // and "dark", which is why one lambda serves them both.
            for (bool dark : {false, true}) {
                const QLatin1String mode(dark ? "dark" : "light");
                QTest::addRow("%s %s %s", file, qPrintable(seed), mode.data()) << seed << dark << data[mode].toObject();
            }
        };
        addRows("seed-22d3c5", m_seedFile[QLatin1String("seed")].toString(), m_seedFile);
        for (auto it = m_vectorSeeds.begin(); it != m_vectorSeeds.end(); ++it)
            addRows("test-vectors", it.key(), it.value().toObject());
    }

    // Every role of the reference, byte for byte, and no role the reference lacks.
    void schemeMatchesReference() {
        QFETCH(QString, seed);
        QFETCH(bool, dark);
        QFETCH(QJsonObject, expected);
        // A missing key turns into an empty object, and the first loop below would then compare
        // nothing.
        QVERIFY(!expected.isEmpty());

        const MaterialScheme scheme = tonalSpot(argbFromHex(seed), dark);
        QStringList mismatches;
        // The first loop finds roles that are unknown or have the wrong colour, the second finds
        // roles the reference does not have. Either one alone would let a gap through.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const std::optional<uint32_t> actual = scheme.role(it.key().toStdString());
            if (!actual)
                mismatches << QStringLiteral("%1: not a scheme role").arg(it.key());
            else if (hex(*actual) != it.value().toString())
                mismatches
                    << QStringLiteral("%1: got %2, expected %3").arg(it.key(), hex(*actual), it.value().toString());
        }
        for (std::string_view name : MaterialScheme::roleNames()) {
            // A string_view need not end in a null character, so the length is passed along.
            const QString role = QString::fromLatin1(name.data(), qsizetype(name.size()));
            if (!expected.contains(role))
                mismatches << QStringLiteral("%1: missing from the reference").arg(role);
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(QStringLiteral("%1 %2: ").arg(seed, dark ? "dark" : "light")
                                                  + mismatches.join(QLatin1String("; "))));
    }

    void seedHctMatchesReference_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QJsonObject>("expected");
        for (auto it = m_vectorSeeds.begin(); it != m_vectorSeeds.end(); ++it)
            QTest::addRow("%s", qPrintable(it.key())) << it.key() << it.value()[QLatin1String("seedHct")].toObject();
    }

    // The forward CAM16 transform on its own: the scheme only uses the hue, so
    // a chroma or tone fault would not show up in the role colours.
    void seedHctMatchesReference() {
        QFETCH(QString, seed);
        QFETCH(QJsonObject, expected);
        const Hct hct = Hct::fromArgb(argbFromHex(seed));
        // The expected values are rounded, so they are compared with a tolerance: 12.34564 matches
        // a printed 12.3456, while 12.34567 does not.
        const double hue = expected[QLatin1String("hue")].toDouble();
        const double chroma = expected[QLatin1String("chroma")].toDouble();
        const double tone = expected[QLatin1String("tone")].toDouble();
        QVERIFY2(matches4dp(hct.hue, hue), qPrintable(QStringLiteral("hue %1 vs %2").arg(hct.hue).arg(hue)));
        QVERIFY2(matches4dp(hct.chroma, chroma),
                 qPrintable(QStringLiteral("chroma %1 vs %2").arg(hct.chroma).arg(chroma)));
        QVERIFY2(matches4dp(hct.tone, tone), qPrintable(QStringLiteral("tone %1 vs %2").arg(hct.tone).arg(tone)));
    }

    // Whole tone tables (including tones no role uses) and key colours of the
    // six palettes of one seed.
    void paletteTonesMatchReference() {
        const Hct seed = Hct::fromArgb(argbFromHex(m_seedFile[QLatin1String("seed")].toString()));
        const QJsonObject palettes = m_seedFile[QLatin1String("palettes")].toObject();
        // Guards against a fixture with missing palettes, which would shorten the loop without
        // failing.
        QCOMPARE(palettes.size(), 6);
        QStringList mismatches;
        for (auto it = palettes.begin(); it != palettes.end(); ++it) {
            const QJsonObject ref = it.value().toObject();
            // Tried in turn: the seed's hue, the seed's hue turned by 60 degrees, and the printed
            // value as it stands. The turn wraps round, so 330 becomes 30. A rounded hue could
            // shift a colour by one step and fail the exact comparison below.
            const double refHue = ref[QLatin1String("hue")].toDouble();
            // The printed hue is rounded; use the exact seed hue where it is the seed's.
            const double hue = matches4dp(seed.hue, refHue) ? seed.hue
                               : matches4dp(std::fmod(seed.hue + 60.0, 360.0), refHue)
                                   ? std::fmod(seed.hue + 60.0, 360.0)
                                   : refHue;
            const TonalPalette palette(hue, ref[QLatin1String("chroma")].toDouble());
            const QJsonObject tones = ref[QLatin1String("tones")].toObject();
            // The keys are tones written as text, so "40" asks the palette for tone 40.
            for (auto t = tones.begin(); t != tones.end(); ++t) {
                const QString got = hex(palette.tone(t.key().toDouble()));
                if (got != t.value().toString())
                    mismatches << QStringLiteral("%1 tone %2: got %3, expected %4")
                                      .arg(it.key(), t.key(), got, t.value().toString());
            }
            const QString key = ref[QLatin1String("keyColor")][QLatin1String("hex")].toString();
            if (hex(palette.keyColor()) != key)
                mismatches
                    << QStringLiteral("%1 key colour: got %2, expected %3").arg(it.key(), hex(palette.keyColor()), key);
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1String("; "))));
    }

    void solverExtremes_data() {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no chroma, tone 0") << 0.0 << 0.0 << 0.0 << QStringLiteral("#000000");
        QTest::newRow("no chroma, tone 50 is L* 50 grey") << 0.0 << 0.0 << 50.0 << QStringLiteral("#777777");
        QTest::newRow("no chroma, tone 100") << 0.0 << 0.0 << 100.0 << QStringLiteral("#FFFFFF");
        // Tone 0 leaves only black and tone 100 only white, so a chroma of 200 has to give way to
        // the tone.
        QTest::newRow("huge chroma, tone 0") << 300.0 << 200.0 << 0.0 << QStringLiteral("#000000");
        QTest::newRow("huge chroma, tone 100") << 120.0 << 200.0 << 100.0 << QStringLiteral("#FFFFFF");
    }

    void solverExtremes() {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        QFETCH(QString, expected);
        QCOMPARE(hex(hctSolve(hue, chroma, tone)), expected);
    }

    // Solving a colour's own measured HCT must give the colour back: the
    // forward transform and the solver have to agree to well under one 8-bit
    // step across the whole cube (it holds for all 2^24 colours; a grid keeps
    // the test fast while still covering the cube's faces and corners).
    void hctRoundTrip() {
        QStringList failures;
        // Steps of 5 from 0 to 255 give 52 values a channel and 140608 colours. As 255 is a
        // multiple of 5, the upper faces of the cube are included; a step of 4 would miss them.
        for (int r = 0; r <= 255; r += 5)
            for (int g = 0; g <= 255; g += 5)
                for (int b = 0; b <= 255; b += 5) {
                    const uint32_t argb = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                    const Hct hct = Hct::fromArgb(argb);
                    const uint32_t back = hctSolve(hct.hue, hct.chroma, hct.tone);
                    // Only the first ten failures are kept, so a broad fault does not produce an
                    // endless message.
                    if (back != argb && failures.size() < 10)
                        failures << QStringLiteral("%1 -> %2").arg(hex(argb), hex(back));
                }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String("; "))));
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestMaterialScheme)

#include "tst_material_scheme.moc"

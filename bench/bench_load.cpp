// SPDX-License-Identifier: Apache-2.0

// How much MapsRepo::init costs beyond the unavoidable: reading every map
// file and parsing it with the same JSON reader.
#include "bench_common.h"
#include "services/maps_repo.h"
#include "util/start_detached.h"

#include "util/json_tree.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kMaps = 2000;
constexpr int kNodes = 30;
const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 9;

// The floor: list the directory, read each file, parse it with the reader
// the repository uses. Nothing else.
int readAndParse(const QString &dir) {
    int objects = 0;
    const QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (!name.endsWith(u".json"))
            continue;
        QFile f(d.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const auto tree = JsonTree::parse(f.readAll());
        objects += tree && tree->root().isObject();
    }
    return objects;
}

// The same maps with every key written in \u escapes, as some tools write
// them: valid JSON that must not cost more to start with.
void escapeKeys(const QString &from, const QString &to) {
    QDir().mkpath(to);
    static const QRegularExpression key(QStringLiteral("\"([A-Za-z]+)\":"));
    const QDir d(from);
    for (const QString &name : d.entryList(QDir::Files)) {
        QFile in(d.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(in.readAll());
        QString out;
        qsizetype last = 0;
        for (auto it = key.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            out += u'"';
            for (QChar c : m.capturedView(1))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            out += QStringLiteral("\":");
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        QFile o(QDir(to).filePath(name));
        if (o.open(QIODevice::WriteOnly))
            o.write(out.toUtf8());
    }
}

int loadRepo(const QString &base) {
    MapsRepo repo(base);
    bool done = false;
    auto load = [&]() -> QCoro::Task<> {
        co_await repo.init();
        done = true;
    };
    startDetached(load());
    while (!done)
        QCoreApplication::processEvents();
    return int(repo.all().size());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString mapsDir = tmp.path() + QStringLiteral("/maps");
    writeMaps(mapsDir, kMaps, kNodes);
    readAndParse(mapsDir); // warm the page cache

    std::vector<double> floorTimes, initTimes, ratios;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate which goes first, so neither always meets a warmer cache.
        double floorTime = 0, initTime = 0;
        for (int half = 0; half < 2; ++half) {
            const bool floorNow = (run + half) % 2 == 0;
            const auto start = std::chrono::steady_clock::now();
            const int n = floorNow ? readAndParse(mapsDir) : loadRepo(tmp.path());
            (floorNow ? floorTime : initTime) = secondsSince(start);
            if (n != kMaps) {
                std::fprintf(stderr, "expected %d maps, got %d\n", kMaps, n);
                return 1;
            }
        }
        floorTimes.push_back(floorTime);
        initTimes.push_back(initTime);
        ratios.push_back(initTime / floorTime);
    }

    std::printf("maps: %d of %d nodes and %d links\n", kMaps, kNodes, kNodes);
    std::printf("floor (read + parse): median %.1f ms\n", median(floorTimes) * 1e3);
    std::printf("MapsRepo.init: median %.1f ms, %.1f us per map\n", median(initTimes) * 1e3,
                median(initTimes) * 1e6 / kMaps);
    // Escaped keys against plain ones, the same maps, alternating.
    QTemporaryDir escapedBase;
    escapeKeys(mapsDir, escapedBase.path() + QStringLiteral("/maps"));
    std::vector<double> escapedRatios, plainFloors, escapedFloors;
    for (int run = 0; run < kRuns; ++run) {
        double plain = 0, escaped = 0;
        for (int half = 0; half < 2; ++half) {
            const bool plainNow = (run + half) % 2 == 0;
            const QString base = plainNow ? tmp.path() : escapedBase.path();
            const auto floorStart = std::chrono::steady_clock::now();
            readAndParse(base + QStringLiteral("/maps"));
            (plainNow ? plainFloors : escapedFloors).push_back(secondsSince(floorStart));
            const auto start = std::chrono::steady_clock::now();
            const int n = loadRepo(base);
            (plainNow ? plain : escaped) = secondsSince(start);
            if (n != kMaps) {
                std::fprintf(stderr, "expected %d maps with escaped keys, got %d\n", kMaps, n);
                return 1;
            }
        }
        escapedRatios.push_back(escaped / plain);
    }
    // The escaped files are larger; reading and parsing them alone costs this much more.
    std::printf("escaped_floor_ratio %.3f (read + parse, escaped / plain)\n",
                median(escapedFloors) / median(plainFloors));
    std::printf("escaped_keys_ratio %.3f (escaped keys / plain keys, MapsRepo.init)\n", median(escapedRatios));
    std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    std::printf("load_ratio %.3f\n", median(ratios));
    return 0;
}

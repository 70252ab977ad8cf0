// SPDX-License-Identifier: Apache-2.0

// Sync speed against localbase over a throwaway PostgreSQL cluster: the first
// pull of 3,000 maps into an empty device, and how long a save on device A
// takes to reach device B's repository, over 100 edits. First, without a
// server, the three-way merge of two 2,000-node maps with 200 changes on
// each side, beside a floor: one pass that visits every node of the three
// maps by id, which any merge must do.
//   build/bench/bench_sync
#include "bench_common.h"
#include "models/map_merge.h"
#include "sync_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

using Device = SyncDevice;

// Turns the event loop in small steps until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool signIn(Device &d, LocalbaseProcess &server, const QString &email) {
    await(d.auth->requestOtp(email));
    await(d.auth->verifyOtp(email, server.lastCode(email)));
    return waitUntil([&] { return d.idle(); }, 120'000);
}

// Both sides' changes: texts (some of one node on both sides, in different
// words), moves, deletions, additions and links.
void change(Corvala &map, QRandomGenerator &rng, const QString &side, int changes) {
    for (int i = 0; i < changes; ++i) {
        const int row = int(rng.bounded(map.nodes.size()));
        switch (i % 5) {
        case 0: map.nodes[row].text += u' ' + side; break;
        case 1: map.nodes[row].text.prepend(side + u' '); break;
        case 2: map.nodes[row].x += 40; break;
        case 3:
            map.edges.removeIf([&](const MapEdge &e) { return e.from == map.nodes[row].id || e.to == map.nodes[row].id; });
            map.nodes.removeAt(row);
            break;
        default: {
            MapNode n{map.newNodeId(), side + QStringLiteral(" ny"), double(i), double(i), 140, 64};
            map.edges.append(MapEdge{map.nodes[row].id, n.id});
            map.nodes.append(n);
        }
        }
    }
}

void benchMerge() {
    constexpr int kNodes = 2000, kChanges = 200, kRounds = 21;
    QRandomGenerator rng(11);
    const MapPtr base = generatedMap(0, kNodes, rng);
    Corvala local = *base, remote = *base;
    change(local, rng, QStringLiteral("här"), kChanges);
    change(remote, rng, QStringLiteral("där"), kChanges);
    std::vector<double> merges, floors;
    qsizetype kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        const MapMerge m = mergeMaps(base.get(), local, remote);
        merges.push_back(secondsSince(t0) * 1000);
        kept += m.map.nodes.size();
        t0 = std::chrono::steady_clock::now();
        QHash<QString, const MapNode *> byId;
        byId.reserve(kNodes * 2);
        for (const Corvala *map : {base.get(), &local, &remote})
            for (const MapNode &n : map->nodes)
                byId.insert(n.id, &n);
        floors.push_back(secondsSince(t0) * 1000);
        kept += byId.size();
    }
    std::printf("merge_%d_nodes_%d_changes_ms %.2f\n", kNodes, kChanges, median(merges));
    std::printf("merge_floor_ms %.2f\n", median(floors));
    std::printf("merge_ratio_to_floor %.1f\n", median(merges) / std::max(1e-6, median(floors)));
    if (kept == 0)
        std::printf("(nothing merged)\n");
}

// Three times the server's row cap, so that the pull reads in pages.
constexpr int kMaps = 3000;

int run(LocalbaseProcess &server) {
    const QString email = QStringLiteral("bench@example.com");
    Device a(server);
    QRandomGenerator rng(7);
    for (int i = 0; i < kMaps; ++i)
        await(a.maps->save(generatedMap(i, 12, rng), {.silent = true}));
    auto t0 = std::chrono::steady_clock::now();
    if (!signIn(a, server, email)) {
        std::fprintf(stderr, "device A never reached idle: %s\n", qPrintable(a.sync->lastError()));
        return 1;
    }
    std::printf("first_upload_%d_maps_s %.3f\n", kMaps, secondsSince(t0));

    Device b(server);
    t0 = std::chrono::steady_clock::now();
    if (!signIn(b, server, email) || b.maps->all().size() != kMaps) {
        std::fprintf(stderr, "device B pulled %d maps: %s\n", int(b.maps->all().size()),
                     qPrintable(b.sync->lastError()));
        return 1;
    }
    std::printf("pull_%d_maps_s %.3f\n", kMaps, secondsSince(t0));

    std::vector<double> times;
    const MapList maps = a.maps->all();
    for (int i = 0; i < 100; ++i) {
        MapPtr map = maps[i * 7 % maps.size()];
        map->title = QStringLiteral("Ändring %1").arg(i);
        const QString id = map->id;
        const QString title = map->title;
        const auto start = std::chrono::steady_clock::now();
        await(a.state->save(map));
        const bool arrived = waitUntil(
            [&] {
                const MapPtr there = b.maps->byId(id);
                return there && there->title == title;
            },
            10'000);
        if (!arrived) {
            std::fprintf(stderr, "edit %d never reached device B\n", i);
            return 1;
        }
        times.push_back(secondsSince(start) * 1000);
    }
    std::printf("propagation_median_ms %.1f\n", median(times));
    std::printf("propagation_p95_ms %.1f\n", percentile(times, 95));
    std::printf("sync_p95_ms %.1f\n", percentile(times, 95));
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    benchMerge();
    // Not inside a private temporary directory: run as root, the cluster
    // belongs to the postgres user, who must reach it. pg.sh makes it 0700.
    const QString pg =
        QDir::tempPath() + QStringLiteral("/corvala-bench-pg-%1").arg(QCoreApplication::applicationPid());
    const QString pgScript = QStringLiteral(CORVALA_SOURCE_DIR "/backend/pg.sh");
    if (QProcess::execute(pgScript, {QStringLiteral("start"), pg}) != 0) {
        std::fprintf(stderr, "PostgreSQL did not start\n");
        return 1;
    }
    qputenv("PGHOST", pg.toUtf8());
    qputenv("PGUSER", "postgres");
    int rc = 1;
    {
        LocalbaseProcess server;
        if (server.start(QStringLiteral("bench_sync")))
            rc = run(server);
        else
            std::fprintf(stderr, "localbase did not start\n");
    }
    QProcess::execute(pgScript, {QStringLiteral("stop"), pg});
    return rc;
}

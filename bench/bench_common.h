// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// A map of `nodes` boxes with as many links, spread like a real one.
inline MapPtr generatedMap(int index, int nodes, QRandomGenerator &rng) {
    MapPtr map = Corvala::empty(QStringLiteral("Karta %1").arg(index));
    map->tags = {QStringLiteral("tagg%1").arg(index % 7), QStringLiteral("projekt")};
    for (int i = 0; i < nodes; ++i) {
        MapNode n;
        n.id = map->newNodeId();
        n.text = QStringLiteral("Idé nummer %1 i karta %2").arg(i).arg(index);
        // Each coordinate falls from -1500 up to, but not including, 1500.
        n.x = rng.bounded(3000.0) - 1500.0;
        n.y = rng.bounded(3000.0) - 1500.0;
        map->nodes.append(n);
    }
    // Links need a second pass because a target may be any node, later ones included. It may also
    // be the node itself or repeat an earlier link.
    for (int i = 0; i < nodes; ++i)
        map->edges.append(MapEdge{map->nodes[i].id, map->nodes[rng.bounded(nodes)].id});
    return map;
}

// With `fixedDate` the maps were last changed a second apart on a fixed day,
// so that pictures taken at different times compare.
inline void writeMaps(const QString &mapsDir, int count, int nodes, bool fixedDate = false) {
    QDir().mkpath(mapsDir);
    QRandomGenerator rng(42);
    const std::optional<DateTime> when = DateTime::fromFields(2026, 3, 14, 10, 30, 0, 0, false);
    for (int i = 0; i < count; ++i) {
        const MapPtr map = generatedMap(i, nodes, rng);
        if (fixedDate && when)
            map->createdAt = map->updatedAt = DateTime::fromLocalMicros(when->microsSinceEpoch() + i * 1000000LL);
        QFile f(mapsDir + u'/' + map->id + QStringLiteral(".json"));
        f.open(QIODevice::WriteOnly);
        f.write(map->toJson());
    }
}

// Sorts its own copy, so the caller's order survives. The list must not be empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Takes a sorted element without interpolating: for 10 values and p = 95, 9.5 truncates to index
// 9. The clamp keeps p = 100 inside the list, which must not be empty.
inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())))];
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak resident memory in MiB.
// A figure of /proc/self/status in MiB: VmHWM the peak, VmRSS the present.
inline double statusMiB(const QByteArray &key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

inline double peakMemoryMiB() { return statusMiB("VmHWM"); }
inline double memoryMiB() { return statusMiB("VmRSS"); }

// The resident memory now, split into the process's own pages and the pages
// of mapped files (the libraries, Mesa's compiler the largest), which the
// program cannot shrink.
inline void printMemory(const QString &when) {
    std::printf("memory %s: %.1f MiB (private %.1f, files %.1f)\n", qPrintable(when), memoryMiB(),
                statusMiB("RssAnon") + statusMiB("RssShmem"), statusMiB("RssFile"));
}

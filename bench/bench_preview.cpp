// SPDX-License-Identifier: Apache-2.0

// Time to draw one gallery thumbnail (30 nodes, 30 links, a card at 1280 px).
#include "bench_common.h"
#include "map_preview.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

// Renders 200 generated maps one at a time, round after round, and prints the median and 95th
// percentile of the single render times.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    // A fixed seed repeats the same random sequence on every run.
    QRandomGenerator rng(7);
    std::vector<MapPtr> maps;
    for (int i = 0; i < 200; ++i)
        maps.push_back(generatedMap(i, 30, rng));
    std::vector<double> ms;
    // The default of 5 rounds over 200 maps gives 1000 samples.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    for (int round = 0; round < rounds; ++round)
        for (const MapPtr &m : maps) {
            const auto start = std::chrono::steady_clock::now();
            const QImage image =
                MapPreview::render(m.get(), QSize(286, 130), 1.0, 18, QColor(0x22D3C5), Qt::white, true, 15, 0);
            // Taken while the image is still alive, so freeing it is not timed.
            ms.push_back(secondsSince(start) * 1000);
        }
    std::printf("thumbnail render: median %.3f ms, p95 %.3f ms\n", median(ms), percentile(ms, 95));
    std::printf("preview_render_median_ms %.3f\n", median(ms));
    return 0;
}

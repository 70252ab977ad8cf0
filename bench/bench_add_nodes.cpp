// SPDX-License-Identifier: Apache-2.0

// What adding a node costs as a map grows: 100,000 adds through the editor,
// timed per block of 10,000. A cost that grows with the map shows as a last
// block much slower than the first; the floor is the same number of nodes
// appended to a plain list, the cheapest way to hold them.
#include "app_services.h"
#include "bench_common.h"
#include "editor/editor_controller.h"
#include "util/start_detached.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kAdds = 100'000;
constexpr int kBlock = 10'000;

template <typename Task>
void runToEnd(Task task) {
    bool done = false;
    auto wrap = [&](Task t) -> QCoro::Task<> {
        co_await t;
        done = true;
    };
    startDetached(wrap(std::move(task)));
    while (!done)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    AppServices services;
    runToEnd(AppServices::start(services, {.dataDir = dir.path(), .backendUrl = {}, .backendKey = {}}));
    MapPtr map = Corvala::empty(QStringLiteral("Stor"));
    runToEnd(services.state->save(map));

    EditorController editor;
    editor.setState(services.state.get());
    editor.open(map->id);

    std::vector<double> blocks;
    const auto all = std::chrono::steady_clock::now();
    for (int b = 0; b < kAdds / kBlock; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i)
            editor.addNode();
        blocks.push_back(secondsSince(start));
    }
    const double total = secondsSince(all);

    // The floor: the same nodes appended to a list.
    const auto floorStart = std::chrono::steady_clock::now();
    QList<MapNode> plain;
    for (int i = 0; i < kAdds; ++i)
        plain.append(MapNode{map->newNodeId(), QString(), double(i), 0, 140, 64});
    const double floor = secondsSince(floorStart);

    if (map->nodes.size() != kAdds) {
        std::fprintf(stderr, "expected %d nodes, got %d\n", kAdds, int(map->nodes.size()));
        return 1;
    }
    std::printf("adds: %d, undo steps kept: %d\n", kAdds, editor.undoCount());
    std::printf("first block of %d: %.1f ms, last: %.1f ms\n", kBlock, blocks.front() * 1e3, blocks.back() * 1e3);
    std::printf("growth_ratio %.2f (last block / first block; 1 when an add costs the same at any size)\n",
                blocks.back() / blocks.front());
    std::printf("add_nodes_s %.3f\n", total);
    std::printf("add_ratio %.1f (all adds / appending to a plain list)\n", total / floor);
    editor.leave();
    runToEnd([&]() -> QCoro::Task<> { co_return; }());
    services.shutdown();
    return 0;
}

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the program (without tests, benchmarks and tools) with clazy, the
# Qt-aware compiler checks (Debian's clazy), at level 1 into build-clazy/,
# and lists what it finds in src/. Fails on any finding in a file that is not
# in `pending` below. CI runs it after the tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" # the packages
build="$root/build-clazy"

# Files whose findings are still to be fixed: shown, but not failing the
# run. The list only gets shorter.
pending=(
    src/core/backend/backend_project.cpp
    src/core/backend/supabase_client.cpp
    src/core/editor/editor_controller.cpp
    src/core/services/outbox.cpp
    src/core/services/sync_service.cpp
    src/ui/editor/canvas_nodes.cpp
)

export CLAZY_CHECKS=level1
# Qt's own headers and the generated sources are not ours to change.
export CLAZY_IGNORE_DIRS="(/usr/include/.*|.*_autogen/.*|.*/\.rcc/.*|.*qmltyperegistrations.*)"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clazy \
        -DBUILD_TESTING=OFF -DCORVALA_BUILD_BENCHMARKS=OFF -DCORVALA_BUILD_TOOLS=OFF >/dev/null
fi
# Every source again, so that each finding is printed on every run.
cmake --build "$build" --target clean >/dev/null
log="$build/clazy.log"
cmake --build "$build" -- -k 0 >"$log" 2>&1 || {
    grep -E 'error:' "$log" >&2 || tail -20 "$log" >&2
    echo "clazy.sh: the build with clazy failed" >&2
    exit 1
}

findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: .*\[-Wclazy-' "$log" | sed "s|^$root/||" | sort -u || true)
failing=0
shown=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    file=${line%%:*}
    case "$file" in src/*) ;; *) continue ;; esac
    shown=$((shown + 1))
    if [[ " ${pending[*]} " == *" $file "* ]]; then
        echo "pending: $line"
    else
        echo "$line"
        failing=$((failing + 1))
    fi
done <<<"$findings"
echo "clazy level 1: $shown findings in src/, $failing outside the pending files"
[ $failing -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds every test again with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitized/ and runs the core tests there (those without a
# window): a stray read, a leak or an overflow fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" # the packages (and the normal build)

build="$root/build-sanitized"
if [ ! -f "$build/build.ninja" ]; then
    # -O1 keeps the build and the runs reasonably fast and the reports exact.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
        -DCORVALA_SANITIZE=address,undefined -DCORVALA_BUILD_BENCHMARKS=OFF -DCORVALA_BUILD_TOOLS=OFF >/dev/null
fi
cmake --build "$build" -- --quiet | { grep -v '^ninja: no work to do\.$' || true; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
cd "$build"
exec ctest --output-on-failure -j2 -L core "$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The C++ sources against .clang-format.
#   scripts/format.sh --check [FILE…]   list the files that differ (all tracked
#                                       sources without FILEs); fails if any do
#   scripts/format.sh [FILE…]           rewrite them in place
# The build's targets `format-check` and `format` run it over every file git
# tracks; the pre-commit hook (scripts/pre-commit) over the staged ones.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || {
    echo "format.sh: $clang_format not found (Debian's clang-format)" >&2
    exit 2
}

files=()
if [ $# -gt 0 ]; then
    for f in "$@"; do
        case "$f" in *.cpp | *.h | *.h.in) [ -f "$f" ] && files+=("$f") ;; esac
    done
else
    while IFS= read -r -d '' f; do
        [ -f "$f" ] && [ ! -L "$f" ] && files+=("$f")
    done < <(git ls-files -z -- '*.cpp' '*.h' '*.h.in')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $check -eq 0 ]; then
    "$clang_format" -i --style=file "${files[@]}"
    exit 0
fi

differ=0
for f in "${files[@]}"; do
    warnings=$("$clang_format" --style=file --dry-run "$f" 2>&1 | grep -c 'warning:' || true)
    if [ "$warnings" -gt 0 ]; then
        echo "$f: $warnings lines differ from .clang-format"
        differ=$((differ + 1))
    fi
done
if [ $differ -gt 0 ]; then
    echo "$differ of ${#files[@]} files differ from .clang-format (scripts/format.sh FILE… rewrites them)"
    exit 1
fi

#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
#
# The program started twice on one data folder, as a double-click on a
# .canvas file does while it runs: the second start hands its file to the
# first, which imports it, and ends with success; the first runs on.
#   second_start.sh path/to/corvala
set -u
corvala=$1
root=$(mktemp -d)
first=
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- the first start said:" >&2; cat "$root/first.log" >&2; exit 1; }

export XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_RUNTIME_DIR=$root/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
maps=$XDG_DATA_HOME/corvala/maps

"$corvala" >"$root/first.log" 2>&1 &
first=$!
for _ in $(seq 200); do
    compgen -G "$XDG_RUNTIME_DIR/corvala-*.socket" >/dev/null && break
    sleep 0.05
done
compgen -G "$XDG_RUNTIME_DIR/corvala-*.socket" >/dev/null || fail "the first start made no socket in \$XDG_RUNTIME_DIR"
[ -f "$XDG_DATA_HOME/corvala/instance.lock" ] || fail "the first start holds no lock"

mkdir "$root/files"
printf '%s' '{"nodes":[{"id":"a","type":"text","text":"Packa","x":0,"y":0,"width":200,"height":80}]}' \
    >"$root/files/Resa med tåg.canvas"
# A path relative to the second start's own folder.
said=$(cd "$root/files" && "$corvala" "Resa med tåg.canvas") || fail "the second start ended with $?"
[ "$said" = "Corvala körs redan och öppnar filen där." ] || fail "the second start said: $said"
for _ in $(seq 200); do
    grep -qs '"title":"Resa med tåg"' "$maps"/*.json && break
    sleep 0.05
done
grep -qs '"title":"Resa med tåg"' "$maps"/*.json || fail "the first start did not import the file"

said=$("$corvala") || fail "a start without a file ended with $?"
[ "$said" = "Corvala körs redan och visar sitt fönster." ] || fail "a start without a file said: $said"
kill -0 "$first" 2>/dev/null || fail "the first start is gone"
[ "$(ls "$maps" | wc -l)" -eq 1 ] || fail "expected one map, found: $(ls "$maps")"

# Its help needs no running program and asks none.
"$corvala" --help | grep -q "^Användning:" || fail "--help"

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# check_translations.sh TS LUPDATE SOURCES [LUPDATE OPTIONS...]
# Fails when the translation TS has an entry without its translation, or when
# lupdate, run over SOURCES as the update target runs it, would add one.
set -euo pipefail
ts=$1 lupdate=$2 sources=$3
shift 3

# Entries lupdate marks unfinished, vanished or obsolete, and empty translations.
unfinished() {
    grep -nE 'type="(unfinished|vanished|obsolete)"|<translation>\s*</translation>|<translation/>|<numerusform>\s*</numerusform>|<numerusform/>' "$1" || true
}

status=0
found=$(unfinished "$ts")
if [ -n "$found" ]; then
    echo "$ts has entries without a translation:"
    echo "$found"
    status=1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$ts" "$tmp/check.ts"
"$lupdate" -silent "$@" "$sources" -ts "$tmp/check.ts"
found=$(unfinished "$tmp/check.ts")
if [ -n "$found" ]; then
    echo "Texts of the sources without a translation in $ts (build the target update_translations and translate them):"
    grep -B3 -E 'type="unfinished"' "$tmp/check.ts" | grep '<source>' || true
    status=1
fi
exit $status

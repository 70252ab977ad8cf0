#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Retakes the screenshots named in the AppStream metadata with
# scripts/screenshot.sh, on the maps in data/ (copied first: the program
# writes into its data folder).
#   packaging/screenshots/take.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
shot() { # NAME SECONDS
    rm -rf "$scratch/data"
    cp -r "$here/data" "$scratch/data"
    XDG_DATA_HOME="$scratch/data" "$root/scripts/screenshot.sh" "$here/$1.png" "$2" 1280x800 >/dev/null
    echo "$here/$1.png"
}
# The intro screen shows for five seconds once the window is up, then the
# gallery fades in.
shot intro 4
shot gallery 11

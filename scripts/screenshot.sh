#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts Corvala in a virtual X display, waits, and saves a screenshot.
#   scripts/screenshot.sh OUT.png [SECONDS] [WIDTHxHEIGHT]
# Set XDG_DATA_HOME to show other data.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:?output png}")
wait=${2:-3}
size=${3:-1280x800}
"$root/scripts/setup.sh"
if ! command -v import >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -qq imagemagick >/dev/null
fi
xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
    '$root/build/src/app/corvala' & app=\$!
    sleep $wait
    import -window root '$out'
    kill \$app
"
echo "$out"

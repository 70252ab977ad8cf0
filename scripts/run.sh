#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds Corvala when needed and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found (DISPLAY or WAYLAND_DISPLAY). Start Corvala from a desktop session," >&2
    echo "or under Xvfb: xvfb-run -a -s '-screen 0 1280x800x24' scripts/run.sh" >&2
    exit 1
fi
exec "$root/build/src/app/corvala" "$@"

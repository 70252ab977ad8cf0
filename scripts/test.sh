#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds Corvala and its tests when needed and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root/build"
exec ctest --output-on-failure -j2 "$@"

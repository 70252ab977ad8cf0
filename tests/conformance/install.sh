#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the pinned official client into DEST (under the build tree), once:
# nothing is fetched again while the lock file is unchanged.
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
if cmp -s "$src/package-lock.json" "$dest/package-lock.json" \
    && [ -f "$dest/node_modules/@supabase/supabase-js/package.json" ]; then
    exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$dest/"
cd "$dest"
# Exactly what the lock file names, checked against its hashes; no install
# scripts run.
npm ci --no-audit --no-fund --ignore-scripts --loglevel=error

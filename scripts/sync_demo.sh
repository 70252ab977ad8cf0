#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sync between two windows on one machine: starts localbase over a throwaway
# PostgreSQL cluster, builds Corvala against it (in build-demo/, once), and
# opens two windows, each with its own data directory.
#   scripts/sync_demo.sh
# Sign in with the same address in both; the codes are printed here (and
# served at <url>/localbase/inbox?email=...). Closing this script (Ctrl-C)
# ends the windows, localbase and the cluster; the devices' data stays in
# build-demo/device-a and build-demo/device-b.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run it from a desktop session, or under Xvfb:" >&2
    echo "  xvfb-run -a -s '-screen 0 2600x900x24' scripts/sync_demo.sh" >&2
    exit 1
fi
demo="$root/build-demo"
port=${CORVALA_DEMO_PORT:-54321}
mkdir -p "$demo"
chmod 0700 "$demo"

# A signing secret of this machine's own, kept for the next run so that the
# key built into the demo program stays valid. Never on a command line.
secret_file="$demo/jwt-secret"
if [ ! -s "$secret_file" ]; then
    (umask 077; head -c 36 /dev/urandom | base64 | tr -d '\n/+=' >"$secret_file")
fi

[ -f "$root/build/build.ninja" ] || cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$root/build" -j2 localbase >/dev/null

# Outside build-demo/: run as root, the cluster belongs to the postgres user.
pg="/tmp/corvala-demo-pg-$port"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    "$root/backend/pg.sh" stop "$pg" || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
"$root/backend/pg.sh" start "$pg"

log="$demo/localbase.log"
: >"$log"
LOCALBASE_JWT_SECRET=$(cat "$secret_file") PGHOST="$pg" PGUSER=postgres \
    "$root/build/backend/localbase/localbase" --port "$port" --database corvala_demo >"$log" 2>&1 &
pids+=($!)
for _ in $(seq 600); do
    grep -q '^localbase url=' "$log" && break
    kill -0 "${pids[0]}" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
line=$(grep '^localbase url=' "$log" | head -1)
url=$(sed -E 's/.*url=([^ ]+).*/\1/' <<<"$line")
key=$(sed -E 's/.*anon_key=([^ ]+).*/\1/' <<<"$line")
echo "localbase at $url"

cmake -S "$root" -B "$demo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVALA_SUPABASE_URL="$url" -DCORVALA_SUPABASE_KEY="$key" >/dev/null
echo "Building the demo program (the first time takes a few minutes)…"
ninja -C "$demo/build" -j2 corvala >/dev/null

for device in device-a device-b; do
    mkdir -p "$demo/$device"
    XDG_DATA_HOME="$demo/$device" "$demo/build/src/app/corvala" &
    pids+=($!)
done
echo "Two windows are open (data in $demo/device-a and $demo/device-b)."
echo "Mailed codes appear below as they are sent. Ctrl-C ends the demo."
tail -n +1 -f "$log" | grep --line-buffered -i 'code' &
pids+=($!)
wait "${pids[1]}" "${pids[2]}" || true

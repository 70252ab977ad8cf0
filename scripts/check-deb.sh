#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package of the program alone (build-deb/, no tests,
# benchmarks or tools, with dpkg-buildflags' hardening), checks it with
# lintian, installs it in a clean Debian 12 root made with debootstrap, starts
# it there offscreen for a few seconds, and checks that it started without
# errors and made its data folder. Slow (a few minutes); CI does not run it.
# Needs root (debootstrap, chroot, mounts).
#   scripts/check-deb.sh [--build-in-root | --lintian-only]
# Any error or warning of lintian fails the check unless
# packaging/lintian-overrides (installed with the package, where lintian reads
# it) lets it pass, and every override there must say why in a comment above it.
# --lintian-only stops after lintian.
# --build-in-root builds the package in a clean root as well, one that has
# only the program's own build packages (no PostgreSQL, no Qt Test): slower,
# and the proof that the program alone builds with nothing more.
# CORVALA_DEBIAN_MIRROR names the Debian mirror; by default the one this
# machine's apt uses.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-deb"
seconds=${CORVALA_CHECK_SECONDS:-6}
build_in_root=0
lintian_only=0
[ "${1:-}" = "--build-in-root" ] && build_in_root=1
[ "${1:-}" = "--lintian-only" ] && lintian_only=1
# What building the program alone needs, and nothing for its tests.
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools
                qt6-websockets-dev qcoro-qt6-dev qt6-tools-dev qt6-l10n-tools dpkg-dev file)
options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCORVALA_BUILD_BENCHMARKS=OFF -DCORVALA_BUILD_TOOLS=OFF
         -DCORVALA_DPKG_BUILDFLAGS=ON)

if [ "$(id -u)" -ne 0 ]; then
    echo "check-deb.sh needs root: debootstrap and chroot" >&2
    exit 1
fi
tools=()
command -v debootstrap >/dev/null || tools+=(debootstrap)
command -v dpkg-shlibdeps >/dev/null || tools+=(dpkg-dev)
command -v lintian >/dev/null || tools+=(lintian)
if [ ${#tools[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tools[@]}" >/dev/null
fi

# The mirrors this machine's apt uses (one-line or deb822 sources).
mirror_for() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -oE 'https?://[^ ]+' | grep -E "/$1/?\$" | head -n1 || true
}
mirror=${CORVALA_DEBIAN_MIRROR:-$(mirror_for debian)}
security=$(mirror_for debian-security)
if [ -z "$mirror" ]; then
    echo "No Debian mirror found in /etc/apt; name one in CORVALA_DEBIAN_MIRROR" >&2
    exit 1
fi

# A pristine root made once and kept; every check runs in a fresh copy of it.
# Made when first needed: lintian alone needs none.
base="$build/chroot-base"
make_base() {
    [ -f "$base/.complete" ] && return
    echo "== debootstrap bookworm (once)"
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$build/debootstrap.log" 2>&1 ||
        { tail -n 20 "$build/debootstrap.log" >&2; exit 1; }
    touch "$base/.complete"
}
mkdir -p "$build"

mounted=()
unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
    mounted=()
}
trap unmount EXIT
# A fresh copy of the pristine root, with /proc, /dev and this machine's
# Debian mirrors.
fresh_root() {
    make_base
    # A run stopped by force may have left its mounts; removing the old copy
    # must never reach into this machine's /dev.
    local m
    for m in dev/pts dev proc; do
        if mountpoint -q "$1/$m"; then umount "$1/$m"; fi
    done
    rm -rf --one-file-system "$1"
    cp -a "$base" "$1"
    mount -t proc proc "$1/proc"
    mounted+=("$1/proc")
    mount --bind /dev "$1/dev"
    mounted+=("$1/dev")
    mount --bind /dev/pts "$1/dev/pts"
    mounted+=("$1/dev/pts")
    cp /etc/resolv.conf "$1/etc/resolv.conf"
    {
        echo "deb $mirror bookworm main"
        echo "deb $mirror bookworm-updates main"
        [ -z "$security" ] || echo "deb $security bookworm-security main"
    } >"$1/etc/apt/sources.list"
    chroot "$1" apt-get update -qq
}
in_root() { # ROOT COMMAND...
    local r=$1
    shift
    chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

if [ $build_in_root -eq 1 ]; then
    echo "== building the package in a clean root with only: ${build_packages[*]}"
    builder="$build/chroot-build"
    fresh_root "$builder"
    in_root "$builder" apt-get install -y -qq --no-install-recommends "${build_packages[@]}" >"$build/apt-build.log" 2>&1 ||
        { tail -n 30 "$build/apt-build.log" >&2; exit 1; }
    # Debian ships Qt Test's and Qt Quick Test's CMake files with the Qt
    # development packages; without them the root is a machine that lacks them.
    rm -rf "$builder"/usr/lib/x86_64-linux-gnu/cmake/Qt6Test "$builder"/usr/lib/x86_64-linux-gnu/cmake/Qt6QuickTest
    for p in postgresql libpq-dev; do
        ! in_root "$builder" dpkg -s "$p" >/dev/null 2>&1 || { echo "FAIL: $p in the build root" >&2; exit 1; }
    done
    mkdir -p "$builder/src"
    tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$builder/src" -xf -
    in_root "$builder" cmake -S /src -B /src/out -G Ninja "${options[@]}"
    in_root "$builder" nice -n 10 cmake --build /src/out -- -j2 --quiet
    echo "programs built: $(in_root "$builder" ninja -C /src/out -t targets all | grep -F EXECUTABLE_LINKER | cut -d: -f1)"
    in_root "$builder" sh -c 'cd /src/out && cpack -G DEB >/dev/null'
    rm -f "$build"/corvala_*.deb
    cp "$builder"/src/out/corvala_*_amd64.deb "$build/"
    unmount
    rm -rf --one-file-system "$builder"
else
    echo "== building the package"
    cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$build" -- --quiet
    rm -f "$build"/corvala_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
fi
deb=$(ls "$build"/corvala_*_amd64.deb)
echo "$(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

echo "== lintian"
overrides="$root/packaging/lintian-overrides"
# An override without its reason is itself a failure.
unexplained=$(awk '/^[[:space:]]*#/ { said = 1; next } /^[[:space:]]*$/ { said = 0; next }
                   { if (!said) print; said = 0 }' "$overrides")
if [ -n "$unexplained" ]; then
    echo "FAIL: overrides without a comment saying why:" >&2
    echo "$unexplained" | sed 's/^/  /' >&2
    exit 1
fi
set +e
lintian --display-info --pedantic --tag-display-limit 0 "$deb" >"$build/lintian.out" 2>&1
set -e
sed 's/^/  | /' "$build/lintian.out"
if grep -qE '^[EW]: ' "$build/lintian.out"; then
    echo "FAIL: lintian errors or warnings (fix them, or explain them in packaging/lintian-overrides)" >&2
    exit 1
fi
echo "OK: lintian finds no error or warning"
[ $lintian_only -eq 1 ] && exit 0

work="$build/chroot"
fresh_root "$work"
cp "$deb" "$work/tmp/"

echo "== apt-get install ./$(basename "$deb") (without recommended packages)"
inside() { in_root "$work" "$@"; }
inside apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$build/apt-install.log" 2>&1 ||
    { tail -n 30 "$build/apt-install.log" >&2; exit 1; }
grep -E '^(Setting up|Unpacking) corvala' "$build/apt-install.log" | head -n2
echo "$(grep -c '^Setting up' "$build/apt-install.log") packages set up"
inside dpkg -L corvala | grep -E 'bin/|applications/|metainfo/|/scalable/'

echo "== starting corvala offscreen for $seconds s, as a user"
inside useradd --create-home --uid 4242 tester
inside install -d -m 0700 -o 4242 -g 4242 /tmp/runtime-tester
data=/home/tester/data
set +e
chroot --userspec=4242:4242 "$work" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester \
    XDG_DATA_HOME="$data" XDG_RUNTIME_DIR=/tmp/runtime-tester QT_QPA_PLATFORM=offscreen \
    timeout "$seconds" corvala >"$build/corvala.out" 2>&1
status=$?
set -e
failed=0
# timeout's 124: the program was still running when it was stopped.
if [ $status -ne 124 ]; then
    echo "FAIL: corvala ended by itself with status $status" >&2
    failed=1
fi
if [ -s "$build/corvala.out" ]; then
    echo "its output:"
    sed 's/^/  | /' "$build/corvala.out"
fi
if grep -qiE 'module .* is not installed|not found|\.qml:[0-9]+|error|cannot|failed' "$build/corvala.out"; then
    echo "FAIL: errors in its output" >&2
    failed=1
fi
if [ -d "$work$data/corvala/maps" ]; then
    echo "data folder: $data/corvala/maps"
    ls -ld "$work$data/corvala/maps" "$work$data/corvala/templates" | sed 's/^/  /'
else
    echo "FAIL: no data folder $data/corvala/maps" >&2
    failed=1
fi
[ $failed -eq 0 ] && echo "OK: the package installs and the program starts in a clean Debian 12 root"
exit $failed

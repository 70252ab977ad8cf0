#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Shared set-up for run.sh and test.sh: installs the Debian packages the build
# needs when they are missing, then configures (once) and builds into build/.
# Quiet when there is nothing to do.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qcoro-qt6-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
    qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
    libgl1-mesa-dri xvfb xauth tzdata
    fonts-noto-core fonts-material-design-icons-iconfont
    qt6-websockets-dev postgresql-15 libpq-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    appstream desktop-file-utils libxml2-utils groff-base
    # The end-to-end journeys (tests/e2e): a window manager, input through
    # XTEST, window properties, screenshots and the accessibility bus.
    openbox xdotool x11-utils imagemagick dbus-daemon at-spi2-core python3-pyatspi
    # The checks of the sources: scripts/format.sh and scripts/clazy.sh.
    clang-format clazy
)
# The conformance test runs the official JavaScript client. A Node.js from
# elsewhere (with its own npm) is used as it is.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
while read -r name status; do
    [ "$status" = "installed" ] || missing+=("$name")
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
# Packages dpkg has never heard of print nothing at all.
for p in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || {
        [[ " ${missing[*]:-} " == *" $p "* ]] || missing+=("$p")
    }
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build="$root/build"
# CORVALA_WERROR=ON in the environment (CI sets it) makes every compiler
# warning an error; unset, a build configured before keeps its choice.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCORVALA_WERROR="${CORVALA_WERROR:-OFF}" >/dev/null
elif [ -n "${CORVALA_WERROR:-}" ] && ! grep -qx "CORVALA_WERROR:BOOL=$CORVALA_WERROR" "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -DCORVALA_WERROR="$CORVALA_WERROR" >/dev/null
fi
# Ninja prints only when it has work; its "no work to do" line is dropped too.
cmake --build "$build" -- --quiet | { grep -v '^ninja: no work to do\.$' || true; }

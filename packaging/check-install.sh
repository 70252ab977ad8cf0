#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs a build into a scratch root and checks that the desktop finds the
# program there: the binary, the desktop entry, an icon at every size and the
# scalable one, the AppStream metadata, and (appstreamcli validate-tree) that
# these agree with one another.
#   packaging/check-install.sh BUILD_DIR APP_ID VERSION SCRATCH_DIR
set -euo pipefail
build=${1:?build dir}
id=${2:?application id}
version=${3:?version}
root=${4:?scratch dir}

rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
[ -x "$usr/bin/corvala" ] || fail "no program at bin/corvala"
[ -f "$usr/share/applications/$id.desktop" ] || fail "no desktop entry $id.desktop"
[ -f "$usr/share/metainfo/$id.metainfo.xml" ] || fail "no metainfo $id.metainfo.xml"
[ -f "$usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
[ -f "$usr/share/doc/corvala/copyright" ] || fail "no licence at doc/corvala/copyright"
head -n1 "$usr/share/doc/corvala/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" ||
    fail "doc/corvala/copyright is not in the machine-readable format"
for size in 16 24 32 48 64 128 256 512; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    if [ ! -f "$png" ]; then
        fail "no ${size}px icon"
        continue
    fi
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done
grep -q "^Exec=corvala %f$" "$usr/share/applications/$id.desktop" || fail "the desktop entry does not start corvala with a file"
grep -q "^MimeType=application/x-json-canvas;$" "$usr/share/applications/$id.desktop" ||
    fail "the desktop entry does not open JSON Canvas files"
grep -q '<glob pattern="\*.canvas"/>' "$usr/share/mime/packages/$id.xml" 2>/dev/null ||
    fail "no shared-mime-info entry for *.canvas at mime/packages/$id.xml"
[ -f "$usr/share/man/man1/corvala.1.gz" ] || fail "no manual page man1/corvala.1.gz"
[ -f "$usr/share/doc/corvala/changelog.Debian.gz" ] || fail "no changelog.Debian.gz"
grep -q "^Icon=$id$" "$usr/share/applications/$id.desktop" || fail "the desktop entry does not name the icon $id"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo has no release $version"

appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
exit $failed

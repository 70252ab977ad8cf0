#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Puts the licence's SPDX line at the top of every source file of the
# repository that lacks it, in the file's own comment form (after a #! line):
#   // SPDX-License-Identifier: Apache-2.0     C++, QML, JavaScript
#   #  SPDX-License-Identifier: Apache-2.0     CMake, shell, Python
#   -- SPDX-License-Identifier: Apache-2.0     SQL
# Files that already carry one are left as they are, so running it again
# changes nothing. Data files (JSON, pictures, desktop and AppStream files,
# test fixtures) are not touched.
#   scripts/add-spdx.sh            add the line where it is missing
#   scripts/add-spdx.sh --check    list the files that lack it; fails if any do
#                                  (the test corvala_spdx)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check=0
[ "${1:-}" = "--check" ] && check=1
licence="SPDX-License-Identifier: Apache-2.0"

# The comment that starts a line in this file, or nothing for a file that is
# not source.
comment_for() {
    case "$1" in
        */fixtures/*) ;;
        *.cpp | *.h | *.h.in | *.qml | *.js | *.mjs) echo "//" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) echo "#" ;;
        *.sql) echo "--" ;;
        *)
            # Scripts without an extension, known by their #! line.
            head -n1 "$1" | grep -qE '^#!.*\b(ba)?sh\b' && echo "#"
            ;;
    esac
}

missing=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    prefix=$(comment_for "$file") || true
    [ -n "$prefix" ] || continue
    head -n5 "$file" | grep -q 'SPDX-License-Identifier:' && continue
    missing=1
    if [ $check -eq 1 ]; then
        echo "$file"
        continue
    fi
    tmp=$(mktemp)
    if head -n1 "$file" | grep -q '^#!'; then
        # The #! line must stay first; the licence joins the comment below it.
        { head -n1 "$file"; echo "$prefix $licence"; tail -n +2 "$file"; } >"$tmp"
    else
        { echo "$prefix $licence"; echo; cat "$file"; } >"$tmp"
    fi
    # Written through the old file, so that its mode (executable) stays.
    cat "$tmp" >"$file"
    rm -f "$tmp"
    echo "added: $file"
done < <(git ls-files -z)

[ $check -eq 1 ] && exit $missing
exit 0

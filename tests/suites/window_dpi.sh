#!/usr/bin/env bash
# The main window built in a Wine prefix whose system dpi is 144 (LogPixels in HKCU\Control Panel\Desktop):
# no text clipped, no controls overlapping, and the move back to 96 dpi laid out the same way.
#   tests/suites/window_dpi.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
[[ -f $build/quorvel_tests.exe ]] || { echo "window_dpi: no $build/quorvel_tests.exe (build the windows preset)" >&2; exit 1; }

# A prefix of its own, so that every other test keeps seeing 96 dpi.
export WINEPREFIX=$build/wineprefix-144dpi WINEDEBUG=-all
"$root/scripts/wine-prefix" "$WINEPREFIX"
if [[ ! -f $WINEPREFIX/.quorvel-144dpi ]]; then
    # Just after the prefix is made its server may still be ending, and a write then can fail:
    # try again after it has, and say so when the value never went in.
    for attempt in 1 2 3; do
        wineserver -w
        if env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/wine-exec" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
            >/dev/null 2>&1; then
            break
        fi
        [[ $attempt -lt 3 ]] || { echo "window_dpi: could not set LogPixels to 144 in $WINEPREFIX" >&2; exit 1; }
    done
    wineserver -w
    touch "$WINEPREFIX/.quorvel-144dpi"
fi
QUORVEL_EXPECT_DPI=144 "$root/scripts/wine-run" "$build/quorvel_tests.exe" --gtest_filter='WindowDpiTest.*'

#!/usr/bin/env bash
# Builds Quorvel.exe and starts it under Wine, then saves a screenshot and prints where.
#   scripts/run.sh [--keep]
# With a working $DISPLAY the program opens there as a normal window and keeps running after this script
# ends. Without one it runs in a Wine desktop on a private Xvfb: after the screenshot it is closed again,
# unless --keep is given, which keeps it (and prints the display) until Ctrl+C.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
keep=0
[[ ${1:-} == --keep ]] && keep=1

"$root/scripts/deps.sh"
cmake --preset windows -S "$root" >/dev/null
cmake --build "$root/build/windows" --target Quorvel wintext -j"$(nproc)"
build=$root/build/windows
exe=$build/Quorvel.exe
shot=$build/run-screenshot.png

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY

window_id() { xdotool search --name '^Quorvel$' 2>/dev/null | head -n1; }

# wintext finds the window the way Windows sees it, inside a Wine desktop too.
wait_for_window() {
    for _ in $(seq 30); do
        "$root/scripts/wine-exec" "$build/wintext.exe" --wait 1 Quorvel >/dev/null 2>&1 && return 0
        kill -0 "$app_pid" 2>/dev/null || return 1
    done
    return 1
}

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
    # The user's own screen: a prefix without a Wine desktop, so the window is an ordinary one.
    export WINEPREFIX=$build/wineprefix-user
    "$root/scripts/wine-prefix" --no-desktop "$WINEPREFIX"
    (cd "$build" && exec setsid "$root/scripts/wine-exec" "$exe" </dev/null >"$build/run.log" 2>&1) &
    app_pid=$!
    if ! wait_for_window; then
        echo "run: Quorvel.exe did not open its window (output in $build/run.log)" >&2
        exit 1
    fi
    sleep 2
    id=$(window_id)
    import -window "${id:-root}" "$shot"
    echo "run: Quorvel.exe is running on $DISPLAY (pid $app_pid)"
    echo "run: screenshot saved to $shot"
    exit 0
fi

# No display: a private Xvfb with a 1920x1080 Wine desktop, all ended again by their own ids.
export WINEPREFIX=$build/wineprefix
"$root/scripts/wine-prefix" "$WINEPREFIX"
exec 8>"$WINEPREFIX.busy"
flock 8
xvfb_pid= app_pid=
display_file=$(mktemp)
cleanup() {
    set +e  # every step must run, whatever the one before it found
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -f "$display_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

wineserver -k >/dev/null 2>&1 || true
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.05; done
[[ -s $display_file ]] || { echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$display_file")

(cd "$build" && exec "$root/scripts/wine-exec" "$exe" </dev/null >"$build/run.log" 2>&1) &
app_pid=$!
if ! wait_for_window; then
    echo "run: Quorvel.exe did not open its window (output in $build/run.log)" >&2
    exit 1
fi
sleep 2
import -window root "$shot"
echo "run: Quorvel.exe is running on its own Xvfb ($DISPLAY)"
echo "run: screenshot saved to $shot"
if [[ $keep -eq 1 ]]; then
    echo "run: keeping it running; Ctrl+C ends it (e.g. DISPLAY=$DISPLAY xdotool ... to drive it)"
    wait "$app_pid" || true
else
    # Close it as a user would, and give it the time a clean exit needs.
    "$root/scripts/wine-exec" "$build/wintext.exe" --close Quorvel >/dev/null 2>&1 || true
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
fi

#!/usr/bin/env bash
# scripts/package.sh's zip as a user gets it: its checksum matches SHA256SUMS, it holds exactly
# Quorvel.exe (the build's) and README.txt (with the version and the hotkeys), packing again gives the
# same bytes, and the exe unpacked from it starts under Wine and shows its window.
set -uo pipefail
root=${QUORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
build=${QUORVEL_BUILD_WIN:-$root/build/windows}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # check NAME ok|other MESSAGE
    if [[ $2 == ok ]]; then
        passed=$((passed + 1)); echo "ok    $1"
    else
        failed=$((failed + 1)); echo "FAIL  $1: $3"
    fi
}

version=$(sed -nE 's/^project\(Quorvel VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
name=Quorvel-$version-windows-x64.zip
if ! "$root/scripts/package.sh" --build "$build" --dist "$work/dist" >"$work/package.log" 2>&1; then
    cat "$work/package.log"
    echo "0 passed, 1 failed"
    exit 1
fi
zip=$work/dist/$name
check "package.sh writes $name" "$([[ -f $zip ]] && echo ok)" "$(ls "$work/dist")"
check "SHA256SUMS matches the zip" "$(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1 && echo ok)" \
    "$(cat "$work/dist/SHA256SUMS")"

mkdir -p "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
listing=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
check "the zip holds Quorvel.exe and README.txt" "$([[ $listing == "./Quorvel.exe ./README.txt " ]] && echo ok)" "$listing"
check "its Quorvel.exe is the build's" "$(cmp -s "$work/unpacked/Quorvel.exe" "$build/Quorvel.exe" && echo ok)" "differs"
readme=$(tr -d '\r' <"$work/unpacked/README.txt")
missing=$(for word in "Quorvel $version" F6 F7 F8 Esc recordings "Windows 7" SmartScreen "Run anyway" SHA256SUMS; do
    grep -qF "$word" <<<"$readme" || echo "$word"
done | tr '\n' ',')
check "README.txt tells the version, hotkeys, folder, systems and SmartScreen" "$([[ -z $missing ]] && echo ok)" "lacks $missing"
missing=$(for words in "counts down three seconds" "F8 or Esc cancels" "to end the recording" "Replay cursor movement" \
                       "-eq (-split (Get-Content SHA256SUMS -Raw))[0]" "answers True"; do
    grep -qF -- "$words" <<<"$(tr '\n' ' ' <<<"$readme" | tr -s ' ')" || echo "$words"
done | tr '\n' ',')
check "README.txt gives the tips on use and the checksum's one line" "$([[ -z $missing ]] && echo ok)" "lacks $missing"
short=$(awk 'prev != "" && /^[=-]+$/ && length($0) != length(prev) { print prev } { prev = $0 }' <<<"$readme")
check "every heading of README.txt is underlined in full" "$([[ -z $short ]] && echo ok)" "$short"

commit_time=$(TZ=UTC git -C "$root" log -1 --format=%cd --date=format-local:'%Y %m %d %H %M %S')
dates=$(python3 - "$zip" <<'PY'
import sys, zipfile
# Two-second steps: the odd second of a commit is stored as the even one before it.
print(" ".join(sorted({" ".join(f"{v:02d}" for v in i.date_time) for i in zipfile.ZipFile(sys.argv[1]).infolist()})))
PY
)
y=${commit_time% *}; s=${commit_time##* }
want="$y $(printf %02d $((10#$s / 2 * 2)))"
check "the zip's files carry the date of the commit they were built from" "$([[ $dates == "$want" ]] && echo ok)" \
    "dated $dates, the commit $commit_time (UTC)"

"$root/scripts/package.sh" --build "$build" --dist "$work/again" >/dev/null 2>&1
sleep 1
check "packing again gives the same zip" "$(cmp -s "$zip" "$work/again/$name" && echo ok)" "the zips differ"

# The unpacked exe, from its own folder, up to its window.
if out=$(cd "$root/tests/e2e" && timeout 180 python3 - "$build" "$work/unpacked/Quorvel.exe" 2>&1 <<'PY'
import sys
from pathlib import Path
import harness

build, exe = Path(sys.argv[1]), Path(sys.argv[2])
with harness.Session("release_zip", build=build) as s:
    app = s.start_program(exe, name="Quorvel")
    # A window is visible before all its controls exist: wait for the one that shows it is complete.
    window = s.wait_window("Quorvel", timeout=60, owner=app,
                           condition=lambda w: w.visible and any("Record" in t for t in w.texts()))
    print("window", window.rect, "texts:", len(window.texts()))
    s.post_close("Quorvel")
    code = app.wait_exit(15)
    assert code == 0, f"exit code {code}"
    assert (exe.parent / "recordings").is_dir(), "no recordings folder beside the unpacked exe"
PY
); then
    check "the unpacked exe starts under Wine, shows its window and closes" ok
else
    check "the unpacked exe starts under Wine, shows its window and closes" bad "$(tail -n 5 <<<"$out")"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]

#!/usr/bin/env bash
# The shipped exe as a user gets it: at most 1 MiB, importing only functions Windows 7 has and none of
# the runtime's unused thread-context, clock and process calls, with the project's version in its
# version resource and manifest, and the application icon in every size.
set -uo pipefail
root=${QUORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
build=${QUORVEL_BUILD_WIN:-$root/build/windows}
exe=$build/Quorvel.exe
lists=$root/tests/data/win7-imports
passed=0 failed=0
check() {  # check NAME CONDITION-RESULT MESSAGE
    if [[ $2 == ok ]]; then
        passed=$((passed + 1)); echo "ok    $1"
    else
        failed=$((failed + 1)); echo "FAIL  $1: $3"
    fi
}
[[ -f $exe ]] || { echo "no $exe"; echo "0 passed, 1 failed"; exit 1; }

# Size, with what takes it when it is too big.
if out=$("$root/scripts/exe-size.sh" "$build" 10 2>&1); then
    check "size at most 1 MiB" ok
else
    check "size at most 1 MiB" bad "$(head -n 1 <<<"$out"); biggest: $(sed -n '/biggest objects/,$p' <<<"$out" | sed -n 2,6p | tr -s ' ' | tr '\n' ';')"
fi

imports=$("$root/scripts/exe-imports" "$exe")

# Every import is a function Windows 7 provides, as the lists record.
unknown=$(while read -r dll fn; do
    list=$lists/$dll.txt
    [[ -f $list ]] && grep -qE "^$fn[[:space:]]" "$list" || echo "$dll!$fn"
done <<<"$imports")
check "every import is in tests/data/win7-imports" "$([[ -z $unknown ]] && echo ok)" \
    "not listed (Windows 8 or later? look it up at run time): $(tr '\n' ' ' <<<"$unknown")"

# The lists name nothing newer than Windows 7.
late=$(grep -hvE '^[[:space:]]*(#|$)' "$lists"/*.dll.txt | awk '$2 !~ /^(2000|XP|Vista|7|msvcrt)$/ {print $1 "=" $2}')
check "the lists name nothing later than Windows 7" "$([[ -z $late ]] && echo ok)" "$(tr '\n' ' ' <<<"$late")"

# The runtime's unused calls stay out (src/app/runtime_win32.cpp), and so does the Windows 8 loader call.
for fn in SuspendThread GetThreadContext SetThreadContext SetSystemTime SetProcessAffinityMask \
          VirtualProtect VirtualQuery \
          SetDefaultDllDirectories; do
    check "does not import $fn" "$(grep -qE " $fn\$" <<<"$imports" || echo ok)" "it is imported again"
done

# COM and the shell come at the first file dialog (src/win/shell_win32.cpp), not with every start.
for dll in ole32.dll shell32.dll oleaut32.dll comdlg32.dll shlwapi.dll; do
    check "imports nothing from $dll" "$(grep -q "^$dll " <<<"$imports" || echo ok)" \
        "$(grep "^$dll " <<<"$imports" | cut -d' ' -f2 | tr '\n' ' ')"
done

# One version: project() reaches the version resource and the manifest.
version=$(sed -nE 's/^project\(Quorvel VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
resource=$(wrestool -x -t 16 --raw "$exe" 2>/dev/null | tr -d '\0')
check "version resource holds $version" \
    "$(grep -q "ProductVersion$version" <<<"$resource" && grep -q "FileVersion$version" <<<"$resource" && echo ok)" \
    "$(grep -oE 'ProductVersion[0-9.]*' <<<"$resource")"
manifest=$(wrestool -x -t 24 --raw "$exe" 2>/dev/null)
check "manifest holds $version.0" "$(grep -q "name=\"Quorvel\" version=\"$version.0\"" <<<"$manifest" && echo ok)" \
    "$(grep -o 'name="Quorvel" version="[^"]*"' <<<"$manifest")"

# The icon, in every size Explorer asks for.
icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
wrestool -x -t 14 "$exe" >"$icon" 2>/dev/null
sizes=$(icotool -l "$icon" 2>/dev/null | sed -nE 's/.*--width=([0-9]+).*/\1/p' | sort -n | tr '\n' ' ')
check "icon in 16 24 32 48 256 px" "$([[ $sizes == "16 24 32 48 256 " ]] && echo ok)" "has: $sizes"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]

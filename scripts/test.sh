#!/usr/bin/env bash
# Builds everything and runs every test suite, then prints a per-suite summary and, last, one line
# "N passed, N failed" that counts test cases over all suites. Exits non-zero if anything failed.
#   scripts/test.sh [--no-deps]
#
# Suites, in order:
#   native-asan   unit tests of the portable core under ASan + UBSan   (build/native-asan)
#   native-tsan   the same tests under ThreadSanitizer                 (build/native-tsan)
#   windows-unit  the Windows test exe under Wine, through CTest       (build/windows)
#   e2e           Quorvel.exe in a Wine desktop driven by xdotool       (tests/e2e/run.py)
#   extra suites  every tests/suites/*.sh, in name order (one without its execute bit fails)
# How cases are counted: GoogleTest and unittest cases one each; an extra suite that prints a line
# "N passed, N failed" counts those numbers, otherwise it counts as one case (exit code 0 = passed).
# A build that fails counts as one failed case, and the suites that need it are not run.
# Logs: build/test-logs/<suite>.log.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
logs=$root/build/test-logs
mkdir -p "$logs"
jobs=$(nproc)
# Each suite gets a hard limit, so one hang cannot eat CI's whole budget.
SUITE_TIMEOUT=${QUORVEL_SUITE_TIMEOUT:-1500}

total_passed=0
total_failed=0
summary=()

if [[ ${1:-} != --no-deps ]]; then
    scripts/deps.sh || { echo "deps.sh failed"; echo "0 passed, 1 failed"; exit 1; }
fi

now() { date +%s; }

# limited LOG COMMAND...: runs COMMAND with the suite time limit, output to LOG; sets rc. In the
# background and waited for, so that a TERM to this script ends the suite at once too.
current=
limited() {
    local log=$1
    shift
    timeout --kill-after=20 "$SUITE_TIMEOUT" "$@" </dev/null >"$log" 2>&1 &
    current=$!
    wait "$current"
    rc=$?
    current=
}
trap '[[ -n $current ]] && kill "$current" 2>/dev/null; exit 143' TERM INT HUP

# record NAME STATUS PASSED FAILED SECONDS NOTE
record() {
    local name=$1 status=$2 passed=$3 failed=$4 secs=$5 note=${6:-}
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    summary+=("$(printf '%-4s  %-22s %5d passed %4d failed %5ds  %s' "$status" "$name" "$passed" "$failed" "$secs" "$note")")
    echo "${summary[-1]}"
}

show_failure() {
    echo "---- last lines of $1 ----"
    tail -n "${2:-80}" "$1"
    echo "---- end of $1 ----"
}

# Counts GoogleTest results in a log (CTest -V prefixes each line with "N: "): sets g_passed, g_failed.
# A failed case has its own line ending in "(N ms)"; the closing list repeats it without the time.
# Windows programs end their lines with CR LF.
count_gtest() {
    g_passed=$(tr -d '\r' <"$1" | grep -cE '^([0-9]+: )?\[       OK \] ')
    g_failed=$(tr -d '\r' <"$1" | grep -E '^([0-9]+: )?\[  FAILED  \] ' | grep -cE ' \([0-9]+ ms\)$')
    g_skipped=$(tr -d '\r' <"$1" | grep -E '^([0-9]+: )?\[  SKIPPED \] ' | grep -cE ' \([0-9]+ ms\)$')
}

build() {  # build PRESET
    local preset=$1 start log=$logs/build-$1.log
    start=$(now)
    echo "== build $preset"
    if cmake --preset "$preset" >"$log" 2>&1 && cmake --build --preset "$preset" -j"$jobs" >>"$log" 2>&1; then
        summary+=("$(printf '%-4s  %-22s %33ds' ok "build $preset" $(($(now) - start)))")
        echo "${summary[-1]}"
        return 0
    fi
    show_failure "$log" 40
    record "build $preset" FAIL 0 1 $(($(now) - start)) "see $log"
    return 1
}

gtest_suite() {  # gtest_suite NAME LOG COMMAND...
    local name=$1 log=$2 start rc
    shift 2
    start=$(now)
    echo "== $name"
    limited "$log" "$@"
    count_gtest "$log"
    local note
    note=$(tr -d '\r' <"$log" | grep -E '^([0-9]+: )?\[==========\] [0-9]+ tests? from' | tail -n1 |
        sed -E 's/^([0-9]+: )?\[==========\] //; s/ \([0-9]+ ms total\)//; s/\.$//')
    [[ $g_skipped -gt 0 ]] && note="$note, $g_skipped skipped"
    if [[ $rc -eq 0 && $g_failed -eq 0 && $g_passed -gt 0 ]]; then
        record "$name" PASS "$g_passed" 0 $(($(now) - start)) "$note"
    else
        # A crash or sanitizer abort ends the run without a FAILED line for the case it was in.
        [[ $g_failed -eq 0 ]] && g_failed=1
        [[ $rc -eq 124 ]] && note="timed out after ${SUITE_TIMEOUT}s; $note"
        show_failure "$log"
        record "$name" FAIL "$g_passed" "$g_failed" $(($(now) - start)) "exit $rc; $note"
    fi
}

no_tests() {  # a build with no unit tests yet has nothing to run
    record "$1" SKIP 0 0 0 "no tests/*_test.cpp yet"
}

# ---- native, ASan + UBSan ----
if build native-asan; then
    if [[ -x build/native-asan/quorvel_tests ]]; then
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:hard_rss_limit_mb=8192 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            gtest_suite native-asan "$logs/native-asan.log" build/native-asan/quorvel_tests
    else
        no_tests native-asan
    fi
fi

# ---- native, ThreadSanitizer ----
if build native-tsan; then
    if [[ -x build/native-tsan/quorvel_tests ]]; then
        tsan_cmd=(build/native-tsan/quorvel_tests)
        # TSan needs its fixed memory layout, which high ASLR entropy on newer kernels can break.
        setarch "$(uname -m)" -R true 2>/dev/null && tsan_cmd=(setarch "$(uname -m)" -R "${tsan_cmd[@]}")
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:hard_rss_limit_mb=8192 \
            gtest_suite native-tsan "$logs/native-tsan.log" "${tsan_cmd[@]}"
    else
        no_tests native-tsan
    fi
fi

# ---- Windows: the exe stands alone, unit tests under Wine, then the end-to-end cases ----
if build windows; then
    echo "== windows-static"
    dlls=$(x86_64-w64-mingw32-objdump -p build/windows/Quorvel.exe | sed -n 's/^[[:space:]]*DLL Name: //p')
    # Only DLLs every Windows has: none of MinGW's runtime (libstdc++, libgcc, libwinpthread).
    foreign=$(grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|ole32|oleaut32|shell32|shcore|shlwapi|advapi32|uxtheme|winmm|msvcrt|ucrtbase|dwmapi|imm32|version|api-ms-win-.*)\.dll$' <<<"$dlls")
    if [[ -n $dlls && -z $foreign ]]; then
        record windows-static PASS 1 0 0 "imports $(tr '\n' ' ' <<<"$dlls")"
    else
        record windows-static FAIL 0 1 0 "Quorvel.exe needs ${foreign:-nothing?}"
    fi

    if [[ -f build/windows/quorvel_tests.exe ]]; then
        gtest_suite windows-unit "$logs/windows-unit.log" \
            ctest --test-dir build/windows -L unit -V --timeout "$SUITE_TIMEOUT"
    else
        no_tests windows-unit
    fi

    echo "== e2e"
    start=$(now)
    log=$logs/e2e.log
    limited "$log" python3 tests/e2e/run.py --build build/windows
    ran=$(sed -n 's/^Ran \([0-9]*\) tests\? in.*/\1/p' "$log" | tail -n1)
    ran=${ran:-0}
    bad=0
    result=$(grep -E '^(FAILED|OK)( |$)' "$log" | tail -n1)
    # "(failures=1, expected failures=2)": an expected failure is a known limit, not a failure.
    for kind in failures errors; do
        n=$(grep -oE "(\(|, )$kind=[0-9]+" <<<"$result" | grep -oE '[0-9]+$' | head -n1)
        bad=$((bad + ${n:-0}))
    done
    skipped=$(sed -n 's/.*skipped=\([0-9]*\).*/\1/p' <<<"$result")
    expected=$(sed -n 's/.*expected failures=\([0-9]*\).*/\1/p' <<<"$result")
    good=$((ran - bad - ${skipped:-0} - ${expected:-0}))
    if [[ $rc -eq 0 && $bad -eq 0 ]]; then
        record e2e PASS "$good" 0 $(($(now) - start)) \
            "$ran cases${skipped:+, $skipped skipped}${expected:+, $expected expected to fail under Wine}"
    else
        [[ $bad -eq 0 ]] && bad=1
        show_failure "$log" 120
        record e2e FAIL "$good" "$bad" $(($(now) - start)) "exit $rc; artifacts in build/windows/e2e-artifacts"
    fi
fi

# ---- extra suites: tests/suites/*.sh ----
export QUORVEL_ROOT=$root
export QUORVEL_BUILD_ASAN=$root/build/native-asan QUORVEL_BUILD_TSAN=$root/build/native-tsan
export QUORVEL_BUILD_WIN=$root/build/windows
for suite in tests/suites/*.sh; do
    name=$(basename "$suite" .sh)
    if [[ ! -x $suite ]]; then
        # A suite that lost its execute bit would otherwise vanish from the run without a word.
        record "$name" FAIL 0 1 0 "$suite is not executable (git update-index --chmod=+x)"
        continue
    fi
    echo "== $name"
    start=$(now)
    log=$logs/suite-$name.log
    limited "$log" "$suite"
    line=$(grep -E '^([A-Za-z]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n1)
    if [[ -n $line ]]; then
        p=$(sed -E 's/^([A-Za-z]+: )?([0-9]+) passed.*/\2/' <<<"$line")
        f=$(sed -E 's/^([A-Za-z]+: )?[0-9]+ passed, ([0-9]+) failed.*/\2/' <<<"$line")
    elif [[ $rc -eq 0 ]]; then
        p=1 f=0
    else
        p=0 f=1
    fi
    [[ $rc -ne 0 && $f -eq 0 ]] && f=1
    if [[ $rc -eq 0 && $f -eq 0 ]]; then
        record "$name" PASS "$p" 0 $(($(now) - start))
    else
        show_failure "$log"
        record "$name" FAIL "$p" "$f" $(($(now) - start)) "exit $rc"
    fi
done

echo
echo "==== summary ===="
printf '%s\n' "${summary[@]}"
echo
echo "$total_passed passed, $total_failed failed"
[[ $total_failed -eq 0 ]]

#!/usr/bin/env bash
# Fuzzes the recording file reader with libFuzzer under ASan/UBSan, from the seed corpus in
# tests/fuzz/corpus, for FUZZ_SECONDS (default 60). Any crash, hang (over 10 s on one input),
# leak or broken round trip fails the suite; its input is kept and its path printed.
#   tests/suites/recording_file_fuzz.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
fuzz=$root/tests/fuzz
work=$(mktemp -d)
keep=0
trap '[[ $keep == 1 ]] || rm -rf "$work"' EXIT

# Every check stops the run, except the one RapidJSON trips in its own header (see ubsan.supp).
export UBSAN_OPTIONS="suppressions=$fuzz/ubsan.supp:halt_on_error=1:print_stacktrace=1"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -fsanitize-recover=pointer-overflow -I"$root/src" \
    "$fuzz/recording_file_fuzz.cpp" "$root"/src/model/recording_file_*.cpp "$root/src/model/event.cpp" "$root/src/model/decimal.cpp" \
    -o "$work/recording_file_fuzz"

mkdir "$work/corpus"
if "$work/recording_file_fuzz" "$work/corpus" "$fuzz/corpus" -dict="$fuzz/recording.dict" \
    -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/" -print_final_stats=1 >"$work/log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$work/log" || true
    echo "recording file fuzzing: no crash, hang or leak"
else
    keep=1
    tail -n 40 "$work/log"
    echo "recording file fuzzing FAILED; log and input kept in $work"
    exit 1
fi

#!/usr/bin/env bash
# Recording files against python3's json module: thousands of random recordings must be written
# byte for byte as json.dumps writes them, and every file Python writes must read back to the same
# values. Builds its small generator with the native g++; exit code is the result.
#   tests/suites/recording_file_python.sh [SEED]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -I"$root/src" \
    "$here/recording_file_gen.cpp" "$root"/src/model/recording_file_*.cpp "$root/src/model/event.cpp" "$root/src/model/decimal.cpp" \
    -o "$work/recording_file_gen"

# The checker itself must fail a generator that writes nothing, or leaves out its last answer.
gen=$work/recording_file_gen
broken() {  # NAME MODE FILTER: the generator with FILTER applied to what MODE prints
    printf '#!/bin/sh\nif [ "$1" = %s ]; then "%s" "$@" | %s; exit 0; fi\nexec "%s" "$@"\n' "$2" "$gen" "$3" "$gen" >"$work/$1"
    chmod +x "$work/$1"
}
broken silent-writer write "head -c 0"
broken short-writer write "head -n -2"
broken short-reader read "head -n -1"
for name in silent-writer short-writer short-reader; do
    if python3 "$here/recording_file_python.py" "$work/$name" "$@" >"$work/$name.log" 2>&1; then
        echo "the Python comparison passed a broken generator ($name):"
        cat "$work/$name.log"
        exit 1
    fi
done

python3 "$here/recording_file_python.py" "$work/recording_file_gen" "$@"

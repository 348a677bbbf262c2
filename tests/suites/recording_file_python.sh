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
    "$here/recording_file_gen.cpp" "$root/src/model/recording_file.cpp" "$root/src/model/event.cpp" \
    -o "$work/recording_file_gen"
python3 "$here/recording_file_python.py" "$work/recording_file_gen" "$@"

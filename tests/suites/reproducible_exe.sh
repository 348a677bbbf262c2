#!/usr/bin/env bash
# Two clean builds of one tree, from different source and build folders and at different times, give
# the same Quorvel.exe byte for byte: no link time stamp, no build path, a fixed order.
set -uo pipefail
root=${QUORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The second build is of a copy of the tree (tracked and new files, as the working tree has them),
# in a folder of another name and depth.
copy=$work/elsewhere/source-copy
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy")

build() {  # build SOURCE BUILD_DIR LOG
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$3" 2>&1 && cmake --build "$2" --target Quorvel -j4 >>"$3" 2>&1
}
build "$root" "$work/a" "$work/a.log" || { tail -n 30 "$work/a.log"; echo "0 passed, 1 failed"; exit 1; }
# A link time stamp has one-second steps.
sleep 2
build "$copy" "$work/b/deeper" "$work/b.log" || { tail -n 30 "$work/b.log"; echo "0 passed, 1 failed"; exit 1; }

a=$work/a/Quorvel.exe b=$work/b/deeper/Quorvel.exe
if cmp -s "$a" "$b"; then
    echo "ok    Quorvel.exe identical ($(stat -c %s "$a") bytes, sha256 $(sha256sum "$a" | cut -c1-16)…)"
    echo "1 passed, 0 failed"
else
    echo "FAIL  the two builds differ: $(cmp -l "$a" "$b" | wc -l) bytes, first at $(cmp "$a" "$b" | sed 's/.*byte //')"
    echo "0 passed, 1 failed"
    exit 1
fi

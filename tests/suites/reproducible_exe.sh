#!/usr/bin/env bash
# Two clean builds of one tree, from different source and build folders and at different times, give
# the same Quorvel.exe byte for byte: no link time stamp, no build path, a fixed order; and the same
# release zip, whose files are dated by the commit, not by the build.
set -uo pipefail
root=${QUORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The second build is of a copy of the tree (tracked and new files, as the working tree has them),
# in a folder of another name and depth.
copy=$work/elsewhere/source-copy
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy")
# The copy is no git checkout: it is dated as a source tarball of the same commit would be.
commit_epoch=$(git -C "$root" log -1 --format=%ct)

build() {  # build SOURCE BUILD_DIR LOG
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$3" 2>&1 && cmake --build "$2" --target Quorvel -j4 >>"$3" 2>&1
}
build "$root" "$work/a" "$work/a.log" || { tail -n 30 "$work/a.log"; echo "0 passed, 1 failed"; exit 1; }
# A link time stamp has one-second steps.
sleep 2
build "$copy" "$work/b/deeper" "$work/b.log" || { tail -n 30 "$work/b.log"; echo "0 passed, 1 failed"; exit 1; }

passed=0 failed=0
a=$work/a/Quorvel.exe b=$work/b/deeper/Quorvel.exe
if cmp -s "$a" "$b"; then
    echo "ok    Quorvel.exe identical ($(stat -c %s "$a") bytes, sha256 $(sha256sum "$a" | cut -c1-16)…)"
    passed=$((passed + 1))
else
    echo "FAIL  the two builds differ: $(cmp -l "$a" "$b" | wc -l) bytes, first at $(cmp "$a" "$b" | sed 's/.*byte //')"
    failed=$((failed + 1))
fi

"$root/scripts/package.sh" --build "$work/a" --dist "$work/a-dist" >"$work/a-pack.log" 2>&1
SOURCE_DATE_EPOCH=$commit_epoch "$copy/scripts/package.sh" --build "$work/b/deeper" --dist "$work/b-dist" >"$work/b-pack.log" 2>&1
za=$(ls "$work"/a-dist/*.zip 2>/dev/null) zb=$(ls "$work"/b-dist/*.zip 2>/dev/null)
if [[ -n $za && -n $zb ]] && cmp -s "$za" "$zb"; then
    echo "ok    the release zips identical ($(sha256sum "$za" | cut -c1-16)…)"
    passed=$((passed + 1))
else
    echo "FAIL  the release zips differ or are missing: $(tail -n 3 "$work/a-pack.log" "$work/b-pack.log" | tr '\n' ' ')"
    failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]

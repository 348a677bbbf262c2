#!/usr/bin/env bash
# Builds the release Quorvel.exe and packs it for users:
#   dist/Quorvel-<version>-windows-x64.zip   Quorvel.exe and README.txt
#   dist/SHA256SUMS                          the zip's SHA-256, as sha256sum writes it
#   scripts/package.sh [--build DIR] [--dist DIR]   (default build/windows and dist)
# The version is the CMake project's. The zip holds the same bytes on every run for one commit: fixed
# order and attributes, and every file dated with the commit's time (UTC), or with SOURCE_DATE_EPOCH
# where that is set, as for a tree that is no git checkout.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/windows
dist=$root/dist
while [[ $# -gt 0 ]]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --dist) dist=$2; shift 2 ;;
        *) echo "usage: package.sh [--build DIR] [--dist DIR]" >&2; exit 2 ;;
    esac
done
cd "$root"

if [[ $build == "$root/build/windows" ]]; then
    cmake --preset windows >/dev/null
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target Quorvel -j"${QUORVEL_JOBS:-4}" >/dev/null

version=$(sed -nE 's/^project\(Quorvel VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt's project()" >&2; exit 1; }
name=Quorvel-$version-windows-x64.zip
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
[[ $epoch =~ ^[0-9]+$ ]] || { echo "package: no commit to date the files by; set SOURCE_DATE_EPOCH" >&2; exit 1; }
mkdir -p "$dist"

python3 - "$build/Quorvel.exe" assets/read-me.txt.in "$version" "$dist/$name" "$epoch" <<'PY'
import os, sys, time, zipfile

exe, readme, version, out, epoch = sys.argv[1:]
# A zip's times have no zone and two-second steps; unzip shows them as they are.
when = time.gmtime(int(epoch))[:6]
text = open(readme, encoding="utf-8").read().replace("@PROJECT_VERSION@", version)
# A heading's underline is as long as the heading, whatever length the version gives the title.
lines = text.split("\n")
for i in range(1, len(lines)):
    if lines[i] and set(lines[i]) <= set("=-") and lines[i - 1].strip():
        lines[i] = lines[i][0] * len(lines[i - 1])
text = "\n".join(lines)
# Notepad on Windows 7 reads only CR LF line ends.
text = text.replace("\r\n", "\n").replace("\n", "\r\n")
entries = [("Quorvel.exe", open(exe, "rb").read()), ("README.txt", text.encode("utf-8"))]
tmp = out + ".tmp"
with zipfile.ZipFile(tmp, "w") as z:
    for name, data in entries:
        info = zipfile.ZipInfo(name, date_time=when)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 0  # MS-DOS attributes: no Unix owner or mode in the zip
        info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
        z.writestr(info, data, compresslevel=9)
os.replace(tmp, out)
PY

(cd "$dist" && sha256sum "$name" >SHA256SUMS)
echo "$dist/$name"
cat "$dist/SHA256SUMS"

#!/usr/bin/env bash
# Prints Quorvel.exe's size and what takes it: the bytes each library, and the biggest object files,
# bring into the exe, read from the link map the build writes beside it.
#   scripts/exe-size.sh [BUILD_DIR] [N]     (default build/windows, the 15 biggest objects)
# Prints it beside the goal of 512 KiB; exits 1 when the exe is over the limit of 1 MiB
# (QUORVEL_EXE_LIMIT bytes).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/windows}
top=${2:-15}
limit=${QUORVEL_EXE_LIMIT:-1048576}
goal=524288
exe=$build/Quorvel.exe
map=$build/Quorvel.map
[[ -f $exe && -f $map ]] || { echo "exe-size: no $exe or $map (build the windows preset first)" >&2; exit 2; }

size=$(stat -c %s "$exe")
python3 - "$map" "$top" "$size" <<'PY'
import collections, os, re, sys

map_path, top, exe_size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(map_path, encoding="utf-8", errors="replace").read().split("\n")
start = next(i for i, l in enumerate(lines) if l.startswith("Linker script and memory map"))
# An input section: " .name  0xADDRESS  0xSIZE  FILE"; a long name puts the rest on the next line.
section = re.compile(r"^ (\.[\w$.]+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
by_object = collections.Counter()
by_library = collections.Counter()
name = None
for line in lines[start:]:
    head = re.match(r"^ (\.[\w$.]+)\s*$", line)
    if head:
        name = head.group(1)
        continue
    m = section.match(line)
    if not m:
        name = None
        continue
    sec = m.group(1) or name
    name = None
    if not sec or sec.startswith((".bss", ".debug", ".tls$", ".stab")):
        continue
    size = int(m.group(3), 16)
    if not size or m.group(2) == "0" * len(m.group(2)):
        continue
    where = m.group(4).strip()
    archive = re.match(r"(.*?)\((.*)\)$", where)
    if archive:
        library, member = os.path.basename(archive.group(1)), archive.group(2)
    else:
        library, member = "(program objects)" if "CMakeFiles" in where else os.path.basename(where), where
    member = re.sub(r".*CMakeFiles/[^/]*\.dir/", "", member)
    by_library[library] += size
    by_object[f"{library}: {member}"] += size

total = sum(by_library.values())
print(f"Quorvel.exe: {exe_size} bytes ({exe_size / 1024:.0f} KiB); code and data from the link map: {total // 1024} KiB")
print("\nBy library (KiB, share of the mapped bytes):")
for library, size in by_library.most_common():
    if size >= 1024:
        print(f"  {size / 1024:8.1f}  {100 * size / total:5.1f} %  {library}")
print(f"\nThe {top} biggest objects (KiB):")
for obj, size in by_object.most_common(top):
    print(f"  {size / 1024:8.1f}  {obj}")
PY
awk -v size="$size" -v goal="$goal" 'BEGIN { printf "goal <= %d bytes (512 KiB): %s (%.2fx the goal)\n", goal,
    size <= goal ? "met" : "not met", size / goal }'
if ((size > limit)); then
    echo "exe-size: Quorvel.exe is $size bytes, over the limit of $limit" >&2
    exit 1
fi
echo "within the limit of $limit bytes"

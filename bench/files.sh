#!/usr/bin/env bash
# Recording file load and save, Quorvel against Python's json module, side by side on one file
# of 1 000 000 events (about 33 MB). Builds bench/file_bench.cpp natively at -O2, runs both, and
# prints the figures, the ratios and each goal. Then the cost per MB of crafted files beside valid
# ones: a load runs on the GUI thread, so no file may cost much more per byte than a recording.
#   bench/files.sh [EVENTS] [REPEATS] [CRAFTED_MB]
#   (build directory: FILES_BENCH_BUILD, default build-files-bench; CRAFTED_MB default 100)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FILES_BENCH_BUILD:-$root/build-files-bench}
events=${1:-1000000}
repeats=${2:-5}
crafted_mb=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DQUORVEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" --target file_bench -j"$(nproc)" >/dev/null
bench=$build/file_bench
file=$work/recording.json

"$bench" make "$file" "$events" >"$work/make"
"$bench" time "$file" "$repeats" >"$work/ours"
"$bench" peak "$file" >"$work/ours_peak"
python3 "$here/python_json_bench.py" time "$file" "$repeats" >"$work/py"
python3 "$here/python_json_bench.py" peak "$file" >"$work/py_peak"

value() { sed -n "s/^$2=//p" "$work/$1"; }
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def read(name):
    with open(f"{work}/{name}") as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)
made, ours, ours_peak, py, py_peak = (read(n) for n in ("make", "ours", "ours_peak", "py", "py_peak"))
events, size = int(made["events"]), int(made["bytes"])
f = lambda d, k: float(d[k])
print(f"recording file: {events} events, {size / 1e6:.1f} MB")
print(f"{'':28}{'Quorvel':>12}{'Python json':>14}{'ratio':>9}")
rows = [("load (read + parse), best", "load_best_s"), ("load, mean", "load_mean_s"),
        ("save text (dumps), best", "dumps_best_s"), ("save text (dumps), mean", "dumps_mean_s"),
        ("save to disk (fsync), best", "save_best_s")]
for label, key in rows:
    q, p = f(ours, key), f(py, key)
    print(f"{label:28}{q:>11.3f}s{p:>13.3f}s{p / q:>8.1f}x")
q_peak, p_peak = int(ours_peak["peak_rss_kb"]) / 1024, int(py_peak["peak_rss_kb"]) / 1024
print(f"{'peak memory of one load':28}{q_peak:>10.0f}MB{p_peak:>12.0f}MB{p_peak / q_peak:>8.1f}x")
# What the load holds beyond the file's own bytes and the events it made, the process's start included.
floor_mb = (size + events * 24) / 2**20
print(f"{'  beyond file + events':28}{q_peak - floor_mb:>10.1f}MB   (file {size / 2**20:.1f} MB + events {events * 24 / 2**20:.1f} MB)")
q_bpe, p_bpe = f(ours, "bytes_per_event"), f(py_peak, "bytes_per_event")
print(f"{'loaded recording, per event':28}{q_bpe:>11.1f}B{p_bpe:>13.1f}B{p_bpe / q_bpe:>8.1f}x")
print(f"Quorvel load split: read {f(ours, 'load_read_best_s'):.3f}s, parse {f(ours, 'load_parse_best_s'):.3f}s")
print(f"same bytes as the file: Quorvel {ours['same_bytes']}, Python {py['same_bytes']}")
goals = [
    ("load <= 0.25 s", f(ours, "load_best_s") <= 0.25),
    ("load >= 7x faster than json.load", f(py, "load_best_s") / f(ours, "load_best_s") >= 7),
    ("save >= 8x faster than json.dumps", f(py, "dumps_best_s") / f(ours, "dumps_best_s") >= 8),
    ("loaded recording <= 32 bytes an event", q_bpe <= 32),
    ("load's peak <= file + events + 8 MB", q_peak - floor_mb <= 8),
    ("written file identical to json.dumps", ours["same_bytes"] == "1" and py["same_bytes"] == "1"),
]
for name, met in goals:
    print(f"goal {'met   ' if met else 'MISSED'} {name}")
PY

echo
echo "load cost per MB of crafted files ($crafted_mb MB each), beside valid ones"
for kind in $("$bench" crafted-kinds); do
    "$bench" crafted "$kind" "$crafted_mb" >"$work/crafted-$kind"
done
python3 - "$work" $("$bench" crafted-kinds) <<'PY'
import sys
work, kinds = sys.argv[1], sys.argv[2:]
rows = []
for kind in kinds:
    with open(f"{work}/crafted-{kind}") as f:
        rows.append(dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line))
valid = max(float(r["s_per_mb"]) for r in rows if r["kind"].startswith("valid"))
print(f"{'file':18}{'MB':>7}{'events':>10}{'ms/MB':>9}{'vs valid':>10}{'peak MB/MB':>12}  outcome")
for r in rows:
    s = float(r["s_per_mb"])
    print(f"{r['kind']:18}{float(r['mb']):>7.1f}{int(r['events']):>10}{s * 1e3:>9.2f}{s / valid:>9.2f}x"
          f"{float(r['peak_mb_per_mb']):>12.2f}  {r['outcome'][:60]}")
worst = max((r for r in rows if not r["kind"].startswith("valid")), key=lambda r: float(r["s_per_mb"]))
print(f"worst crafted file: {worst['kind']}, {float(worst['s_per_mb']) * 1e3:.2f} ms/MB, "
      f"{float(worst['s_per_mb']) / valid:.2f}x the slower valid file ({valid * 1e3:.2f} ms/MB)")
PY

"""What the end-to-end benchmarks share: their command line, and percentiles of a set of times printed one
line each."""

import argparse
import os
from pathlib import Path


def arguments(doc, add=lambda parser: None):
    """The command line of a benchmark with --build (the Windows build folder, which the harness then
    uses) and what `add` puts on the parser."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="Windows build folder (default build/windows)")
    add(parser)
    args = parser.parse_args()
    if args.build:
        os.environ["QUORVEL_BUILD_WIN"] = str(Path(args.build).resolve())
    return args


def percentile(values, p):
    s = sorted(values)
    k = (len(s) - 1) * p / 100.0
    lo, hi = int(k), min(int(k) + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def report(name, values):
    if not values:
        print(f"{name:<44} no samples")
        return
    print(f"{name:<44} n={len(values):3d}  p50 {percentile(values, 50):6.1f} ms  p99 {percentile(values, 99):6.1f} ms"
          f"  min {min(values):6.1f}  max {max(values):6.1f}")

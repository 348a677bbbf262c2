"""What the end-to-end benchmarks print: percentiles of a set of times, in one line each."""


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

#!/usr/bin/env python3
"""Checks recording files against Python's own json module, both ways.

  recording_file_python.py GENERATOR [SEED]

1. The generator makes random recordings; for each, json.dumps of the same values must give the
   very bytes write_recording gave, and json.loads of those bytes must give the values back.
2. Python makes random recordings and writes them in several layouts; read_recording followed by
   write_recording must give exactly json.dumps({"version": 1, "events": ...}) of them.
3. Odd files (cut off, with NUL bytes, huge numbers, deep nesting) must load exactly when Python's
   json.loads reads them and their events are sound, and then as json.dumps writes them.
Exit code 0 when every case agrees.
"""
import json
import math
import random
import struct
import subprocess
import sys

WRITE_COUNT = 3000
READ_COUNT = 3000
KINDS = ["mv", "wh", "ld", "lu", "rd", "ru", "md", "mu", "x1d", "x1u", "x2d", "x2u"]
MAX_INT_TIME = 2**53


def bits(value):
    return struct.pack(">d", value)


def same_value(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return bits(a) == bits(b) or (math.isnan(a) and math.isnan(b))
    return a == b


def values_of(line):
    events = []
    for item in filter(None, line.split(";")):
        t, kind, x, y, data = item.split(" ")
        t = int(t[1:]) if t[0] == "I" else struct.unpack(">d", bytes.fromhex(t[1:]))[0]
        pos = (None, None) if x == "N" else (int(x), int(y))
        events.append([t, kind, pos[0], pos[1], int(data)])
    return events


def check_writer(generator, seed, failures):
    out = subprocess.run([generator, "write", str(seed), str(WRITE_COUNT)], check=True, capture_output=True,
                         text=True).stdout.split("\n")
    # Two lines a recording and the final line break: zip() below would stop quietly at a short list.
    lines = out[:-1] if out[-1:] == [""] else out
    if len(lines) != 2 * WRITE_COUNT:
        failures.append(f"the generator wrote {len(lines)} lines, not {2 * WRITE_COUNT} for {WRITE_COUNT} recordings")
    checked = 0
    for values_line, written in zip(lines[0::2], lines[1::2]):
        events = values_of(values_line)
        expected = json.dumps({"version": 1, "events": events})
        checked += 1
        if written != expected:
            failures.append(f"writer differs from json.dumps:\n  ours:   {written[:300]}\n  python: {expected[:300]}")
            continue
        back = json.loads(written)["events"]
        if len(back) != len(events) or not all(
                same_value(a, b) for ea, eb in zip(back, events) for a, b in zip(ea, eb)):
            failures.append(f"json.loads does not give the values back: {written[:300]}")
    return checked


def random_time(rng):
    choice = rng.randrange(7)
    if choice == 0:
        return round(rng.uniform(0, 3600), 4)
    if choice == 1:
        while True:
            value = struct.unpack(">d", rng.getrandbits(64).to_bytes(8, "big"))[0]
            if math.isfinite(value):
                return value
    if choice == 2:
        return rng.randrange(-MAX_INT_TIME, MAX_INT_TIME + 1)
    if choice == 3:
        return rng.randrange(0, 100000)
    if choice == 4:
        return float(10.0 ** rng.randrange(-320, 308)) * rng.choice([1, -1, 1.5, 0.999999])
    if choice == 5:
        return rng.choice([0.0001, 1e-05, 0.1 + 0.2, 123456.7891, 1e16, 9999999999999998.0, 5e-324, -0.0, 0.0,
                           1.7976931348623157e308, 2.0, 0.03125])
    return rng.uniform(-1e6, 1e6)


def random_int32(rng):
    return rng.choice([rng.randrange(-2**31, 2**31), rng.randrange(-2000, 2000), -2**31, 2**31 - 1])


def random_recording(rng):
    events = []
    for _ in range(rng.randrange(0, 300 if rng.random() < 0.02 else 12)):
        kind = rng.choice(KINDS)
        x, y = (None, None) if rng.random() < 0.1 else (random_int32(rng), random_int32(rng))
        data = rng.randrange(-32768, 32768) if kind == "wh" else (0 if rng.random() < 0.7 else random_int32(rng))
        events.append([random_time(rng), kind, x, y, data])
    return events


def check_reader(generator, seed, failures):
    rng = random.Random(seed)
    inputs, expected = [], []
    for i in range(READ_COUNT):
        events = random_recording(rng)
        canonical = json.dumps({"version": 1, "events": events})
        layout = i % 4
        if layout == 0:
            text = canonical
        elif layout == 1:
            text = json.dumps({"events": events, "version": 1}, separators=(",", ":"))
        elif layout == 2:
            text = json.dumps({"version": 7, "note": {"events": [1, "x"]}, "events": events, "z": [None, True]})
        else:
            text = json.dumps({"events": events}, ensure_ascii=False, separators=(" ,", " : "))
        inputs.append(text)
        expected.append(canonical)
    # Files Python writes that a recording must not be.
    refused = [
        json.dumps({"version": 1, "events": [[float("nan"), "mv", 1, 2, 0]]}),
        json.dumps({"version": 1, "events": [[float("inf"), "mv", 1, 2, 0]]}),
        json.dumps({"version": 1, "events": [[2**53 + 1, "mv", 1, 2, 0]]}),
        json.dumps({"version": 1, "events": [[1.5, "mv", 2**31, 2, 0]]}),
        json.dumps({"version": 1, "events": [[1.5, "wh", 1, 2, 2**15]]}),
        json.dumps([[1.5, "mv", 1, 2, 0]]),
    ]
    inputs += refused
    result = subprocess.run([generator, "read"], input="\n".join(inputs) + "\n", check=True, capture_output=True,
                            text=True).stdout.split("\n")
    result = result[:-1] if result[-1:] == [""] else result
    if len(result) != len(inputs):
        failures.append(f"the generator answered {len(result)} of {len(inputs)} files")
    for text, want, got in zip(inputs, expected, result):
        if got != want:
            failures.append(f"read then write differs from json.dumps:\n  input:  {text[:300]}\n"
                            f"  ours:   {got[:300]}\n  python: {want[:300]}")
    for text, got in zip(refused, result[len(expected):]):
        if not got.startswith("ERROR: "):
            failures.append(f"accepted a file it must refuse: {text}")
    return len(inputs)


def sound_events(document):
    """The events of a document Python has read, if they keep the recording's rules, else None."""
    if not isinstance(document, list) or [key for key, _ in document].count("events") != 1:
        return None
    events = dict(document)["events"]
    if not isinstance(events, list):
        return None

    def whole(v, bits):
        return type(v) is int and -2**(bits - 1) <= v < 2**(bits - 1)

    for e in events:
        if not isinstance(e, list) or len(e) != 5:
            return None
        t, kind, x, y, data = e
        if not (type(t) is int and abs(t) <= MAX_INT_TIME or type(t) is float and math.isfinite(t)):
            return None
        if kind not in KINDS or not (x is None and y is None or whole(x, 32) and whole(y, 32)):
            return None
        if not whole(data, 16 if kind == "wh" else 32):
            return None
    return events


def odd_files():
    good = b'{"version": 1, "events": [[0.5, "mv", 1, 2, 0], [1.25, "wh", null, null, -120]]}'
    files = [good[:n] for n in range(len(good))]                              # every cut
    files += [good[:n] + b"\0" + good[n:] for n in range(len(good))]          # a NUL anywhere
    files += [good[:n] + b"\0" for n in (0, len(good))]
    for number in [b"1e400", b"-1e400", b"0e400", b"0.0e99999", b"1E+309", b"-9e999999999", b"1" + b"0" * 400,
                   b"1." + b"0" * 400 + b"1e300", b"2e308", b"1e-400", b"-0.0"]:
        files.append(b'{"version": ' + number + b', "events": [[0.5, "mv", 1, 2, 0]]}')
        for field in range(5):
            record = [b"0.5", b'"mv"', b"1", b"2", b"0"]
            record[field] = number
            files.append(b'{"events": [[' + b", ".join(record) + b"]]}")
    for x in [b"1000000000000.0", b"2147483647.0", b"2147483647.5", b"-2147483649", b"1e9", b"true"]:
        files.append(b'{"events": [[1.0, "mv", ' + x + b", 2, 0]]}")
    for depth in (10, 500, 990, 1001, 2000, 100000):
        files.append(b'{"pad": ' + b"[" * depth + b"]" * depth + b', "events": []}')
        files.append(b'{"events": [], "pad": ' + b'{"a": ' * depth + b"0" + b"}" * depth + b"}")
    for text in [b'"\\udc00"', b'"\\udfff\\udc00"', b'"\\ud83d\\ude00"', b'"a\tb"', b'"\x7f"', b'"\xc3\x28"']:
        files.append(b'{"note": ' + text + b', "events": []}')
        files.append(b'{"events": [[1.0, ' + text + b", 1, 2, 0]]}")
    for blank in [b"\xc2\xa0", b"\x0c", b"\x0b", b" \t\r\n"]:
        files.append(b"{" + blank + b'"events": []}')
    return files


def check_odd_files(generator, failures):
    files = odd_files()
    result = subprocess.run([generator, "read-hex"], input="\n".join(f.hex() for f in files) + "\n", check=True,
                            capture_output=True, text=True).stdout.split("\n")
    result = result[:-1] if result[-1:] == [""] else result
    if len(result) != len(files):
        failures.append(f"the generator answered {len(result)} of {len(files)} odd files")
    for data, got in zip(files, result):
        try:
            events = sound_events(json.loads(data.decode("utf-8"), object_pairs_hook=lambda pairs: pairs))
        except (ValueError, RecursionError):
            events = None
        if events is None and not got.startswith("ERROR: "):
            failures.append(f"loaded a file that Python refuses or whose events are not sound: {data[:200]!r}")
        elif events is not None and got != json.dumps({"version": 1, "events": events}):
            failures.append(f"differs from Python on {data[:200]!r}:\n  ours: {got[:300]}")
    return len(files)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    generator = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) == 3 else 20261220
    failures = []
    written = check_writer(generator, seed, failures)
    read = check_reader(generator, seed, failures)
    odd = check_odd_files(generator, failures)
    for failure in failures[:20]:
        print(failure)
    print(f"recording files vs Python {sys.version.split()[0]}: {written} written and {read} read recordings, "
          f"{odd} odd files, {len(failures)} differences (seed {seed})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

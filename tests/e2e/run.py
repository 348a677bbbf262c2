#!/usr/bin/env python3
"""Runs the end-to-end cases: every tests/e2e/test_*.py, with unittest's standard report.

    python3 tests/e2e/run.py [--build BUILD_DIR] [-k PATTERN] [-q]

BUILD_DIR is the Windows build (default build/windows) holding Quorvel.exe and the tools; screenshots,
logs and program output of each case are kept in BUILD_DIR/e2e-artifacts/<case>/.
Exit code 0 when every case passed, 1 otherwise (also when no case ran).
"""

import argparse
import os
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="Windows build folder (default build/windows)")
    parser.add_argument("-k", dest="patterns", action="append", help="only cases whose name contains this")
    parser.add_argument("-q", "--quiet", action="store_true")
    args = parser.parse_args()
    if args.build:
        os.environ["QUORVEL_BUILD_WIN"] = str(Path(args.build).resolve())
    sys.path.insert(0, str(HERE))

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [f"*{p}*" for p in args.patterns]
    suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=1 if args.quiet else 2, stream=sys.stdout).run(suite)
    if result.testsRun == 0:
        print("no end-to-end case ran")
        return 1
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

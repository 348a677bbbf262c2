#!/usr/bin/env python3
"""Takes the README's picture of the window, docs/screenshot.png: Quorvel at rest under Wine at 96 dpi,
its frame included, once the screen shows Stop in its muted look.

    python3 tests/e2e/readme_screenshot.py [--build BUILD_DIR] [--out PATH]
"""

import argparse
import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="Windows build folder (default build/windows)")
    parser.add_argument("--out", default=str(HERE.parents[1] / "docs" / "screenshot.png"))
    args = parser.parse_args()
    if args.build:
        os.environ["QUORVEL_BUILD_WIN"] = str(Path(args.build).resolve())
    sys.path.insert(0, str(HERE))
    import app_driver as d
    import harness as h

    with h.Session("readme_screenshot") as s:
        app = d.QuorvelApp.start(s)
        try:
            # Nothing to stop at rest: the screen must show that before the picture is taken.
            app.wait_button_colour("Stop", d.PANEL, timeout=10)
            shot = s.screenshot("readme")
            left, top, right, bottom = app.main()["rect"]
            ox, oy = s.ORIGIN
            subprocess.run(["convert", str(shot.path), "-crop", f"{right - left}x{bottom - top}+{left - ox}+{top - oy}",
                            "+repage", "-strip", args.out], check=True, timeout=30)
        finally:
            app.stop()
    print(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

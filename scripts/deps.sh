#!/usr/bin/env bash
# Installs, with apt-get, whatever this project needs that is missing (Debian 12). Idempotent: when all is
# there it does nothing and needs no network; otherwise one `apt-get update`, then one install. Runs as root
# (or through sudo) with no standard input.
set -euo pipefail

PACKAGES=(
    # native build and unit tests
    g++ cmake make ninja-build git python3
    libgtest-dev libgmock-dev googletest libbenchmark-dev rapidjson-dev libfmt-dev libfast-float-dev
    # fuzzing: clang with libFuzzer's runtime
    clang libclang-rt-14-dev
    # the Windows exe, cross-compiled and statically linked
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    # running it: Wine on a virtual X server, real input, screenshots
    wine wine64 fonts-wine fonts-liberation xvfb xdotool imagemagick x11-utils
    # two monitors side by side for the end-to-end cases: Xorg with its dummy video driver
    xserver-xorg-core xserver-xorg-video-dummy
    # the release checks: resources read back from the exe, the zip unpacked
    icoutils unzip
    # flock, setarch, timeout
    util-linux coreutils
)

missing=()
for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "deps: all ${#PACKAGES[@]} packages present"
    exit 0
fi

echo "deps: installing ${missing[*]}"
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
fi
"${as_root[@]}" apt-get update -q </dev/null
"${as_root[@]}" apt-get install -y -q -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}" </dev/null

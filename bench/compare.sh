#!/bin/sh
# Builds tavconfig and the pseudo-terminal driver, makes sure dialog, whiptail and strace
# are there, and prints tavconfig's figures beside dialog's form and bash's
# readline, and against the floor (a tiny static C program doing the least for
# the same picture).  Usage: bench/compare.sh [runs]   (default 20)
# TAV_BENCH_OTHER=[NAME=]path/to/tavconfig runs a second build beside ours in
# the same rounds (before and after a change).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAV_BENCH_BUILD:-$root/build-compare}
runs=${1:-20}

install_missing() {
    missing=
    for tool in dialog whiptail strace; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi
    echo "installing:$missing" >&2
    $sudo apt-get install -y $missing >/dev/null 2>&1 ||
        { $sudo apt-get update >/dev/null && $sudo apt-get install -y $missing >/dev/null; }
}

install_missing
cmake -S "$root" -B "$build" -DTAV_WERROR=ON -DTAV_BENCH=ON -DTAV_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target tavconfig tav_pty_bench tav_floor >/dev/null

echo "Machine: $(uname -srm), $(nproc) CPUs; $(dialog --version 2>&1 | head -1 | sed 's/^Version: /dialog /');" \
     "$(bash --version | head -1 | sed 's/ (.*//'); $(strace -V | head -1)"
echo "Build: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown), $(basename "$build") RelWithDebInfo"
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
exec "$build/bench/pty/tav_pty_bench" --ours "$build/src/tavconfig" \
    --floor "$build/bench/tav_floor" ${TAV_BENCH_OTHER:+--other "$TAV_BENCH_OTHER"} --runs "$runs"

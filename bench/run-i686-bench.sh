#!/usr/bin/env bash
# Builds the i686 benchmark of the audio insert (preset windows) and runs it under
# Wine in a private prefix; prints the ratios. Usage: bench/run-i686-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target insert_bench_i686 >/dev/null

export WINEPREFIX="$PWD/build/windows/wine-bench"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
wine build/windows/insert_bench_i686.exe
wineserver -w

#!/usr/bin/env bash
# Builds the i686 benchmark of the audio insert (preset windows) and runs it under
# Wine: first its checks of the kernels on this target, then the timings; prints
# the ratios. Usage: bench/run-i686-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target insert_bench_i686 >/dev/null
bench/wine-run.sh build/windows/insert_bench_i686.exe

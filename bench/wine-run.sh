#!/usr/bin/env bash
# Runs one i686 console exe under Wine in the benchmark's private prefix of
# the exe's build tree (wine-bench beside the exe, made on first use) and
# returns its exit code.
# Usage: bench/wine-run.sh EXE [ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."

WINEPREFIX="$(cd "$(dirname "$1")" && pwd)/wine-bench"
export WINEPREFIX
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
status=0
wine "$@" || status=$?
wineserver -w
exit "$status"

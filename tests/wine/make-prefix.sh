#!/bin/sh
# Makes a fresh Wine prefix for one test run (init-prefix.sh) with a wineserver that
# stays up until the cleanup fixture ends it.
set -eu
prefix="$1"
here=$(dirname "$(readlink -f "$0")")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
if [ -d "$prefix" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
sh "$here/init-prefix.sh" "$prefix"
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own services start with the first program and inherit its output; starting
# them here, detached from every pipe, keeps CTest from waiting on them after a test.
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "wine prefix ready: $prefix"

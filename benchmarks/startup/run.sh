#!/bin/sh
# Measures the time from process start to the usage prompt on screen, beside a bare
# "hello" message box, in a Wine prefix of its own (made when missing) on $DISPLAY or a
# virtual display. Prints each run and the medians.
#   benchmarks/startup/run.sh [BUILD_DIR] [RUNS]
set -eu
root=$(dirname "$(dirname "$(dirname "$(readlink -f "$0")")")")
build=$(readlink -f "${1:-$root/build}")
runs="${2:-9}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
cmake --build "$build" -j8 --target startup_benchmark >/dev/null
here="$build/benchmarks/startup"
prefix="$here/wineprefix"
export QS_PROGRAM="$build/app/qingsheng_mv.exe" QS_HELLO="$here/hello.exe" QS_PROGRAM_RUNS="$here/runs"
mkdir -p "$QS_PROGRAM_RUNS"
# A wineserver keeps the display it started on: end any left from an earlier run first.
sh "$root/tests/wine/stop-prefix.sh" "$prefix"
[ -f "$prefix/system.reg" ] || sh "$root/tests/wine/init-prefix.sh" "$prefix" >/dev/null
status=0
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d" wine "$here/startup_benchmark.exe" "$runs" || status=$?
sh "$root/tests/wine/stop-prefix.sh" "$prefix"
exit $status

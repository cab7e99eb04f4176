#!/bin/sh
# Measures the time from process start to the usage prompt on screen and to a usable
# main window after answering No, beside two bare Wine programs, in a Wine prefix of its
# own (made when missing) on $DISPLAY or a virtual display. Prints each run, the medians
# and the machine's load before and after.
#   benchmarks/startup/run.sh [BUILD_DIR] [RUNS]
set -eu
root=$(dirname "$(dirname "$(dirname "$(readlink -f "$0")")")")
build=$(readlink -f "${1:-$root/build}")
runs="${2:-15}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
cmake --build "$build" -j8 --target startup_benchmark >/dev/null
here="$build/benchmarks/startup"
prefix="$here/wineprefix"
export QS_PROGRAM="${QS_PROGRAM:-$build/app/qingsheng_mv.exe}" QS_HELLO="$here/hello.exe"
export QS_LIST_AND_BOX="$here/list_and_box.exe" QS_PROGRAM_RUNS="$here/runs"
mkdir -p "$QS_PROGRAM_RUNS"
# A wineserver keeps the display it started on: end any left from an earlier run first.
sh "$root/tests/wine/stop-prefix.sh" "$prefix"
[ -f "$prefix/system.reg" ] || sh "$root/tests/wine/init-prefix.sh" "$prefix" >/dev/null
status=0
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d" wine "$here/startup_benchmark.exe" "$runs" || status=$?
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
sh "$root/tests/wine/stop-prefix.sh" "$prefix"
exit $status

#!/bin/sh
# Times a copied video ID to the watch's question on screen, beside the request alone,
# against the fake service inside the API host harness (a private network namespace; needs
# root), in a Wine prefix of its own (made when missing), on $DISPLAY or a virtual display.
#   benchmarks/resolution/run.sh [BUILD_DIR] [RUNS]
set -eu
root=$(dirname "$(dirname "$(dirname "$(readlink -f "$0")")")")
build=$(readlink -f "${1:-$root/build}")
runs="${2:-15}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
cmake --build "$build" -j8 --target resolution_benchmark >/dev/null
here="$build/benchmarks/resolution"
prefix="$here/wineprefix"
export QS_PROGRAM="$build/app/qingsheng_mv.exe" QS_PROGRAM_RUNS="$here/runs"
mkdir -p "$QS_PROGRAM_RUNS"
[ -f "$prefix/system.reg" ] || sh "$root/tests/wine/init-prefix.sh" "$prefix" >/dev/null
exec python3 "$root/tests/fake_service/run_with_api_host.py" --prefix "$prefix" -- \
  wine "$here/resolution_benchmark.exe" "$runs"

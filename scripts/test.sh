#!/bin/sh
# Installs what is missing, builds, and runs every test under Wine (on a virtual display
# when there is none).
set -eu
root=$(dirname "$(dirname "$(readlink -f "$0")")")
sh "$root/scripts/install-deps.sh"
sh "$root/scripts/build.sh"
cd "$root/build"
jobs=$(nproc)
if [ -n "${DISPLAY:-}" ]; then
  ctest --output-on-failure -j"$jobs"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs"
fi

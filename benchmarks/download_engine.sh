#!/bin/sh
# The download engine benchmark (figures, not a test). Needs a build with its test
# Wine prefix (run the tests once first), curl and aria2c.
#   benchmarks/download_engine.sh [BUILD_DIR] [--size-mib N] [--runs N] [--cap5-mib N]
#                                 [--cap16-mib N] [--only NAME,...]
set -eu
root=$(dirname "$(dirname "$(readlink -f "$0")")")
build="${1:-$root/build}"
[ $# -gt 0 ] && shift
exec /usr/bin/python3 "$root/benchmarks/download_engine_bench.py" "$build" "$@"

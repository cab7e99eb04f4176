#!/bin/sh
# The task list benchmarks (figures, not tests). Needs a build with its test Wine prefix
# (run the tests once first) and a display or xvfb-run.
#   benchmarks/task_list.sh [BUILD_DIR] [--size-mib N] [--downloads N] [--tasks N]
set -eu
root=$(dirname "$(dirname "$(readlink -f "$0")")")
build="${1:-$root/build}"
[ $# -gt 0 ] && shift
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$root/benchmarks/task_list_bench.py" "$build" "$@"
fi
exec /usr/bin/python3 "$root/benchmarks/task_list_bench.py" "$build" "$@"

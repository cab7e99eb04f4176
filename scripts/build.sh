#!/bin/sh
# Configures and builds the program and its tests into build/.
set -eu
root=$(dirname "$(dirname "$(readlink -f "$0")")")
cmake -S "$root" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$root/build" -j"$(nproc)"

#!/bin/sh
# Installs what is missing, builds, and starts the tool under Wine. On $DISPLAY the tool
# runs until you close it; with no display it runs on a virtual display, a screenshot of
# the main window is saved (the path is printed) and the tool is ended.
set -eu
root=$(dirname "$(dirname "$(readlink -f "$0")")")
sh "$root/scripts/install-deps.sh"
sh "$root/scripts/build.sh" >/dev/null
build="$root/build"
export WINEPREFIX="$build/run-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
[ -d "$WINEPREFIX" ] || sh "$root/tests/wine/init-prefix.sh" "$WINEPREFIX"
# The program keeps its settings and data beside itself: it runs from a folder of its own.
mkdir -p "$build/run"
cp "$build/app/qingsheng_mv.exe" "$build/run/"
cd "$build/run"
if [ -n "${DISPLAY:-}" ]; then
  exec wine explorer /desktop=qingsheng,1024x768 qingsheng_mv.exe
fi

display=":$(( $$ % 400 + 100 ))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
wineserver -k 2>/dev/null || true  # a server started on another display would keep it
wine explorer /desktop=qingsheng,1024x768 qingsheng_mv.exe >/dev/null 2>&1 &
mkdir -p "$build/screenshots"
sleep 8
import -window root "$build/screenshots/start-usage-prompt.png"
# Answer No to the usage prompt, as a person would, to show the main window itself.
# With no window manager the keyboard goes to the window under the pointer.
xdotool mousemove 512 384 sleep 0.3 key n >/dev/null 2>&1 || true
sleep 2
import -window root "$build/screenshots/start-main-window.png"
echo "screenshots: $build/screenshots/start-usage-prompt.png $build/screenshots/start-main-window.png"

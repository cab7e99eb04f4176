#!/bin/sh
# Creates a Wine prefix for the program: Chinese font links, a 1024x768 virtual desktop
# (windows get frames and captions without a window manager), and Wine's own fonts in
# the prefix, where Wine looks for them (Debian's Wine does not find Marlett, which draws
# the caption buttons, in its data folder).
set -eu
prefix="$1"
here=$(dirname "$(readlink -f "$0")")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
wineboot -i >/dev/null 2>&1
wine regedit "$here/prefix.reg" >/dev/null 2>&1
wineserver -w
for font in marlett.ttf; do
  [ -f "/usr/share/wine/fonts/$font" ] && cp "/usr/share/wine/fonts/$font" "$prefix/drive_c/windows/Fonts/"
done
exit 0

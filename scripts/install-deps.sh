#!/bin/sh
# Installs what building, running and testing need on Debian (run as root).
# Does nothing when everything is there already.
set -eu
packages="cmake make g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32 xvfb xauth x11-utils
  fonts-wqy-microhei fonts-wine googletest python3 python3-pil python3-pyftpdlib openssl curl aria2 imagemagick xdotool"
# The tests on the service's built-in hosts run in a private network namespace.
packages="$packages iproute2 util-linux mount"
missing=""
for package in $packages; do
  case "$package" in wine32) query="wine32:i386" ;; *) query="$package" ;; esac
  dpkg-query -W -f='${Status}' "$query" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing

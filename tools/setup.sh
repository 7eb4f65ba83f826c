#!/bin/sh
# Installs the build and test tools that are missing (Debian packages).
set -eu
pkgs="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64 xvfb xauth cmake ninja-build googletest libz-mingw-w64-dev"
[ -f tools/test-packages.txt ] && pkgs="$pkgs $(sed 's/#.*//' tools/test-packages.txt | tr '\n' ' ')"
missing=""
for p in $pkgs; do
  s=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$s" = "install ok installed" ] || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q $missing
fi

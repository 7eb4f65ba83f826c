#!/bin/sh
# ./build.sh dist   builds the four 32-bit deliverables into dist/
# ./build.sh test   builds the test build and runs every test under wine64
# Both install what is missing (Debian packages) first.
set -eu
cd "$(dirname "$0")"
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

setup() {
  sh tools/setup.sh
}

build_dist() {
  cmake -S . -B build/dist -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release
  cmake --build build/dist -j "$jobs"
  mkdir -p dist
  for f in gsdeploy/gsdeploy.exe tablelib/veskapi.dll xlsimport/sheetfeed.dll viewer/pagenook.exe; do
    if [ -f "build/dist/$f" ]; then cp "build/dist/$f" dist/; fi
  done
  echo "dist/: $(ls dist | tr '\n' ' ')"
}

run_tests() {
  cmake -S . -B build/test -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDIST_DIR="$top/dist"
  cmake --build build/test -j "$jobs"
  sh tools/test-services.sh
  rc=0
  # The shared prefix's server and system processes start on the test
  # display before the tests (see cmake/wine-run.sh.in).
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    WINE_RUN_START=1 sh build/test/wine-run.sh
    exec ctest --test-dir build/test --output-on-failure -j "$1"' sh "$jobs" || rc=$?
  WINEPREFIX="$top/build/test/wineprefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  return $rc
}

case "${1:-}" in
  dist) setup; build_dist ;;
  test) setup; build_dist; run_tests ;;
  *) echo "usage: $0 dist|test" >&2; exit 2 ;;
esac

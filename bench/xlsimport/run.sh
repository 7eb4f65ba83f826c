#!/bin/sh
# Builds sheetfeed.dll (test toolchain) and the host program, makes the
# workbook with xlwt and imports it; then xlrd reads the same file.
#   sh bench/xlsimport/run.sh [rows]
set -eu
cd "$(dirname "$0")/../.."
rows=${1:-65536}
out=build/bench-xlsimport
cmake -S . -B $out/tree -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchain-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
cmake --build $out/tree --target sheetfeed >/dev/null
cmake -S bench/xlsimport -B $out/bench -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchain-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build $out/bench >/dev/null
[ -f $out/bench.xls ] || /usr/bin/python3 bench/xlsimport/make_book.py $out/bench.xls "$rows"
ls -l $out/bench.xls | awk '{ printf "file: %.1f MB\n", $5 / 1048576 }'
WINEDEBUG=-all /usr/lib/wine/wine64 $out/bench/sheetbench.exe "Z:$PWD/$out/tree/xlsimport/sheetfeed.dll" \
  "Z:$PWD/$out/bench.xls" | tee $out/lib.txt
/usr/bin/python3 bench/xlsimport/xlrd_bench.py $out/bench.xls | tee $out/xlrd.txt
lib=$(sed -n 's/^sheetfeed: .* in \([0-9.]*\) s (.*/\1/p' $out/lib.txt)
peer=$(sed -n 's/^xlrd: .* in \([0-9.]*\) s,.*/\1/p' $out/xlrd.txt)
awk -v l="$lib" -v p="$peer" 'BEGIN { printf "xlrd time / sheetfeed time: %.1f\n", p / l }'

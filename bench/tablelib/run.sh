#!/bin/sh
# Builds the benchmark, makes a table of N records (default 1000000) and
# reads it with the library, with plain sequential reads and with dbfread.
set -eu
cd "$(dirname "$0")/../.."
n=${1:-1000000}
. bench/tablelib/build.sh
/usr/bin/python3 bench/tablelib/make_table.py $out/bench.dbf "$n"
WINEDEBUG=-all /usr/lib/wine/wine64 $out/tablebench.exe "Z:$PWD/$out/bench.dbf" | tee $out/lib.txt
/usr/bin/python3 bench/tablelib/dbfread_bench.py $out/bench.dbf | tee $out/dbfread.txt
lib=$(sed -n 's/^library:.*= \([0-9]*\) records\/s/\1/p' $out/lib.txt)
seq=$(sed -n 's/^sequential read:.*= \([0-9]*\) records\/s.*/\1/p' $out/lib.txt)
peer=$(sed -n 's/^dbfread:.*= \([0-9]*\) records\/s/\1/p' $out/dbfread.txt)
awk -v l="$lib" -v s="$seq" -v p="$peer" 'BEGIN {
  printf "library / dbfread: %.1f\nlibrary / sequential read: %.3f\n", l / p, l / s }'

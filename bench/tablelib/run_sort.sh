#!/bin/sh
# Builds the benchmark, makes tables of N/10 and N records (default 1000000)
# as the read benchmark makes them, and sorts them with the library; then
# the same ordering of both with python3-dbfread and sorted, with the
# machine load before and after.
set -eu
cd "$(dirname "$0")/../.."
n=${1:-1000000}
. bench/tablelib/build.sh
for k in 10 1; do
  /usr/bin/python3 bench/tablelib/make_table.py $out/sort$k.dbf $((n / k))
done
uptime
WINEDEBUG=-all /usr/lib/wine/wine64 $out/sortbench.exe "Z:$PWD/$out/sort10.dbf" "Z:$PWD/$out/sort1.dbf" |
  tee $out/sort_lib.txt
for k in 10 1; do
  /usr/bin/python3 bench/tablelib/dbfread_sort_bench.py $out/sort$k.dbf
done | tee $out/sort_dbfread.txt
uptime
awk '/^library:/ { l[++nl] = $5; n[nl] = $2 } /^dbfread:/ { p[++np] = $5 }
  END {
    printf "growth %d -> %d records: library %.1fx, dbfread %.1fx (n log n: %.1fx)\n", n[1], n[2], l[2] / l[1],
      p[2] / p[1], n[2] * log(n[2]) / (n[1] * log(n[1]))
    printf "dbfread time / library time at %d records: %.1f\n", n[2], p[2] / l[2]
  }' $out/sort_lib.txt $out/sort_dbfread.txt

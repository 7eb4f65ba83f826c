#!/bin/sh
# Builds the benchmark, makes tables of N/4, N/2 and N records (default
# 1000000) and filters them with the library; then the same selection of
# the N-record table with python3-dbfread and a comprehension (each the
# best of three runs), with the machine load before and after.
set -eu
cd "$(dirname "$0")/../.."
n=${1:-1000000}
. bench/tablelib/build.sh
for k in 4 2 1; do
  /usr/bin/python3 bench/tablelib/make_table.py $out/filter$k.dbf $((n / k))
done
uptime
WINEDEBUG=-all /usr/lib/wine/wine64 $out/filterbench.exe "Z:$PWD/$out/filter4.dbf" "Z:$PWD/$out/filter2.dbf" \
  "Z:$PWD/$out/filter1.dbf" | tee $out/filter_lib.txt
/usr/bin/python3 bench/tablelib/dbfread_filter_bench.py $out/filter1.dbf | tee $out/filter_dbfread.txt
uptime
lib=$(sed -n 's/^library: \([0-9]*\) records in \([0-9.]*\) s.*/\1 \2/p' $out/filter_lib.txt | tail -1 | cut -d' ' -f2)
peer=$(sed -n 's/^dbfread: [0-9]* records in \([0-9.]*\) s.*/\1/p' $out/filter_dbfread.txt)
awk -v l="$lib" -v p="$peer" 'BEGIN { printf "dbfread time / library time: %.1f\n", p / l }'

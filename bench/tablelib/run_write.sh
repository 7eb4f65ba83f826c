#!/bin/sh
# Builds the benchmark and times appending N records (default 1000000) and
# Pack with the library, and python3-dbf appending the same records (M,
# default 100000, as it is much slower).
set -eu
cd "$(dirname "$0")/../.."
n=${1:-1000000}
m=${2:-100000}
. bench/tablelib/build.sh
WINEDEBUG=-all /usr/lib/wine/wine64 $out/writebench.exe "Z:$PWD/$out/write.dbf" "$n" | tee $out/write.txt
/usr/bin/python3 bench/tablelib/dbf_append_bench.py $out/peer.dbf "$m" | tee $out/peer.txt
lib=$(sed -n 's/^append:.*= \([0-9]*\) records\/s/\1/p' $out/write.txt)
peer=$(sed -n 's/^python3-dbf append:.*= \([0-9]*\) records\/s/\1/p' $out/peer.txt)
awk -v l="$lib" -v p="$peer" 'BEGIN { printf "library / python3-dbf append: %.1f\n", l / p }'

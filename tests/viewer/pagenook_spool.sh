#!/bin/sh
# Prints a 3-page report from one of the viewer's windows through the test
# program and checks the PDF that the PDF printer makes of it: 3 A4 sheets,
# each in its page's colour.
# Usage: pagenook_spool.sh <main|preview> <wine runner> <program>
set -u
from=$1
run=$2
exe=$3
fail() { echo "pagenook spool ($from): $*" >&2; exit 1; }
. "$(dirname "$0")/spool_common.sh"

print_pdf report "pagenook_check_${from}_$$_$(date +%s)" PagenookPrint.PrintsTheReport \
  "$tmp/report.pdf" PRINT_FROM="$from"
pdf_pages "$tmp/report.pdf" 3
n=0
for want in "255 0 0" "0 255 0" "0 0 255"; do
  n=$((n + 1))
  shape=$(page_shape "$tmp/report.pdf" $n)
  size=${shape%/*}
  [ "$size" = "595x842" ] || fail "sheet $n is $size, not A4"
  got=$(pixel "$tmp/report.pdf" $n 82 117)
  near "$got" "$want" || fail "sheet $n is $got in its middle, not $want"
done
echo "pagenook spool ($from): 3 A4 sheets in the pages' colours"

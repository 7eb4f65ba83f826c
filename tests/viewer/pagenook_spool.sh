#!/bin/sh
# Prints a 3-page report from one of the viewer's windows through the test
# program, with no title, as the program prints.
#   main, preview: into the PDF printer; the PDF that arrives has 3 A4
#     sheets, each in its page's colour.
#   refused: on a printer whose spooler refuses every job, made the default
#     printer of a private copy of the Wine prefix: the program shows the
#     error box (checked by the test program) and nothing is printed.
# Usage: pagenook_spool.sh <main|preview|refused> <wine runner> <program>
set -u
from=$1
run=$2
exe=$3
fail() { echo "pagenook spool ($from): $*" >&2; exit 1; }
. "$(dirname "$0")/spool_common.sh"

if [ "$from" = refused ]; then
  lpstat -a "$refusing_printer" 2>/dev/null | grep -q 'not accepting' ||
    fail "the printer $refusing_printer that refuses jobs is missing (tools/test-services.sh adds it)"
  before=$(ls "$folder" 2>/dev/null)
  WINE_THROWAWAY_PREFIX=1 PRINT_REFUSING="$refusing_printer" "$run" "$exe" \
    --gtest_filter=PagenookPrint.RefusedJobShowsTheErrorBox || fail "the test program failed"
  sleep 4
  [ "$(ls "$folder" 2>/dev/null)" = "$before" ] || fail "a PDF arrived from a refused job"
  echo "pagenook spool (refused): the error box showed and nothing was printed"
  exit 0
fi

print_untitled_pdf report PagenookPrint.PrintsTheReport "$tmp/report.pdf" PRINT_FROM="$from"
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

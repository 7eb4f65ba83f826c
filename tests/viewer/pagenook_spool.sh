#!/bin/sh
# Prints a 3-page report from one of the viewer's windows through the test
# program, with no title, as the program prints.
#   main, preview: into the PDF printer; the PDF that arrives has 3 A4
#     sheets, each in its page's colour.
#   main-after-failed-load: the same from the main window, after the preview
#     window failed to load a file that is no report.
#   refused: on a printer whose spooler refuses every job, made the default
#     printer of a private copy of the Wine prefix: the program shows the
#     error box (checked by the test program) and nothing is printed.
#   failing-main, failing-preview: each step of the job failing in turn, and
#     a print after each failed one, from that window (the test program
#     checks the error box, the aborted job and that only the good print's
#     PDF arrived); each good print's PDF has the 3 sheets.
# Usage: pagenook_spool.sh <main|preview|main-after-failed-load|refused|failing-main|failing-preview>
#          <wine runner> <program>
set -u
from=$1
run=$2
exe=$3
fail() { echo "pagenook spool ($from): $*" >&2; exit 1; }
. "$(dirname "$0")/spool_common.sh"

if [ "$from" = refused ]; then
  lpstat -a "$refusing_printer" 2>/dev/null | grep -q 'not accepting' ||
    fail "the printer $refusing_printer that refuses jobs is missing (tools/test-services.sh adds it)"
  before=$(untitled_pdfs)
  WINE_THROWAWAY_PREFIX=1 PRINT_REFUSING="$refusing_printer" "$run" "$exe" \
    --gtest_filter=PagenookPrint.RefusedJobShowsTheErrorBox || fail "the test program failed"
  sleep 4
  [ "$(untitled_pdfs)" = "$before" ] || fail "a PDF arrived from a refused job"
  echo "pagenook spool (refused): the error box showed and nothing was printed"
  exit 0
fi

# three_sheets <pdf>: the PDF has 3 A4 sheets, in the pages' colours.
three_sheets() {
  pdf_pages "$1" 3
  n=0
  for want in "255 0 0" "0 255 0" "0 0 255"; do
    n=$((n + 1))
    shape=$(page_shape "$1" $n)
    size=${shape%/*}
    [ "$size" = "595x842" ] || fail "sheet $n of $1 is $size, not A4"
    got=$(pixel "$1" $n 82 117)
    near "$got" "$want" || fail "sheet $n of $1 is $got in its middle, not $want"
  done
}

case $from in
  failing-*)
    window=${from#failing-}
    mkdir "$tmp/kept" || fail "no folder for the PDFs"
    PRINT_FROM="$window" PRINT_KEEP="Z:$tmp/kept" "$run" "$exe" \
      --gtest_filter=PagenookPrint.FailingStepAbortsTheJob || fail "the test program failed"
    kept=$(ls "$tmp/kept"/*.pdf 2>/dev/null)
    [ -n "$kept" ] || fail "no PDF of a print after a failed one"
    for pdf in $kept; do three_sheets "$pdf"; done
    echo "pagenook spool ($from): every print after a failed one gave 3 A4 sheets"
    exit 0
    ;;
esac

print_untitled_pdf report PagenookPrint.PrintsTheReport "$tmp/report.pdf" PRINT_FROM="$from"
three_sheets "$tmp/report.pdf"
echo "pagenook spool ($from): 3 A4 sheets in the pages' colours"

#!/bin/sh
# Prints one kind of report through the report printer test program and
# checks the PDF that the PDF printer makes of it with poppler: the page
# count, the paper and its orientation, and each page's colour in its middle.
# Usage: rpprinter_spool.sh <produced|letter|range|direct> <wine runner> <program>
set -u
mode=$1
run=$2
exe=$3
fail() { echo "rpprinter spool ($mode): $*" >&2; exit 1; }
. "$(dirname "$0")/spool_common.sh"

# The colours of the pages, as the program draws them (page 1 red, ...).
colour_of() {
  case $1 in
    1) echo "255 0 0" ;; 2) echo "0 255 0" ;; 3) echo "0 0 255" ;;
    4) echo "255 255 0" ;; 5) echo "0 255 255" ;;
  esac
}

case $mode in
  produced) pages="1 2 3" shapes='595x842/0' mx=82 my=117 ;;
  letter) pages="1 2 3" shapes='612x792/90 612x792/270 792x612/0' mx=110 my=85 ;;
  range | direct) pages="2 3" shapes='595x842/0' mx=82 my=117 ;;
  *) fail "unknown mode" ;;
esac

print_pdf report "rpprinter_check_${mode}_$$_$(date +%s)" RpPrinterSpool.PrintsTheReport \
  "$tmp/report.pdf" PRINT_MODE="$mode"
count=$(echo $pages | wc -w)
pdf_pages "$tmp/report.pdf" $count
n=0
for page in $pages; do
  n=$((n + 1))
  shape=$(page_shape "$tmp/report.pdf" $n)
  ok=0
  for want in $shapes; do [ "$shape" = "$want" ] && ok=1; done
  [ $ok = 1 ] || fail "sheet $n is ${shape%/*} turned by ${shape#*/}, not one of $shapes"
  got=$(pixel "$tmp/report.pdf" $n $mx $my)
  near "$got" "$(colour_of $page)" || fail "sheet $n is $got in its middle, not page $page's $(colour_of $page)"
done
echo "rpprinter spool ($mode): $count sheets ($shapes), pages $pages in their colours"

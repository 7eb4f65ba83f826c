#!/bin/sh
# Prints one page through the printer test program and checks the PDF that
# the PDF printer makes of it with poppler: one page, red in its middle (the
# square drawn) and white in its corner; A4 portrait with the printer's own
# device mode, Letter landscape after the settings wrote those.
# Usage: spool_check.sh <wine runner> <printer test program>
set -u
run=$1
exe=$2
fail() { echo "spool check: $*" >&2; exit 1; }
. "$(dirname "$0")/spool_common.sh"

# check <letter landscape 0|1> <sizes/turns> <middle x> <middle y>
check() {
  print_pdf page "pagenook_check_$$_$1_$(date +%s)" PrinterSpool.PrintsOnePageIntoAPdf \
    "$tmp/page.pdf" PRINT_LETTER_LANDSCAPE="$1"
  pdf_pages "$tmp/page.pdf" 1
  shape=$(page_shape "$tmp/page.pdf" 1)
  ok=0
  for want in $2; do [ "$shape" = "$want" ] && ok=1; done
  [ $ok = 1 ] || fail "page is ${shape%/*} turned by ${shape#*/}, not one of $2: $info"
  shapes=$2
  set -- $(pixel "$tmp/page.pdf" 1 "$3" "$4")
  [ "$1" -ge 200 ] && [ "$2" -le 60 ] && [ "$3" -le 60 ] || fail "middle is not red: $*"
  set -- $(pixel "$tmp/page.pdf" 1 5 5)
  [ "$1" -ge 240 ] && [ "$2" -ge 240 ] && [ "$3" -ge 240 ] || fail "corner is not white: $*"
  echo "spool check: $file is one red-marked page ($shapes)"
}

# A4 portrait (165 x 234 pixels at 20 dpi), then Letter landscape (220 x 170;
# as a turned portrait page or a wide one).
check 0 '595x842/0' 82 117
check 1 '612x792/90 612x792/270 792x612/0' 110 85

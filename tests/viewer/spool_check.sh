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
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing (poppler-utils)"
command -v pdftoppm >/dev/null 2>&1 || fail "pdftoppm is missing (poppler-utils)"

folder="${HOME:-/root}/PDF"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One pixel of the PDF's page at 20 dpi, as "r g b".
pixel() {
  pdftoppm -r 20 -f 1 -l 1 -x "$2" -y "$3" -W 1 -H 1 -singlefile "$1" "$tmp/p" ||
    fail "pdftoppm cannot render $1"
  tail -c 3 "$tmp/p.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}

# check <letter landscape 0|1> <sizes/turns> <middle x> <middle y>
check() {
  title="pagenook_check_$$_$1_$(date +%s)"
  PRINT_TITLE=$title PRINT_LETTER_LANDSCAPE=$1 "$run" "$exe" \
    --gtest_filter=PrinterSpool.PrintsOnePageIntoAPdf ||
    fail "the page was not printed (is the CUPS spooler with the PDF printer running?)"
  file=$(ls "$folder/$title"*.pdf 2>/dev/null | head -n 1)
  [ -n "$file" ] || fail "no file $folder/$title*.pdf"
  cp "$file" "$tmp/page.pdf" && rm -f "$file"
  info=$(pdfinfo "$tmp/page.pdf") || fail "pdfinfo cannot read $file"
  echo "$info" | grep -Eq '^Pages: +1$' || fail "not one page: $info"
  size=$(echo "$info" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1x\2/p')
  rot=$(echo "$info" | sed -n 's/^Page rot: *//p')
  ok=0
  for want in $2; do [ "$size/${rot:-0}" = "$want" ] && ok=1; done
  [ $ok = 1 ] || fail "page is $size turned by ${rot:-0}, not one of $2: $info"
  shape=$2
  set -- $(pixel "$tmp/page.pdf" "$3" "$4")
  [ "$1" -ge 200 ] && [ "$2" -le 60 ] && [ "$3" -le 60 ] || fail "middle is not red: $*"
  set -- $(pixel "$tmp/page.pdf" 5 5)
  [ "$1" -ge 240 ] && [ "$2" -ge 240 ] && [ "$3" -ge 240 ] || fail "corner is not white: $*"
  echo "spool check: $file is one red-marked page ($shape)"
}

# A4 portrait (165 x 234 pixels at 20 dpi), then Letter landscape (220 x 170;
# as a turned portrait page or a wide one).
check 0 '595x842/0' 82 117
check 1 '612x792/90 612x792/270 792x612/0' 110 85

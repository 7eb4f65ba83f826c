#!/bin/sh
# Prints one page through the printer test program and checks the PDF that
# the PDF printer makes of it with poppler: one A4 portrait page, red in its
# middle (the square drawn), white in its corner.
# Usage: spool_check.sh <wine runner> <printer test program>
set -u
run=$1
exe=$2
fail() { echo "spool check: $*" >&2; exit 1; }
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing (poppler-utils)"
command -v pdftoppm >/dev/null 2>&1 || fail "pdftoppm is missing (poppler-utils)"

title="pagenook_check_$$_$(date +%s)"
folder="${HOME:-/root}/PDF"
PRINT_TITLE=$title "$run" "$exe" --gtest_filter=PrinterSpool.PrintsOnePageIntoAPdf ||
  fail "the page was not printed (is the CUPS spooler with the PDF printer running?)"
file=$(ls "$folder/$title"*.pdf 2>/dev/null | head -n 1)
[ -n "$file" ] || fail "no file $folder/$title*.pdf"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; rm -f "$file"' EXIT

info=$(pdfinfo "$file") || fail "pdfinfo cannot read $file"
echo "$info" | grep -Eq '^Pages: +1$' || fail "not one page: $info"
echo "$info" | grep -Eq '^Page size: +595(\.[0-9]+)? x 842(\.[0-9]+)? pts' ||
  fail "not A4 portrait: $info"

# One pixel of the page at 20 dpi (165 x 234 pixels), as "r g b".
pixel() {
  pdftoppm -r 20 -f 1 -l 1 -x "$1" -y "$2" -W 1 -H 1 -singlefile "$file" "$tmp/p" ||
    fail "pdftoppm cannot render $file"
  tail -c 3 "$tmp/p.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}
set -- $(pixel 82 117)
[ "$1" -ge 200 ] && [ "$2" -le 60 ] && [ "$3" -le 60 ] || fail "middle is not red: $*"
set -- $(pixel 5 5)
[ "$1" -ge 240 ] && [ "$2" -ge 240 ] && [ "$3" -ge 240 ] || fail "corner is not white: $*"
echo "spool check: $file is one red-marked A4 page"

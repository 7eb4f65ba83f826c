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
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing (poppler-utils)"
command -v pdftoppm >/dev/null 2>&1 || fail "pdftoppm is missing (poppler-utils)"
folder="${HOME:-/root}/PDF"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

title="pagenook_check_${from}_$$_$(date +%s)"
PRINT_TITLE=$title PRINT_FROM=$from "$run" "$exe" --gtest_filter=PagenookPrint.PrintsTheReport ||
  fail "the report was not printed (is the CUPS spooler with the PDF printer running?)"
file=$(ls "$folder/$title"*.pdf 2>/dev/null | head -n 1)
[ -n "$file" ] || fail "no file $folder/$title*.pdf"
cp "$file" "$tmp/report.pdf" && rm -f "$file"
info=$(pdfinfo "$tmp/report.pdf") || fail "pdfinfo cannot read $file"
echo "$info" | grep -Eq "^Pages: +3\$" || fail "not 3 pages: $info"
n=0
for want in "255 0 0" "0 255 0" "0 0 255"; do
  n=$((n + 1))
  size=$(pdfinfo -f $n -l $n "$tmp/report.pdf" | sed -n "s/^Page *$n size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1x\2/p")
  [ "$size" = "595x842" ] || fail "sheet $n is $size, not A4"
  rm -f "$tmp/p.ppm"
  pdftoppm -r 20 -f $n -l $n -x 82 -y 117 -W 1 -H 1 -singlefile "$tmp/report.pdf" "$tmp/p" ||
    fail "pdftoppm cannot render sheet $n"
  got=$(tail -c 3 "$tmp/p.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //;s/ $//')
  set -- $got $want
  for i in 1 2 3; do
    eval "g=\${$i}; w=\${$((i + 3))}"
    d=$((g - w)); [ $d -lt 0 ] && d=$((-d))
    [ $d -le 60 ] || fail "sheet $n is $got in its middle, not $want"
  done
done
echo "pagenook spool ($from): 3 A4 sheets in the pages' colours"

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
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing (poppler-utils)"
command -v pdftoppm >/dev/null 2>&1 || fail "pdftoppm is missing (poppler-utils)"

folder="${HOME:-/root}/PDF"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The colours of the pages, as the program draws them (page 1 red, ...).
colour_of() {
  case $1 in
    1) echo "255 0 0" ;; 2) echo "0 255 0" ;; 3) echo "0 0 255" ;;
    4) echo "255 255 0" ;; 5) echo "0 255 255" ;;
  esac
}

# One pixel of page $2 at 20 dpi, as "r g b".
pixel() {
  rm -f "$tmp/p.ppm"
  pdftoppm -r 20 -f "$2" -l "$2" -x "$3" -y "$4" -W 1 -H 1 -singlefile "$1" "$tmp/p" ||
    fail "pdftoppm cannot render page $2 of $1"
  tail -c 3 "$tmp/p.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //;s/ $//'
}

# Near enough to the wanted colour (each channel within 60).
near() {
  set -- $1 $2
  for wanted in "$4" "$5" "$6"; do
    d=$(($1 - wanted)); [ $d -lt 0 ] && d=$((-d))
    [ $d -le 60 ] || return 1
    shift
  done
  return 0
}

case $mode in
  produced) pages="1 2 3" shapes='595x842/0' mx=82 my=117 ;;
  letter) pages="1 2 3" shapes='612x792/90 612x792/270 792x612/0' mx=110 my=85 ;;
  range | direct) pages="2 3" shapes='595x842/0' mx=82 my=117 ;;
  *) fail "unknown mode" ;;
esac

title="rpprinter_check_${mode}_$$_$(date +%s)"
PRINT_TITLE=$title PRINT_MODE=$mode "$run" "$exe" --gtest_filter=RpPrinterSpool.PrintsTheReport ||
  fail "the report was not printed (is the CUPS spooler with the PDF printer running?)"
file=$(ls "$folder/$title"*.pdf 2>/dev/null | head -n 1)
[ -n "$file" ] || fail "no file $folder/$title*.pdf"
cp "$file" "$tmp/report.pdf" && rm -f "$file"
info=$(pdfinfo "$tmp/report.pdf") || fail "pdfinfo cannot read $file"
count=$(echo $pages | wc -w)
echo "$info" | grep -Eq "^Pages: +$count\$" || fail "not $count pages: $info"
n=0
for page in $pages; do
  n=$((n + 1))
  pinfo=$(pdfinfo -f $n -l $n "$tmp/report.pdf")
  size=$(echo "$pinfo" | sed -n "s/^Page *$n size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1x\2/p")
  rot=$(echo "$pinfo" | sed -n "s/^Page *$n rot: *//p")
  ok=0
  for want in $shapes; do [ "$size/${rot:-0}" = "$want" ] && ok=1; done
  [ $ok = 1 ] || fail "sheet $n is $size turned by ${rot:-0}, not one of $shapes"
  got=$(pixel "$tmp/report.pdf" $n $mx $my)
  near "$got" "$(colour_of $page)" || fail "sheet $n is $got in its middle, not page $page's $(colour_of $page)"
done
echo "rpprinter spool ($mode): $count sheets ($shapes), pages $pages in their colours"

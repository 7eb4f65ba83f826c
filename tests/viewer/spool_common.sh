# The part the spool scripts share: the poppler tools, a scratch folder,
# printing through the test program into the PDF printer's folder, and
# reading the PDF's pages. Sourced with run, exe and fail() set.
command -v pdfinfo >/dev/null 2>&1 || fail "pdfinfo is missing (poppler-utils)"
command -v pdftoppm >/dev/null 2>&1 || fail "pdftoppm is missing (poppler-utils)"

folder="${HOME:-/root}/PDF"
# The CUPS printer that refuses every job (tools/test-services.sh).
refusing_printer=PagenookRefuse
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# print_pdf <what> <title> <test> <copy> [VAR=value ...]: runs the program's
# <test> with PRINT_TITLE=<title> and the settings given, and moves the PDF
# that the PDF printer made of it to <copy>.
print_pdf() {
  what=$1 title=$2 test=$3 copy=$4
  shift 4
  env PRINT_TITLE="$title" "$@" "$run" "$exe" --gtest_filter="$test" ||
    fail "the $what was not printed (is the CUPS spooler with the PDF printer running?)"
  file=$(ls "$folder/$title"*.pdf 2>/dev/null | head -n 1)
  [ -n "$file" ] || fail "no file $folder/$title*.pdf"
  cp "$file" "$copy" && rm -f "$file"
}

# untitled_pdfs: the PDFs of untitled jobs in the PDF folder. The printer
# names them after the job's number ("..job_<n>.pdf"); only the tests that
# print untitled jobs make them, and they take the display lock, so they run
# one at a time (titled PDFs of other tests may come and go meanwhile).
untitled_pdfs() {
  ls "$folder" 2>/dev/null | grep 'job_[0-9]*\.pdf$'
}

# print_untitled_pdf <what> <test> <copy> [VAR=value ...]: runs the program's
# <test>, which prints a job with no title, and moves the PDF that the PDF
# printer made of it to <copy>: the untitled one that was not there before.
print_untitled_pdf() {
  what=$1 test=$2 copy=$3
  shift 3
  before=$(untitled_pdfs)
  env "$@" "$run" "$exe" --gtest_filter="$test" ||
    fail "the $what was not printed (is the CUPS spooler with the PDF printer running?)"
  file=
  i=0
  while [ -z "$file" ] && [ $i -lt 600 ]; do
    for f in $(untitled_pdfs); do
      echo "$before" | grep -qxF "$f" || file="$folder/$f"
    done
    [ -n "$file" ] || sleep 0.1
    i=$((i + 1))
  done
  [ -n "$file" ] || fail "no PDF of an untitled job arrived in $folder within 60 s"
  i=0
  while ! tail -c 64 "$file" | grep -q '%%EOF' && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  cp "$file" "$copy" && rm -f "$file"
}

# pdf_pages <pdf> <count>: the PDF has <count> pages; its pdfinfo in $info.
pdf_pages() {
  info=$(pdfinfo "$1") || fail "pdfinfo cannot read $file"
  echo "$info" | grep -Eq "^Pages: +$2\$" || fail "not $2 pages: $info"
}

# page_shape <pdf> <page>: the page's size and turn, as "595x842/0".
page_shape() {
  pinfo=$(pdfinfo -f "$2" -l "$2" "$1")
  size=$(echo "$pinfo" | sed -n "s/^Page *$2 size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1x\2/p")
  rot=$(echo "$pinfo" | sed -n "s/^Page *$2 rot: *//p")
  echo "$size/${rot:-0}"
}

# pixel <pdf> <page> <x> <y>: one pixel of the page at 20 dpi, as "r g b".
pixel() {
  rm -f "$tmp/p.ppm"
  pdftoppm -r 20 -f "$2" -l "$2" -x "$3" -y "$4" -W 1 -H 1 -singlefile "$1" "$tmp/p" ||
    fail "pdftoppm cannot render page $2 of $1"
  tail -c 3 "$tmp/p.ppm" | od -An -tu1 | tr -s ' ' | sed 's/^ //;s/ $//'
}

# near <r g b> <r g b>: near enough to the wanted colour (each channel
# within 60).
near() {
  set -- $1 $2
  for wanted in "$4" "$5" "$6"; do
    d=$(($1 - wanted)); [ $d -lt 0 ] && d=$((-d))
    [ $d -le 60 ] || return 1
    shift
  done
  return 0
}

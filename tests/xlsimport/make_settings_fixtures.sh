#!/bin/sh
# Workbooks with sheet and workbook settings (page setup, margins, header and
# footer, page breaks, merged cells, hyperlinks, panes, zoom, calculation)
# and the same workbooks without them ("_plain"), written by
# Spreadsheet::WriteExcel, LibreOffice headless, Gnumeric's ssconvert (BIFF5
# and BIFF8) and Apache POI; their field texts by xlrd (gen_expected.py).
# Tools: libspreadsheet-writeexcel-perl, libreoffice-calc-nogui (soffice),
# gnumeric (ssconvert), libapache-poi-java with a JDK, python3-xlrd.
#   sh make_settings_fixtures.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures/settings
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

perl "$here/gen_settings_writeexcel.pl" "$out"

# LibreOffice writes the WriteExcel workbooks again with its own records.
mkdir "$tmp/lo"
for kind in "" _plain; do
  HOME=$tmp soffice --headless --convert-to 'xls:MS Excel 97' --outdir "$tmp/lo" \
    "$out/writeexcel_settings$kind.xls" >/dev/null 2>&1
  cp "$tmp/lo/writeexcel_settings$kind.xls" "$out/libreoffice_settings$kind.xls"
done

# Gnumeric reads the WriteExcel workbook, is told to calculate by hand with
# 37 iterations to 0.0025, and writes BIFF5 and BIFF8.
ssconvert "$out/writeexcel_settings.xls" "$tmp/settings.gnumeric" 2>/dev/null
gzip -dc "$tmp/settings.gnumeric" |
  sed -e 's/ManualRecalc="0"/ManualRecalc="1"/' -e 's/EnableIteration="[01]"/EnableIteration="1"/' \
      -e 's/MaxIterations="[0-9]*"/MaxIterations="37"/' -e 's/IterationTolerance="[0-9.e-]*"/IterationTolerance="0.0025"/' \
      >"$tmp/calc.gnumeric"
grep -q 'ManualRecalc="1" EnableIteration="1" MaxIterations="37" IterationTolerance="0.0025"' "$tmp/calc.gnumeric"
for kind in "" _plain; do
  src=$tmp/calc.gnumeric
  [ -z "$kind" ] || src=$out/writeexcel_settings_plain.xls
  ssconvert -T Gnumeric_Excel:excel_biff7 "$src" "$out/gnumeric_settings5$kind.xls" 2>/dev/null
  ssconvert -T Gnumeric_Excel:excel_biff8 "$src" "$out/gnumeric_settings8$kind.xls" 2>/dev/null
done

cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-codec.jar:/usr/share/java/commons-math3.jar
javac -d "$tmp" -cp "$cp" "$here/GenSettingsPoi.java"
java -cp "$tmp:$cp" GenSettingsPoi "$out/poi_settings.xls"
java -cp "$tmp:$cp" GenSettingsPoi "$out/poi_settings_plain.xls" plain

/usr/bin/python3 "$here/gen_expected.py" "$out"

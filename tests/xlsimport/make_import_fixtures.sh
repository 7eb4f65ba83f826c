#!/bin/sh
# Writes the workbooks of the import tests with independent tools and their
# expected field texts with xlrd. Tools: npm package "xlsx" (NODE_PATH must
# reach it), python3-xlwt, libspreadsheet-writeexcel-perl, gnumeric
# (ssconvert), libreoffice-calc-nogui (soffice), libapache-poi-java with a
# JDK, python3-xlrd.
#   sh make_import_fixtures.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures/import
mkdir -p "$out"
node "$here/gen_sheetjs.js" "$out"
/usr/bin/python3 "$here/gen_xlwt.py" "$out"
perl "$here/gen_writeexcel.pl" "$out"
/usr/bin/python3 "$here/gen_gnumeric.py" "$out"
if command -v soffice >/dev/null 2>&1; then
  sh "$here/gen_libreoffice.sh" "$out"
fi
/usr/bin/python3 "$here/gen_names.py" "$out"
sh "$here/gen_names_poi.sh" "$out"
/usr/bin/python3 "$here/gen_expected.py" "$out"

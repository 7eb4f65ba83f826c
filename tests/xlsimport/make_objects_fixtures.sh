#!/bin/sh
# Writes the workbooks with comments, data validations and charts, each with
# its twin without them, what their sources declared (.objects) and the
# field texts xlrd reads (.expected). Tools: libspreadsheet-writeexcel-perl,
# python3-openpyxl, libreoffice-calc-nogui (soffice), gnumeric (ssconvert),
# libapache-poi-java with a JDK, python3-xlrd.
#   sh make_objects_fixtures.sh
# The .objects files, one line per object:
#   note <sheet> <row> <column> <hex text, lines joined by LF>
#   valid <sheet> <type> <style> <operator> <input title> <error title>
#         <input message> <error message> <formula 1> <formula 2>
#         <areas: first row,last row,first column,last column;...>
#     (texts as hex of what the file stores, "-" for none; formulas as hex
#     of the plug-in's formula text)
#   chart <hex of the sheet name the chart is stored under, marker first>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures/objects
mkdir -p "$out"
perl "$here/gen_objects_writeexcel.pl" "$out"
/usr/bin/python3 "$here/gen_objects_office.py" "$out"
sh "$here/run_poi.sh" ObjectsBook "$out/poi_objects.xls" "$out/poi_objects.objects"
/usr/bin/python3 "$here/gen_expected.py" "$out"

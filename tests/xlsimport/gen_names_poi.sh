#!/bin/sh
# The Apache POI workbook of NamesBook.java. Run by make_import_fixtures.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sh "$here/run_poi.sh" NamesBook "$1/names_poi.xls" "$1/names_poi.formulas"

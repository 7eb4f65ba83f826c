#!/bin/sh
# Writes the tables of the Written test into fixtures/written with the
# library (under Wine, from the test build given as $1), then checks them
# with the peer readers python3-dbfread and the Perl XBase module; their
# readings are kept beside the tables (dbfread.txt, xbase.txt).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
out="$here/fixtures/written"
rm -rf "$out"
mkdir -p "$out"
(cd "$build/tests/tablelib" &&
  TABLELIB_WRITE_FIXTURES="Z:$(echo "$out" | tr / '\\')" ../../wine-run.sh ./tablelib_write_test.exe \
    --gtest_filter=WrittenTables.*)
rm -f "$out"/*~*
status=0
/usr/bin/python3 "$here/check_written.py" "$out" || status=1
perl "$here/check_written.pl" "$out" || status=1
exit $status

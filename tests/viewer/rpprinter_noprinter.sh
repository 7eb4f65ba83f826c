#!/bin/sh
# Runs the no-printer test program in a throwaway copy of the test prefix
# with the CUPS spooler out of reach of that Wine only. A test that skips
# there fails the run.
# Usage: rpprinter_noprinter.sh <wine runner> <program>
out=$(WINE_THROWAWAY_PREFIX=1 CUPS_SERVER=/nonexistent/pagenook-no-spooler.sock \
  RP_NO_PRINTER_PREFIX=1 "$1" "$2" 2>&1)
rc=$?
echo "$out"
[ $rc = 0 ] || exit $rc
if echo "$out" | grep -q '\[  SKIPPED \]'; then
  echo "rpprinter_noprinter.sh: a test skipped in the private prefix" >&2
  exit 1
fi
echo "$out" | grep -q '\[  PASSED  \]' || exit 1

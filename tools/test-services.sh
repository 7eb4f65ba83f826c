#!/bin/sh
# Starts what the tests need beside Wine itself: the CUPS spooler with the
# PDF printer "PDF" (cups-pdf) as the default printer, through which Wine
# prints; its jobs land as PDF files under $HOME/PDF. Beside it the printer
# "PagenookRefuse", whose queue refuses every job, for the tests of a job
# that the spooler does not take. Safe to run again.
# Problems are reported on standard error only: the printing tests then fail
# and say why, while the other tests still run.
PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

say() { echo "test-services: $*" >&2; }

if [ ! -x /usr/sbin/cupsd ] || ! command -v lpadmin >/dev/null 2>&1; then
  say "CUPS is not installed; printing tests will fail"
  exit 0
fi

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

if ! running; then
  mkdir -p /run/cups
  /usr/sbin/cupsd >/dev/null 2>&1 || say "cupsd did not start"
  i=0
  while ! running && [ $i -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
fi
if ! running; then
  say "the CUPS scheduler is not running; printing tests will fail"
  exit 0
fi

if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd" >/dev/null 2>&1 ||
    say "could not add the PDF printer"
fi
if ! lpstat -p PagenookRefuse >/dev/null 2>&1; then
  lpadmin -p PagenookRefuse -v cups-pdf:/ -E -P "$ppd" >/dev/null 2>&1 ||
    say "could not add the printer PagenookRefuse"
fi
cupsreject PagenookRefuse >/dev/null 2>&1 || say "PagenookRefuse still takes jobs"
case "$(lpstat -d 2>/dev/null)" in
  *": PDF") ;;
  *) lpadmin -d PDF >/dev/null 2>&1 || say "could not make PDF the default printer" ;;
esac
mkdir -p "${HOME:-/root}/PDF" 2>/dev/null
exit 0

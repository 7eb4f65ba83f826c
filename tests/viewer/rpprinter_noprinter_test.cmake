# A system without printers: a private copy of the test prefix whose Wine
# cannot reach the CUPS spooler (its socket points nowhere), so that the
# printers it knew are dropped from that copy only; other tests keep theirs.
set(TEST_THROWAWAY THROWAWAY_PREFIX)
set(TEST_ENV CUPS_SERVER=/nonexistent/pagenook-no-spooler.sock)

# A system without printers: rpprinter_noprinter.sh runs the program in a
# private copy of the test prefix whose Wine cannot reach the CUPS spooler
# (its socket points nowhere), so that the printers it knew are dropped from
# that copy only; other tests keep theirs. Run any other way, the program's
# tests skip.
add_test(NAME RpPrinterNoPrinter.PrivatePrefix
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/rpprinter_noprinter.sh ${WINE_RUN}
          $<TARGET_FILE:viewer_rpprinter_noprinter_test>)
set_tests_properties(RpPrinterNoPrinter.PrivatePrefix PROPERTIES TIMEOUT 240)

# Beside the program's own tests: the PDF that a printed page becomes,
# checked with poppler (pdfinfo, pdftoppm) by a shell script.
add_test(NAME PrinterSpool.PdfHasThePage
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/spool_check.sh ${WINE_RUN} $<TARGET_FILE:viewer_printer_test>)
set_tests_properties(PrinterSpool.PdfHasThePage PROPERTIES TIMEOUT 180)

# The PDFs that the report printer's jobs become, checked with poppler by a
# shell script: one test a kind of report.
foreach(mode produced letter range direct)
  add_test(NAME RpPrinterSpool.Pdf_${mode}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/rpprinter_spool.sh ${mode} ${WINE_RUN}
            $<TARGET_FILE:viewer_rpprinter_print_test>)
  set_tests_properties(RpPrinterSpool.Pdf_${mode} PROPERTIES TIMEOUT 240)
endforeach()

# Real windows with focus and input: alone on the X display.
set(TEST_DISPLAY_LOCK DISPLAY_LOCK)
# The viewer's pictures; and the PDFs that printing from the main window and
# from the preview window become, checked with poppler by a shell script,
# which also prints from the main window after the preview failed to load a
# file that is no report, on a printer that refuses the job, and from each window
# with each step of the job failing in turn.
set(TEST_EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/../../viewer/pagenook.rc)
foreach(from main preview main-after-failed-load refused failing-main failing-preview)
  add_test(NAME PagenookSpool.Pdf_${from}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/pagenook_spool.sh ${from} ${WINE_RUN}
            $<TARGET_FILE:viewer_pagenook_print_test>)
  set_tests_properties(PagenookSpool.Pdf_${from} PROPERTIES TIMEOUT 240 RESOURCE_LOCK x11-display)
endforeach()

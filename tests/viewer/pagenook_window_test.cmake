# Real windows with focus and input: alone on the X display.
set(TEST_DISPLAY_LOCK DISPLAY_LOCK)
# The viewer's pictures, which the windows load from the program's resources.
set(TEST_EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/../../viewer/pagenook.rc)
# The shipped program is a GUI program (subsystem 2).
if(EXISTS ${DIST_DIR}/pagenook.exe OR TARGET pagenook)
  add_test(NAME pagenook_gui
    COMMAND sh -c "i686-w64-mingw32-objdump -p '${DIST_DIR}/pagenook.exe' | grep -Eq '^Subsystem[[:space:]]+00000002'")
endif()
# The program test starts the test build's pagenook.exe beside this program.
if(TARGET pagenook)
  cmake_language(DEFER CALL add_dependencies viewer_pagenook_window_test pagenook)
endif()

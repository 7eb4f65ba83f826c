# Real windows with focus and input: alone on the X display.
set(TEST_DISPLAY_LOCK DISPLAY_LOCK)
# The viewer's pictures, which the windows load from the program's resources.
set(TEST_EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/../../viewer/pagenook.rc)

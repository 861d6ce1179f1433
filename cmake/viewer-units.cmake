# The viewer's units, as paths under src/: the program itself, kept to the small C++ subset that every
# target can take. The one list read by the host build, the DOS build, the fuzzers and scripts/check-subset.
set(QLHELP_VIEWER_UNITS
  platform/runtime.cpp
  console/environment.cpp
  console/dos_file.cpp
  console/settings.cpp
  console/screen.cpp
  console/keyboard.cpp
  help/topic_list.cpp
  help/hit_test.cpp
  help/page_drawing.cpp
  help/text_pages.cpp
  help/pictures.cpp
  control/help_viewer.cpp
  control/program.cpp
)

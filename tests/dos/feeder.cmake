# QLFEED.COM, the resident helper the DOSBox tests drive the viewer with: it types the keys, moves the
# mouse and dumps the screens. Included by the DOS build (src/platform/dos), whose flags, start-up code
# and runtime it shares.
add_library(qlfeed_dos OBJECT "${CMAKE_CURRENT_LIST_DIR}/qlfeed.cpp")
dos_objects(qlfeed_dos)
dos_com(QLFEED qlfeed_dos dos_runtime)

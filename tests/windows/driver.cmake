# The console driver of the wine tests (make test-windows), built with the Windows program by its
# own build (src/platform/windows).
add_executable(console_driver "${CMAKE_CURRENT_LIST_DIR}/console_driver.cpp" "${QLHELP_SRC}/platform/host/window_fit.cpp")
target_include_directories(console_driver PRIVATE "${QLHELP_SRC}")
target_compile_options(console_driver PRIVATE -O2 -Wall -Wextra -Werror)
target_link_options(console_driver PRIVATE -static -s)
set_target_properties(console_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WINDOWS_OUT}")

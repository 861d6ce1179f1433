# The console driver of the wine tests (make test-windows), built with the Windows program by its
# own build (src/platform/windows).
add_executable(console_driver "${CMAKE_CURRENT_LIST_DIR}/console_driver.cpp" "${QLHELP_SRC}/platform/host/window_fit.cpp")
target_include_directories(console_driver PRIVATE "${QLHELP_SRC}")
target_compile_options(console_driver PRIVATE -O2 -Wall -Wextra -Werror)
target_link_options(console_driver PRIVATE -static -s)
set_target_properties(console_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WINDOWS_OUT}")

# The Win32 file layer's DOS answers, checked under wine.
add_executable(files_check "${CMAKE_CURRENT_LIST_DIR}/files_check.cpp" "${QLHELP_SRC}/platform/windows/win32_files.cpp")
target_include_directories(files_check PRIVATE "${QLHELP_SRC}")
target_compile_options(files_check PRIVATE -O2 -Wall -Wextra -Werror)
target_link_options(files_check PRIVATE -static -s)
set_target_properties(files_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WINDOWS_OUT}")

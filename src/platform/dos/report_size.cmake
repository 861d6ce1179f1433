# Prints a .COM's size and how much of its one 64 KiB segment the image, .bss and stack take.
# cmake -DNAME=QLHELP -DNM=nm -DDIR=build-dir -P report_size.cmake
file(SIZE "${DIR}/${NAME}.COM" bytes)
execute_process(COMMAND "${NM}" "${DIR}/${NAME}.elf" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __stack_floor" found "${symbols}")
math(EXPR used "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
math(EXPR kib "(${used} * 10 + 512) / 1024")
string(REGEX REPLACE "(.)$" ".\\1" kib "${kib}")
message(STATUS "${NAME}.COM: ${bytes} bytes; with the PSP, .bss and stack it takes ${used} of its segment's 65536 bytes (${kib} KiB)")

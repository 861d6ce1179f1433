# The Windows release: qlhelp-VERSION-windows-x86_64.zip holding qlhelp.exe, README.md and LICENSE under
# one folder of the same name, and beside it the zip's SHA-256 in the form `sha256sum -c` reads. The
# files' times are the release's (SOURCE_DATE_EPOCH, else the last commit's), so the same sources pack
# to the same bytes.
# Takes: PROGRAM, SOURCE_DIR, OUT_DIR, VERSION.
set(name "qlhelp-${VERSION}-windows-x86_64")
set(release_time "$ENV{SOURCE_DATE_EPOCH}")
if(release_time STREQUAL "")
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(release_time STREQUAL "")
  set(release_time 315532800)  # 1980, the earliest time a zip holds
endif()
set(stage "${OUT_DIR}/dist")
file(REMOVE_RECURSE "${stage}")
set(top "${stage}/${name}")
file(INSTALL "${PROGRAM}" "${SOURCE_DIR}/README.md" "${SOURCE_DIR}/LICENSE" DESTINATION "${top}")

# zip itself, not CMake's archiver, which stores each file's change time as well. The times are the
# release's, and in UTC: a zip holds local times. -X: no owners or extra times, -D: no folder entries.
find_program(ZIP zip)
if(NOT ZIP)
  message(FATAL_ERROR "make dist-windows needs zip: install the Debian package zip")
endif()
set(files "${name}/qlhelp.exe" "${name}/README.md" "${name}/LICENSE")
foreach(file ${files})
  execute_process(COMMAND touch -d "@${release_time}" "${stage}/${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(zip "${OUT_DIR}/${name}.zip")
file(REMOVE "${zip}" "${zip}.sha256")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0 "${ZIP}" -X -D -q "${zip}" ${files}
  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not pack ${zip}")
endif()
file(SHA256 "${zip}" sum)
file(WRITE "${zip}.sha256" "${sum}  ${name}.zip\n")
message(STATUS "${zip}")

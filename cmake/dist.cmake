# The release tarball, run as a script by the dist target of a static build:
# qlhelp-VERSION-linux-x86_64.tar.gz holding bin/qlhelp, share/man/man1/qlhelp.1 and
# share/doc/qlhelp/{README.md,LICENSE} under one folder of the same name, and beside it the
# tarball's SHA-256 in the form `sha256sum -c` reads. The archive's times are the release's, so the
# same sources pack to the same bytes.
# Takes: BINARY, MANPAGE, SOURCE_DIR, OUT_DIR, VERSION, MTIME (seconds since 1970).
set(name "qlhelp-${VERSION}-linux-x86_64")
set(stage "${OUT_DIR}/dist")
file(REMOVE_RECURSE "${stage}")
set(top "${stage}/${name}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${BINARY}" DESTINATION "${top}/bin"
     FILE_PERMISSIONS ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(INSTALL "${MANPAGE}" DESTINATION "${top}/share/man/man1" FILE_PERMISSIONS ${readable})
file(INSTALL "${SOURCE_DIR}/README.md" "${SOURCE_DIR}/LICENSE" DESTINATION "${top}/share/doc/qlhelp"
     FILE_PERMISSIONS ${readable})

# The time as tar takes it: string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock.
set(ENV{SOURCE_DATE_EPOCH} "${MTIME}")
string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)
set(tarball "${OUT_DIR}/${name}.tar.gz")
file(REMOVE "${tarball}" "${tarball}.sha256")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar czf "${tarball}" --format=gnutar "--mtime=${mtime}" -- "${name}"
  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not pack ${tarball}")
endif()
file(SHA256 "${tarball}" sum)
file(WRITE "${tarball}.sha256" "${sum}  ${name}.tar.gz\n")
message(STATUS "${tarball}")

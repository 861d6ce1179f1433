# Run by cpack after its staging install: gives the staged tree what Debian asks of a package.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT CPACK_QLHELP_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the man page and the changelog")
endif()

function(compress file)
  # -n: no name or time stamp, so that the same sources give the same package.
  execute_process(COMMAND "${CPACK_QLHELP_GZIP}" -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress ${file}")
  endif()
endfunction()

compress("${root}/share/man/man1/qlhelp.1")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_QLHELP_DOC_DIR}/copyright" "${doc}/copyright")
configure_file("${CPACK_QLHELP_DOC_DIR}/changelog.in" "${doc}/changelog" @ONLY)
compress("${doc}/changelog")

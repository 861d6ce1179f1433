# The Debian package: `make package` (cpack -G DEB in the build directory).
set(QLHELP_MAINTAINER "qlhelp maintainers <maintainers@qlhelp.example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qlhelp)
set(CPACK_PACKAGE_VENDOR "qlhelp maintainers")
set(CPACK_PACKAGE_CONTACT "${QLHELP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extended help viewer of Quillory Ledgers for text terminals")
set(CPACK_PACKAGE_DESCRIPTION "The help viewer of the Quillory Ledgers database, in which shareware authors
keep their products, registered users, expenses, files and bulletin boards.
It shows the fixed 80x25 PC text screen of the original in any terminal of
that size or larger: eighteen help topics, chosen with the arrow keys or the
mouse, in the colours of the database's settings file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# libc and libtinfo, with the versions the binary needs, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The terminfo entries of most terminal emulators; without them the viewer falls back on its own profile.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ncurses-term)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What only the package carries: the man page compressed, the copyright file and the changelog.
set(CPACK_QLHELP_DOC_DIR "${CMAKE_CURRENT_SOURCE_DIR}/doc")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package-docs.cmake")

find_program(GZIP_PROGRAM gzip)
set(CPACK_QLHELP_GZIP "${GZIP_PROGRAM}")

include(CPack)

# The Debian package, made by `cpack -G DEB` in a build directory (scripts/package runs it
# and lintian): rhymaze_VERSION_ARCH.deb holds everything the install rules install, under
# /usr, with the copyright file and the changelog where Debian keeps them, and its
# dependencies computed by dpkg-shlibdeps from the libraries the programs link.
set(RZ_PACKAGE_CONTACT "Rhymaze developers <rhymaze@lists.rhymaze.org>" CACHE STRING
    "The package's maintainer, as Name <address>")
# The changelog's date: the last commit's, so that the same sources make the same package.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%aD
                OUTPUT_VARIABLE RZ_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rz_git_failed ERROR_QUIET)
if(rz_git_failed OR NOT RZ_CHANGELOG_DATE)
  string(TIMESTAMP RZ_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(RZ_GZIP gzip REQUIRED)
execute_process(COMMAND ${RZ_GZIP} -9nf ${CMAKE_BINARY_DIR}/debian/changelog)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A cross build is packaged for its target: the Debian architecture of the compiler's triplet.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rhymaze)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RZ_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # rhymaze_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "word-guessing door game for PCBoard bulletin boards")
# The synopsis is the summary; CPack indents the extended description and marks its
# empty line as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rhymaze shows the callers of a bulletin board system a clue and a pair of
rhyming words as rows of stars; the caller uncovers letters and guesses the
words. Points are kept per caller and published as a winners bulletin.

The package holds the door rzdoor, which reads PCBoard's exchange files and
runs on a serial line, a socket or standard input and output; rzdrop, which
runs it from the drop file of a Linux BBS host; the sysop tools; and the
demo's door files in /usr/share/rhymaze.")
# Debian keeps man pages compressed: gzipped in the staging tree before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/compress_man_pages.cmake)
include(CPack)

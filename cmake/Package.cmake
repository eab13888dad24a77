# The Debian package: `cmake --build build --target package` writes
# build/readerdesk_<version>_<arch>.deb with
#   /usr/bin/readerdesk, readerctl, readersim
#   the menu entry and its icon, the udev rule that gives the logged-in user the readers'
#   USB interface, the manual pages of readerctl and readersim (made from their --help by
#   help2man), the bash completion of readerctl.
# The runtime dependencies come from the programs' shared libraries (dpkg-shlibdeps).
# The suite builds the package from the programs already built and runs lintian on it
# (Package.Debian).
set(READERDESK_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS readerdesk readerctl readersim RUNTIME DESTINATION bin)
install(FILES ${READERDESK_PACKAGING_DIR}/readerdesk.desktop DESTINATION share/applications)
install(FILES ${READERDESK_PACKAGING_DIR}/readerdesk.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${READERDESK_PACKAGING_DIR}/70-readerdesk.rules DESTINATION lib/udev/rules.d)
install(FILES ${READERDESK_PACKAGING_DIR}/readerctl.bash-completion
        DESTINATION share/bash-completion/completions RENAME readerctl)
install(FILES ${READERDESK_PACKAGING_DIR}/copyright DESTINATION share/doc/readerdesk)

# Manual pages, made when the programs change. Without help2man the package has none (the
# package check then fails, it wants them).
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)
if(HELP2MAN_PROGRAM AND GZIP_PROGRAM)
  set(pages)
  foreach(program readerctl readersim)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_SOURCE_DIR}/cmake/manpage.sh ${HELP2MAN_PROGRAM} $<TARGET_FILE:${program}>
              ${READERDESK_PACKAGING_DIR}/${program}.h2m ${page}
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/cmake/manpage.sh ${READERDESK_PACKAGING_DIR}/${program}.h2m
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  # The window has no --help: its page is written by hand.
  set(page ${CMAKE_BINARY_DIR}/man/readerdesk.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${READERDESK_PACKAGING_DIR}/readerdesk.1 > ${page}
    DEPENDS ${READERDESK_PACKAGING_DIR}/readerdesk.1
    COMMENT "Manual page of readerdesk")
  list(APPEND pages ${page})
  add_custom_target(manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION share/man/man1)
else()
  message(STATUS "help2man or gzip missing: the package will have no manual pages (scripts/deps.sh installs help2man)")
endif()

# The package version: the project's, and where the sources come from a checkout, the
# number of commits and the commit ("0.1+git214.674066a"), which sort in order.
set(READERDESK_PACKAGE_VERSION ${PROJECT_VERSION})
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE commits
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE countResult)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE commitResult)
  if(countResult EQUAL 0 AND commitResult EQUAL 0 AND commits AND commit)
    set(READERDESK_PACKAGE_VERSION "${PROJECT_VERSION}+git${commits}.${commit}")
  endif()
endif()

set(READERDESK_MAINTAINER "readerdesk maintainers <readerdesk@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# The package's changelog (Debian wants one): this version, dated by its commit.
set(changelogDate "")
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE changelogDate
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT changelogDate)
  string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog
     "readerdesk (${READERDESK_PACKAGE_VERSION}) stable; urgency=medium\n\n"
     "  * Built from the sources of version ${READERDESK_VERSION}.\n\n"
     " -- ${READERDESK_MAINTAINER}  ${changelogDate}\n")
if(GZIP_PROGRAM)
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_BINARY_DIR}/package/changelog
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/package/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION share/doc/readerdesk)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME readerdesk)
set(CPACK_PACKAGE_VERSION ${READERDESK_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "readerdesk")
set(CPACK_PACKAGE_CONTACT ${READERDESK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "technician's tool for RFID access-control readers")
set(CPACK_PACKAGE_DESCRIPTION
    "readerdesk finds the RFID access-control readers of sports centres on\n"
    "USB, serial ports and IP, reads and writes their configuration, updates\n"
    "their firmware, reads and encodes cards, sets up their network module\n"
    "and runs diagnostics.\n"
    "The package holds the window (readerdesk), the command line tool\n"
    "(readerctl) and a virtual reader (readersim), and a udev rule that gives\n"
    "the logged-in user access to the readers' USB interface.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${READERDESK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's platform plugins are loaded at run time, no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${READERDESK_PACKAGING_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# In the suite: the package made from the programs just built, then checked (lintian
# without errors, the desktop entry valid, the files and dependencies in place). Not in
# sanitizer builds, whose programs are not meant to be shipped.
if(READERDESK_TESTS AND NOT READERDESK_SANITIZE)
  add_test(NAME Package.Debian
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/package-test.sh ${CMAKE_CPACK_COMMAND}
                   ${CMAKE_BINARY_DIR} ${READERDESK_PACKAGING_DIR})
  set_tests_properties(Package.Debian PROPERTIES TIMEOUT 300)
endif()

# Installs tavok(1) with the documentation directory of the prefix it is installed under (a
# `cmake --install --prefix` or the package's /usr), not the one the build was configured with.
# Run by install(CODE) with SOURCE, BINARY, VERSION, DOCDIR and MANDIR set.
set(PROJECT_VERSION "${VERSION}")
if(IS_ABSOLUTE "${DOCDIR}")
  set(CMAKE_INSTALL_FULL_DOCDIR "${DOCDIR}")
else()
  set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${DOCDIR}")
endif()
configure_file("${SOURCE}/docs/tavok.1.in" "${BINARY}/installed/tavok.1" @ONLY)
execute_process(COMMAND gzip -9 -n -c "${BINARY}/installed/tavok.1"
                OUTPUT_FILE "${BINARY}/installed/tavok.1.gz" RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip failed on tavok.1")
endif()
if(IS_ABSOLUTE "${MANDIR}")
  set(destination "${MANDIR}/man1")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${MANDIR}/man1")
endif()
file(INSTALL "${BINARY}/installed/tavok.1.gz" DESTINATION "${destination}")

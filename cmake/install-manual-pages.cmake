# Installs the manual pages with the directories of the prefix they are installed under (a
# `cmake --install --prefix` or the package's /usr), not the ones the build was configured
# with. Run by install(CODE) with SOURCE, BINARY, VERSION, PAGES, DATAROOTDIR, DOCDIR and
# MANDIR set, the last three as GNUInstallDirs gives them (relative to the prefix, or not).
set(PROJECT_VERSION "${VERSION}")
foreach(directory DATAROOTDIR DOCDIR MANDIR)
  if(IS_ABSOLUTE "${${directory}}")
    set(CMAKE_INSTALL_FULL_${directory} "${${directory}}")
  else()
    set(CMAKE_INSTALL_FULL_${directory} "${CMAKE_INSTALL_PREFIX}/${${directory}}")
  endif()
endforeach()
set(TAVOK_BOARD_GUIDE "${CMAKE_INSTALL_FULL_DOCDIR}/boards.md")
foreach(page ${PAGES})
  configure_file("${SOURCE}/docs/${page}.1.in" "${BINARY}/installed/${page}.1" @ONLY)
  execute_process(COMMAND gzip -9 -n -c "${BINARY}/installed/${page}.1"
                  OUTPUT_FILE "${BINARY}/installed/${page}.1.gz" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}.1")
  endif()
  file(INSTALL "${BINARY}/installed/${page}.1.gz" DESTINATION "${CMAKE_INSTALL_FULL_MANDIR}/man1")
endforeach()

# The Windows download, tavok-VERSION-win64.zip: one folder holding the three programs, a
# README written for Windows sysops, the board guide and the changelog as Windows text, the
# manual pages as HTML, the licence, and the example board with run-example.bat, which runs
# it. The programs link their runtime in, so nothing else is needed on the Windows machine.
find_program(MANDOC_PROGRAM mandoc)
if(NOT MANDOC_PROGRAM)
  message(FATAL_ERROR "The Windows build renders the manual pages as HTML with mandoc, which "
                      "is not installed: apt-get install mandoc")
endif()

set(windows_files ${CMAKE_CURRENT_BINARY_DIR}/windows-files)
set(windows_documents)
# Text files for Notepad and cmd.exe: source, then its name in the zip.
set(windows_texts
  packaging/README-windows.txt README.txt
  LICENSE LICENSE.txt
  packaging/changelog CHANGES.txt
  docs/boards.md boards.txt
  examples/run-example.bat run-example.bat)
while(windows_texts)
  list(POP_FRONT windows_texts source target)
  add_custom_command(
    OUTPUT ${windows_files}/${target}
    COMMAND ${CMAKE_COMMAND} -D SOURCE=${CMAKE_CURRENT_SOURCE_DIR}/${source}
            -D TARGET=${windows_files}/${target}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-text.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
            ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-text.cmake
    VERBATIM)
  list(APPEND windows_documents ${windows_files}/${target})
endwhile()
foreach(page tavok tavok-view tavok-list)
  add_custom_command(
    OUTPUT ${windows_files}/${page}.html
    COMMAND ${MANDOC_PROGRAM} -Thtml ${CMAKE_CURRENT_BINARY_DIR}/${page}.1 >
            ${windows_files}/${page}.html
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.1
    VERBATIM)
  list(APPEND windows_documents ${windows_files}/${page}.html)
endforeach()
add_custom_target(windows_documents ALL DEPENDS ${windows_documents})

# A Windows program's header holds the time it was linked, and strip puts in the time it
# ran: the programs are stripped as they are linked, with the time left at zero, so that a
# rebuild is byte for byte the same.
foreach(program tavok tavok-view tavok-list)
  target_link_options(${program} PRIVATE -s -Wl,--no-insert-timestamp)
endforeach()

install(TARGETS tavok tavok-view tavok-list RUNTIME DESTINATION .)
install(FILES ${windows_files}/README.txt ${windows_files}/LICENSE.txt
              ${windows_files}/CHANGES.txt ${windows_files}/run-example.bat
        DESTINATION .)
install(FILES ${windows_files}/boards.txt ${windows_files}/tavok.html
              ${windows_files}/tavok-view.html ${windows_files}/tavok-list.html
        DESTINATION docs)
install(DIRECTORY examples/board/ DESTINATION example-board)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME tavok-${PROJECT_VERSION}-win64)
# The same zip from the same commit: packed again in sorted order with fixed times and modes.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reproducible-zip.cmake)
set(CPACK_TAVOK_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

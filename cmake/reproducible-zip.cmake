# Packs the Windows zip again from CPack's staging folder so that one commit always gives the
# same bytes: the files in sorted order, each with the commit's time and a fixed mode, and no
# owner or extra time fields (CPack's own zip takes the files in directory order and records
# the builder's user). Runs as CPack's post-build script.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CPACK_TAVOK_SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE checkout OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(checkout AND "${checkout}" PATH_EQUAL "${CPACK_TAVOK_SOURCE_DIR}")
    execute_process(COMMAND git -C ${CPACK_TAVOK_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    # Outside a git checkout (an unpacked source tarball) every file carries the commit's
    # time already.
    file(TIMESTAMP ${CPACK_TAVOK_SOURCE_DIR}/packaging/changelog epoch "%s" UTC)
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No time for the files of the zip: '${epoch}' is not a number of seconds")
endif()
find_program(ZIP_PROGRAM zip)
if(NOT ZIP_PROGRAM)
  message(FATAL_ERROR "The Windows zip is packed with Info-ZIP's zip: apt-get install zip")
endif()

list(LENGTH CPACK_PACKAGE_FILES package_count)
if(NOT package_count EQUAL 1)
  message(FATAL_ERROR "Expected one zip from CPack, got: ${CPACK_PACKAGE_FILES}")
endif()
set(package ${CPACK_PACKAGE_FILES})
cmake_path(GET package FILENAME package_name)
string(REGEX REPLACE "\\.zip$" "" folder "${package_name}")

# file(GLOB) returns the names sorted.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
     ${CPACK_TOPLEVEL_DIRECTORY}/${folder}/*)
set(list_file ${CPACK_TOPLEVEL_DIRECTORY}/${folder}.files)
list(JOIN files "\n" file_lines)
file(WRITE ${list_file} "${file_lines}\n")
foreach(name ${files})
  if(name MATCHES "\\.(exe|bat)$")
    file(CHMOD ${CPACK_TOPLEVEL_DIRECTORY}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${CPACK_TOPLEVEL_DIRECTORY}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE
         GROUP_READ WORLD_READ)
  endif()
endforeach()
execute_process(COMMAND touch -h -d @${epoch} ${files}
                WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)

# zip stores local times: packed in UTC, the zip is the same wherever it is built.
file(REMOVE ${package}.new)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                        ${ZIP_PROGRAM} -X -D -9 -q ${package}.new -@
                INPUT_FILE ${list_file} WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${package}.new ${package})
message(STATUS "Packed ${package_name} again in sorted order, files dated ${epoch}")

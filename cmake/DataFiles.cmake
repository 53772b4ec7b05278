# Places the sample settings as data/default.ini beside the executable, only when no
# settings file is there yet (an operator's edits survive rebuilds), and creates the
# input/ folder for point files. Runs at build time, not at configure time.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${DST}")
    file(COPY_FILE "${SRC}" "${DST}")
    # Readable by its owner only: the operator is told to put keys into it. The
    # sample holds none yet, and an existing file keeps the mode it was given.
    file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  return()
endif()

add_custom_target(qz_data_files ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data ${CMAKE_BINARY_DIR}/input
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/res/default.ini
          -DDST=${CMAKE_BINARY_DIR}/data/default.ini -P ${PROJECT_SOURCE_DIR}/cmake/DataFiles.cmake
  COMMENT "Placing data/default.ini and input/"
  VERBATIM)

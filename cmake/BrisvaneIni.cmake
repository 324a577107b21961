# A brisvane.ini beside the programs, so that a start from the build folder
# finds its configuration. Copied only when there is none: a file the user
# has edited is never replaced.
#
# Included from CMakeLists.txt it adds the rule; run with
# cmake -DSOURCE=... -DTARGET=... -P it does the copy.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${TARGET}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
  endif()
  return()
endif()

add_custom_target(kl_brisvane_ini ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/brisvane.ini
          -DTARGET=${CMAKE_BINARY_DIR}/brisvane.ini -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "brisvane.ini beside the programs, unless one is there"
  VERBATIM)

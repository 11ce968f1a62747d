# The startpad's build constants: the commit the build was configured from, and the switch that
# builds a startpad which never updates itself.
option(TESSARION_NATIVE_UPDATE_DISABLED "Build a startpad that never updates itself" OFF)
if(TARGET startpad_lib AND EXISTS ${CMAKE_SOURCE_DIR}/src/startpad/configuration/Config.cc)
  execute_process(COMMAND git rev-parse HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE startpad_commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(NOT startpad_commit MATCHES "^[0-9a-f]+$")
    set(startpad_commit "0000000000000000000000000000000000000000")
  endif()
  if(TESSARION_NATIVE_UPDATE_DISABLED)
    set(startpad_update_switch "ON")
  else()
    set(startpad_update_switch "OFF")
  endif()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/startpad/configuration/Config.cc
    TARGET_DIRECTORY startpad_lib
    PROPERTIES COMPILE_DEFINITIONS
    "TESSARION_COMMIT_ID=\"${startpad_commit}\";TESSARION_NATIVE_UPDATE_DISABLED=\"${startpad_update_switch}\"")
endif()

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

# The start-up tests run the startpad from a copy of the bundle, with a stand-in for the
# launcher library that records the calls it receives.
set(launcher_standin_source ${CMAKE_SOURCE_DIR}/tests/support/startpad/programs/launcher_standin.cc)
if(TARGET tests_startpad_startup AND EXISTS ${launcher_standin_source})
  add_library(launcher_standin SHARED ${launcher_standin_source}
              ${CMAKE_SOURCE_DIR}/src/shared/io/SHA1.cc
              ${CMAKE_SOURCE_DIR}/src/shared/io/SHA1Transform.cc)
  target_include_directories(launcher_standin PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(launcher_standin PRIVATE project_options)
  set_target_properties(launcher_standin PROPERTIES
    OUTPUT_NAME launcher
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/launcher-standin)
  add_dependencies(tests_startpad_startup launcher_standin startpad launcher renderhost)
  foreach(part patchrunner ui_zip)
    if(TARGET ${part})
      add_dependencies(tests_startpad_startup ${part})
    endif()
  endforeach()
  target_compile_definitions(tests_startpad_startup PRIVATE
    LAUNCHER_STANDIN="$<TARGET_FILE:launcher_standin>")
endif()

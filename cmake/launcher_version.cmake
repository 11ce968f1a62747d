# The launcher's build constant of its source revision: the commit the build was configured
# from, 40 lowercase hexadecimal digits (zeros outside a git checkout).
set(LAUNCHER_COMMIT "0000000000000000000000000000000000000000")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
    string(LENGTH "${commit}" commit_length)
    if(commit_length EQUAL 40)
      set(LAUNCHER_COMMIT ${commit})
    endif()
  endif()
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/shared/ui/VersionInfo.cc
  DIRECTORY ${CMAKE_SOURCE_DIR}/src
  PROPERTIES COMPILE_DEFINITIONS LAUNCHER_COMMIT="${LAUNCHER_COMMIT}")
# The records' test compares with the same constant.
if(TARGET tests_shared_ui_records)
  target_compile_definitions(tests_shared_ui_records PRIVATE LAUNCHER_COMMIT="${LAUNCHER_COMMIT}")
endif()

# End-to-end runs of the three programs together on the demo's road (demo/e2e.py): the built
# bundle, the demo's remote content on a loopback https server, the demo pages.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET startpad AND Java_JAVAC_EXECUTABLE)
  foreach(scenario first_and_second_run crash broken_download reload killed_install update)
    add_test(NAME demo_${scenario}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/demo/e2e.py
                     --build-dir ${CMAKE_BINARY_DIR} --scenario ${scenario}
                     --out ${CMAKE_BINARY_DIR}/e2e/${scenario})
    set_tests_properties(demo_${scenario} PROPERTIES TIMEOUT 900 LABELS e2e)
  endforeach()
endif()

# The startpad that the demo's update run updates to: the same program with a newer version
# name. Its own copy of the build constants takes the place of the library's.
if(TARGET startpad AND TARGET startpad_lib AND EXISTS ${CMAKE_SOURCE_DIR}/src/startpad/main.cc)
  add_executable(startpad_next ${CMAKE_SOURCE_DIR}/src/startpad/main.cc
                 ${CMAKE_SOURCE_DIR}/src/startpad/configuration/Config.cc)
  target_link_libraries(startpad_next PRIVATE startpad_lib launcher project_options)
  target_compile_definitions(startpad_next PRIVATE TESSARION_STARTPAD_VERSION="1663")
  set_target_properties(startpad_next PROPERTIES
    OUTPUT_NAME startpad
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo-update
    BUILD_RPATH "$ORIGIN/../Frameworks/launcher.framework"
    INSTALL_RPATH "$ORIGIN/../Frameworks/launcher.framework")
endif()

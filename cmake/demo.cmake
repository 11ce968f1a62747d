# End-to-end runs of the three programs together on the demo's road (demo/e2e.py): the built
# bundle, the demo's remote content on a loopback https server, the demo pages.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET startpad AND Java_JAVAC_EXECUTABLE)
  foreach(scenario first_and_second_run crash broken_download reload killed_install)
    add_test(NAME demo_${scenario}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/demo/e2e.py
                     --build-dir ${CMAKE_BINARY_DIR} --scenario ${scenario}
                     --out ${CMAKE_BINARY_DIR}/e2e/${scenario})
    set_tests_properties(demo_${scenario} PROPERTIES TIMEOUT 900 LABELS e2e)
  endforeach()
endif()

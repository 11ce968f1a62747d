# The test child program that stands in for the renderhost in the engine's tests.

set(ENGINE_TEST_PROGRAMS ${CMAKE_SOURCE_DIR}/tests/support/engine/programs)
if(TARGET engine AND EXISTS ${ENGINE_TEST_PROGRAMS}/engine_test_child.cc)
  add_executable(engine_test_child ${ENGINE_TEST_PROGRAMS}/engine_test_child.cc)
  target_link_libraries(engine_test_child PRIVATE engine project_options)
  if(TARGET tests_engine_browser)
    add_dependencies(tests_engine_browser engine_test_child)
    target_compile_definitions(tests_engine_browser PRIVATE
      ENGINE_TEST_CHILD="$<TARGET_FILE:engine_test_child>")
  endif()
endif()

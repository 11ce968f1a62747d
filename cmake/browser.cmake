# The test child program that stands in for the renderhost in the engine's tests.
add_test_program(engine_test_child
  ${CMAKE_SOURCE_DIR}/tests/support/engine/programs/engine_test_child.cc
  tests_engine_browser ENGINE_TEST_CHILD)

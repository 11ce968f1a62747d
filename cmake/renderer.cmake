# The script engine's test child: a renderer program that reports its renderer events to the
# browser process, used by the renderer's child-process tests.
add_test_program(renderer_test_child
  ${CMAKE_SOURCE_DIR}/tests/support/renderer/programs/renderer_test_child.cc
  tests_engine_renderer_child RENDERER_TEST_CHILD)

# The script engine's test child: a renderer program that reports its renderer events to the
# browser process, used by the renderer's child-process tests.

set(RENDERER_TEST_PROGRAMS ${CMAKE_SOURCE_DIR}/tests/support/renderer/programs)
if(TARGET engine AND EXISTS ${RENDERER_TEST_PROGRAMS}/renderer_test_child.cc)
  add_executable(renderer_test_child ${RENDERER_TEST_PROGRAMS}/renderer_test_child.cc)
  target_link_libraries(renderer_test_child PRIVATE engine project_options)
  if(TARGET tests_engine_renderer_child)
    add_dependencies(tests_engine_renderer_child renderer_test_child)
    target_compile_definitions(tests_engine_renderer_child PRIVATE
      RENDERER_TEST_CHILD="$<TARGET_FILE:renderer_test_child>")
  endif()
endif()

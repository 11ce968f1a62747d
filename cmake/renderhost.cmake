# The bridge's tests run the real renderhost as the engine's child process (through the support
# library's bridge session) and check its choice of application object in process.
if(TARGET test_support AND TARGET renderhost)
  get_target_property(support_kind test_support TYPE)
  if(NOT support_kind STREQUAL "INTERFACE_LIBRARY")
    add_dependencies(test_support renderhost)
    target_compile_definitions(test_support PRIVATE
      BRIDGE_RENDERHOST="$<TARGET_FILE:renderhost>"
      BRIDGE_TEST_PAGES="${CMAKE_SOURCE_DIR}/tests/renderhost/pages")
  endif()
endif()
if(TARGET tests_renderhost)
  target_sources(tests_renderhost PRIVATE ${CMAKE_SOURCE_DIR}/src/renderhost/ChildApplication.cc)
  target_compile_definitions(tests_renderhost PRIVATE
    RENDERHOST_PATH="$<TARGET_FILE:renderhost>")
endif()

# The bridge benchmark: its renderer program carries the baselines beside the bridge.
if(TARGET bridge_bench)
  add_executable(bridge_bench_child ${CMAKE_SOURCE_DIR}/bench/programs/bridge_bench_child.cc)
  target_link_libraries(bridge_bench_child PRIVATE launcher_core engine project_options)
  target_link_libraries(bridge_bench PRIVATE test_support)
  add_dependencies(bridge_bench bridge_bench_child)
  target_compile_definitions(bridge_bench PRIVATE
    BRIDGE_BENCH_CHILD="$<TARGET_FILE:bridge_bench_child>"
    BRIDGE_BENCH_PAGES="${CMAKE_SOURCE_DIR}/bench/pages")
endif()

add_test_program(bare_engine_child ${CMAKE_SOURCE_DIR}/tests/renderhost/programs/bare_engine_child.cc
  tests_renderhost BARE_ENGINE_CHILD)

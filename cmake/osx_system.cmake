# The platform services' tests load copies of a module that carries them, as the launcher
# library does, to see that each copy finds the resources of its own bundle.
if(TARGET tests_osx_system)
  add_library(resource_probe MODULE ${CMAKE_SOURCE_DIR}/tests/osx/system/programs/resource_probe.cc)
  target_link_libraries(resource_probe PRIVATE launcher_core engine project_options)
  add_dependencies(tests_osx_system resource_probe)
  target_compile_definitions(tests_osx_system PRIVATE RESOURCE_PROBE="$<TARGET_FILE:resource_probe>")
  target_link_libraries(tests_osx_system PRIVATE ${CMAKE_DL_LIBS})
endif()
# The packaged-pages benchmark loads pages through the tests' resource fetcher and writes its
# archive with minizip.
if(TARGET packaged_ui_bench AND TARGET test_support)
  target_link_libraries(packaged_ui_bench PRIVATE test_support PkgConfig::MINIZIP)
endif()
# The window services' test runs an engine session with the engine's test child as renderer.
if(TARGET tests_osx_windows AND TARGET engine_test_child)
  add_dependencies(tests_osx_windows engine_test_child)
  target_compile_definitions(tests_osx_windows PRIVATE ENGINE_TEST_CHILD="$<TARGET_FILE:engine_test_child>")
endif()

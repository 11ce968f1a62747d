# The renderhost's tests run the real renderhost as the engine's child process, and check its
# choice of application object in process.
if(TARGET tests_renderhost)
  add_dependencies(tests_renderhost renderhost)
  target_sources(tests_renderhost PRIVATE ${CMAKE_SOURCE_DIR}/src/renderhost/ChildApplication.cc)
  target_compile_definitions(tests_renderhost PRIVATE
    RENDERHOST_PATH="$<TARGET_FILE:renderhost>")
endif()

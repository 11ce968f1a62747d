# The launcher library exports only its entry points and SHA1. It takes from launcher_core only
# what those reach (the renderer's half of the bridge stays out, and with it the script engine's
# pages), so SHA1, which nothing inside calls, is asked for by name.
target_link_options(launcher PRIVATE
  "-Wl,--version-script=${CMAKE_SOURCE_DIR}/src/main/osx/liblauncher.map"
  "-Wl,--undefined=_ZN4SHA1C1Ev" "-Wl,--undefined=_Z4sha1RKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE")
set_property(TARGET launcher APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/main/osx/liblauncher.map)

# The launcher's entry and shell are tested from their static library.
if(TARGET tests_main_osx)
  target_link_libraries(tests_main_osx PRIVATE launcher_main launcher_core engine)
endif()

# The end-to-end tests and the start-up benchmark run the launcher library from a bundle of their
# own: the driver stands where the startpad would, the library and the renderhost are those of
# the built bundle (linked in), and the pages are a small test ui.zip.
set(LAUNCHER_TEST_CONTENTS ${CMAKE_BINARY_DIR}/launcher-test.app/Contents)
set(LAUNCHER_TEST_FRAMEWORK ${LAUNCHER_TEST_CONTENTS}/Frameworks/launcher.framework)
set(LAUNCHER_TEST_PAGES ${CMAKE_SOURCE_DIR}/tests/main/launcher/pages)
add_executable(launcher_driver
  ${CMAKE_SOURCE_DIR}/tests/support/launcher/programs/launcher_driver.cc
  ${CMAKE_SOURCE_DIR}/tests/support/launcher/ProcessMemory.cc
  ${CMAKE_SOURCE_DIR}/tests/support/engine/ControlClient.cc)
# The startpad's link: the launcher library and nothing of the engine.
target_link_libraries(launcher_driver PRIVATE launcher Threads::Threads)
target_include_directories(launcher_driver PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(launcher_driver PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${LAUNCHER_TEST_CONTENTS}/MacOS
  BUILD_RPATH "$ORIGIN/../Frameworks/launcher.framework")
file(MAKE_DIRECTORY ${LAUNCHER_TEST_FRAMEWORK}/Resources)
file(CREATE_LINK ${BUNDLE_CONTENTS}/Frameworks/renderhost.app
  ${LAUNCHER_TEST_CONTENTS}/Frameworks/renderhost.app SYMBOLIC)
file(CREATE_LINK ${BUNDLE_FRAMEWORK_DIR}/liblauncher.so
  ${LAUNCHER_TEST_FRAMEWORK}/liblauncher.so SYMBOLIC)
file(GLOB launcher_test_pages CONFIGURE_DEPENDS ${LAUNCHER_TEST_PAGES}/*)
add_custom_command(
  OUTPUT ${LAUNCHER_TEST_FRAMEWORK}/Resources/ui.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${LAUNCHER_TEST_FRAMEWORK}/Resources/ui.zip --format=zip
          launcher.html
  WORKING_DIRECTORY ${LAUNCHER_TEST_PAGES}
  DEPENDS ${launcher_test_pages}
  COMMENT "Packing the launcher test pages"
  VERBATIM)
add_custom_target(launcher_test_ui ALL DEPENDS ${LAUNCHER_TEST_FRAMEWORK}/Resources/ui.zip)
if(TARGET tests_main_launcher)
  add_dependencies(tests_main_launcher launcher_driver launcher_test_ui renderhost)
  target_compile_definitions(tests_main_launcher PRIVATE
    LAUNCHER_DRIVER="$<TARGET_FILE:launcher_driver>")
endif()

# The client handler's tests run the real renderhost and serve their own pages: the test program
# stands in a folder of its own, with the pages as the ui.zip next to it, where the packaged
# pages provider of a program that carries it looks.
set(CLIENT_TEST_DIR ${CMAKE_BINARY_DIR}/tests/client-handler)
set(CLIENT_TEST_PAGES ${CMAKE_SOURCE_DIR}/tests/shared/ui/client/pages)
if(TARGET tests_shared_ui_client)
  set_target_properties(tests_shared_ui_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CLIENT_TEST_DIR})
  file(GLOB client_test_pages CONFIGURE_DEPENDS ${CLIENT_TEST_PAGES}/*.html)
  set(client_test_page_names)
  foreach(page ${client_test_pages})
    get_filename_component(name ${page} NAME)
    list(APPEND client_test_page_names ${name})
  endforeach()
  add_custom_command(
    OUTPUT ${CLIENT_TEST_DIR}/Resources/ui.zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CLIENT_TEST_DIR}/Resources
    COMMAND ${CMAKE_COMMAND} -E tar cf ${CLIENT_TEST_DIR}/Resources/ui.zip --format=zip
            ${client_test_page_names}
    WORKING_DIRECTORY ${CLIENT_TEST_PAGES}
    DEPENDS ${client_test_pages}
    COMMENT "Packing the client handler's test pages"
    VERBATIM)
  add_custom_target(client_test_ui DEPENDS ${CLIENT_TEST_DIR}/Resources/ui.zip)
  add_dependencies(tests_shared_ui_client client_test_ui renderhost)
  target_compile_definitions(tests_shared_ui_client PRIVATE
    RENDERHOST="$<TARGET_FILE:renderhost>")
endif()

# The start-up benchmark's yardstick: the bare engine, in the same test bundle so that it starts
# the same renderhost.
add_executable(engine_baseline
  ${CMAKE_SOURCE_DIR}/bench/programs/engine_baseline.cc
  ${CMAKE_SOURCE_DIR}/tests/support/launcher/ProcessMemory.cc)
target_link_libraries(engine_baseline PRIVATE engine project_options)
target_include_directories(engine_baseline PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(engine_baseline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LAUNCHER_TEST_CONTENTS}/MacOS)

# The launcher library exports only its entry points and SHA1.
target_link_options(launcher PRIVATE
  "-Wl,--version-script=${CMAKE_SOURCE_DIR}/src/main/osx/liblauncher.map")
set_property(TARGET launcher APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/main/osx/liblauncher.map)

# The launcher's entry and shell are tested from their static library.
if(TARGET tests_main_osx)
  target_link_libraries(tests_main_osx PRIVATE launcher_main launcher_core engine)
endif()

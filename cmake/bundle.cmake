# What the bundle carries besides the three programs: the launcher's pages as ui.zip in the
# framework's resources, and the Java runtime the startpad hands to the launcher (the system JDK,
# linked in under its version, as the runtime folder of a shipped bundle would be).
set(UI_PAGES_DIR ${CMAKE_SOURCE_DIR}/demo/pages)
set(UI_ZIP ${BUNDLE_FRAMEWORK_DIR}/Resources/ui.zip)
file(GLOB ui_pages CONFIGURE_DEPENDS ${UI_PAGES_DIR}/*)
if(ui_pages)
  set(ui_page_names)
  foreach(page ${ui_pages})
    get_filename_component(name ${page} NAME)
    list(APPEND ui_page_names ${name})
  endforeach()
  add_custom_command(
    OUTPUT ${UI_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BUNDLE_FRAMEWORK_DIR}/Resources
    COMMAND ${CMAKE_COMMAND} -E tar cf ${UI_ZIP} --format=zip ${ui_page_names}
    WORKING_DIRECTORY ${UI_PAGES_DIR}
    DEPENDS ${ui_pages}
    COMMENT "Packing the launcher's pages into ui.zip"
    VERBATIM)
  add_custom_target(ui_zip ALL DEPENDS ${UI_ZIP})
endif()

if(Java_JAVA_EXECUTABLE)
  get_filename_component(java_real ${Java_JAVA_EXECUTABLE} REALPATH)
  get_filename_component(java_bin ${java_real} DIRECTORY)
  get_filename_component(JAVA_HOME_DIR ${java_bin} DIRECTORY)
  set(BUNDLE_RUNTIME_NAME ${Java_VERSION_STRING})
  set(BUNDLE_RUNTIME_DIR ${BUNDLE_CONTENTS}/runtime/jre-x64)
  file(MAKE_DIRECTORY ${BUNDLE_RUNTIME_DIR})
  file(CREATE_LINK ${JAVA_HOME_DIR} ${BUNDLE_RUNTIME_DIR}/${BUNDLE_RUNTIME_NAME} SYMBOLIC)
endif()

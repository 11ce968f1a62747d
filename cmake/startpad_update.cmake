# The startpad's update flow: the LZMA decoder compiled from the SDK's sources, zip reading, the
# JNI headers of the in-process Java start, the updater program inside the bundle, and the jars
# that the Java start's tests run.
if(NOT TARGET startpad_lib)
  return()
endif()
get_target_property(startpad_lib_kind startpad_lib TYPE)
if(startpad_lib_kind STREQUAL "INTERFACE_LIBRARY")
  return()
endif()

# Debian's LZMA SDK ships the decoder as a source file; the file, stream and allocator helpers
# it leaves out are in src/startpad/unpack.
set(LZMA_SDK_DECODER /usr/include/lzma/LzmaDec.c)
target_sources(startpad_lib PRIVATE ${LZMA_SDK_DECODER})
set_source_files_properties(${LZMA_SDK_DECODER} TARGET_DIRECTORY startpad_lib
                            PROPERTIES COMPILE_OPTIONS "-O3;-w")
target_link_libraries(startpad_lib PUBLIC PkgConfig::MINIZIP PkgConfig::ZLIB ${CMAKE_DL_LIBS})

# The JNI headers of the JDK the build uses; the virtual machine itself is loaded at run time.
get_filename_component(javac_resolved ${Java_JAVAC_EXECUTABLE} REALPATH)
get_filename_component(jdk_bin ${javac_resolved} DIRECTORY)
get_filename_component(STARTPAD_JDK_HOME ${jdk_bin} DIRECTORY)
target_include_directories(startpad_lib PRIVATE ${STARTPAD_JDK_HOME}/include
                           ${STARTPAD_JDK_HOME}/include/linux)

# The updater program, laid out where the startpad hands over to it.
set(BUNDLE_UPDATER_DIR "${BUNDLE_CONTENTS}/Tessarion Updater.app/Contents/MacOS")
file(GLOB_RECURSE updater_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/updater/*.cc)
if(updater_sources)
  add_executable(patchrunner ${updater_sources})
  target_link_libraries(patchrunner PRIVATE startpad_lib launcher project_options)
  set_target_properties(patchrunner PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${BUNDLE_UPDATER_DIR}
    BUILD_RPATH "$ORIGIN/../../../Frameworks/launcher.framework"
    INSTALL_RPATH "$ORIGIN/../../../Frameworks/launcher.framework")
endif()

# Two launcher jars for the Java start's tests: one whose main class runs, one without main.
set(java_test_dir ${CMAKE_SOURCE_DIR}/tests/startpad/java/programs)
set(java_test_out ${CMAKE_BINARY_DIR}/startpad_java)
function(startpad_test_jar name)
  file(GLOB_RECURSE jar_sources CONFIGURE_DEPENDS ${java_test_dir}/${name}/*.java)
  add_custom_command(
    OUTPUT ${java_test_out}/${name}.jar
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${java_test_out}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${java_test_out}/${name}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -d ${java_test_out}/${name} ${jar_sources}
    COMMAND ${Java_JAR_EXECUTABLE} cf ${java_test_out}/${name}.jar -C ${java_test_out}/${name} .
    DEPENDS ${jar_sources}
    COMMENT "Building the test jar ${name}"
    VERBATIM)
  add_custom_target(startpad_test_jar_${name} ALL DEPENDS ${java_test_out}/${name}.jar)
endfunction()

if(Java_JAVAC_EXECUTABLE AND Java_JAR_EXECUTABLE AND EXISTS ${java_test_dir})
  startpad_test_jar(launcher)
  startpad_test_jar(nomain)
  if(TARGET tests_startpad_java)
    add_dependencies(tests_startpad_java startpad_test_jar_launcher startpad_test_jar_nomain)
    target_include_directories(tests_startpad_java PRIVATE ${STARTPAD_JDK_HOME}/include
                               ${STARTPAD_JDK_HOME}/include/linux)
    target_compile_definitions(tests_startpad_java PRIVATE
      TEST_JDK_HOME="${STARTPAD_JDK_HOME}"
      TEST_LAUNCHER_JAR="${java_test_out}/launcher.jar"
      TEST_NOMAIN_JAR="${java_test_out}/nomain.jar")
  endif()
endif()

if(TARGET unpack_bench)
  target_link_libraries(unpack_bench PRIVATE startpad_lib launcher_core)
endif()

# The unpacking tests build their ".lzma" files with the SDK's encoder.
if(TARGET tests_startpad_unpack)
  set(lzma_sdk_encoder /usr/include/lzma/LzmaEnc.c /usr/include/lzma/LzFind.c)
  target_sources(tests_startpad_unpack PRIVATE ${lzma_sdk_encoder})
  set_source_files_properties(${lzma_sdk_encoder} TARGET_DIRECTORY tests_startpad_unpack
                              PROPERTIES COMPILE_OPTIONS "-w" COMPILE_DEFINITIONS "_7ZIP_ST")
  target_compile_definitions(tests_startpad_unpack PRIVATE _7ZIP_ST)
endif()

# The updater's window and signal handling are tested apart from its program.
if(TARGET tests_startpad_updater)
  target_sources(tests_startpad_updater PRIVATE ${CMAKE_SOURCE_DIR}/src/updater/ConsoleWindow.cc
                 ${CMAKE_SOURCE_DIR}/src/updater/CloseSignalWatcher.cc)
endif()

# The end-to-end update runs the built startpad and updater with the stand-in launcher library.
if(TARGET tests_startpad_updater AND TARGET launcher_standin AND TARGET patchrunner)
  add_dependencies(tests_startpad_updater launcher_standin patchrunner startpad)
  target_compile_definitions(tests_startpad_updater PRIVATE
    LAUNCHER_STANDIN="$<TARGET_FILE:launcher_standin>")
endif()

# The test game: a small Java program that tests and benchmarks run as the game process,
# compiled with the system JDK, and its shell stand-in for the fast tests. Tests reach both
# through the functions of tests/support/game/TestGame.h.
set(TESTGAME_SOURCE ${CMAKE_SOURCE_DIR}/tests/support/game/programs/TestGame.java)
set(TESTGAME_CLASSES_DIR ${CMAKE_BINARY_DIR}/testgame/classes)
set(TESTGAME_SCRIPT ${CMAKE_SOURCE_DIR}/tests/support/game/testgame.sh)

if(Java_JAVAC_EXECUTABLE)
  add_custom_command(
    OUTPUT ${TESTGAME_CLASSES_DIR}/TestGame.class
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESTGAME_CLASSES_DIR}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -d ${TESTGAME_CLASSES_DIR} ${TESTGAME_SOURCE}
    DEPENDS ${TESTGAME_SOURCE}
    COMMENT "Compiling the test game"
    VERBATIM)
  add_custom_target(testgame ALL DEPENDS ${TESTGAME_CLASSES_DIR}/TestGame.class)
endif()

set(TESTGAME_DEFINITIONS
  TESTGAME_JAVA="${Java_JAVA_EXECUTABLE}"
  TESTGAME_CLASSES_DIR="${TESTGAME_CLASSES_DIR}"
  TESTGAME_SCRIPT="${TESTGAME_SCRIPT}")

function(testgame_use target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_definitions(${target} PRIVATE ${TESTGAME_DEFINITIONS})
  if(TARGET testgame)
    add_dependencies(${target} testgame)
  endif()
endfunction()

# The support library carries the paths; every test program that links it may run the game.
testgame_use(test_support)

# The output benchmark runs the game and counts what reaches a listener.
if(TARGET game_output_bench)
  testgame_use(game_output_bench)
  target_link_libraries(game_output_bench PRIVATE test_support)
endif()

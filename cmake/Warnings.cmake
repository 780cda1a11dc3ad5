# Warnings for our own targets; third-party headers come in as system includes.
function(zp_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  # Under the sanitizers GCC's may-be-uninitialized analysis guesses wrong (inside <regex>, for
  # one); the ordinary build keeps the warning.
  if((ZP_SANITIZE OR ZP_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(ZP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

option(ZP_WERROR "Treat warnings as errors in our own code" OFF)

# zp_test(name SOURCES... LIBS...) builds one GoogleTest executable and registers its cases.
function(zp_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  zp_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The environment rides on the launcher: a list-valued ENVIRONMENT property does not survive
  # test discovery, a launcher does (it runs both the discovery and every case).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;QT_QPA_PLATFORM=offscreen;ZP_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZP_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${T_LABELS}")
endfunction()

# zp_library(name [QT] LIBS ...) builds a static library from the *.cpp files of the current
# folder (not its subfolders). Nothing is made while the folder has no sources yet.
function(zp_library name)
  cmake_parse_arguments(L "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  zp_check_layer_links(${name} ${L_LIBS})
  if(L_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  zp_warnings(${name})
endfunction()

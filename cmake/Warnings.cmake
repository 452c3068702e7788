# Project code builds with these warnings and no warning at all.
function(longshot_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# A module library: every .cpp in the folder, public include root at src/.
function(longshot_module target)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  longshot_warnings(${target})
endfunction()

# A test executable from every .cpp in a tests/ subfolder, linked with the
# libraries named after it: longshot_test(NAME LIBRARY... [COST SECONDS]).
# COST, about how long its longest test runs, makes ctest start its tests
# first, so that in a parallel run they do not run alone at the end.
function(longshot_test target)
  cmake_parse_arguments(TEST "" "COST" "" ${ARGN})
  set(_properties ENVIRONMENT "LONGSHOT_DATA_DIR=${PROJECT_SOURCE_DIR}/data")
  if(TEST_COST)
    list(APPEND _properties COST ${TEST_COST})
  endif()
  # The test framework and the standard headers that every test includes,
  # compiled once (made with the first test, so that it has the build's
  # sanitizer flags) and shared by every test executable.
  if(LONGSHOT_TEST_PCH AND NOT TARGET longshot_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/longshot_test_pch.cpp "")
    add_library(longshot_test_pch OBJECT ${CMAKE_BINARY_DIR}/longshot_test_pch.cpp)
    target_link_libraries(longshot_test_pch PRIVATE GTest::gtest GTest::gmock)
    longshot_warnings(longshot_test_pch)
    target_precompile_headers(longshot_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional> <map> <memory> <string> <vector>)
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE ${TEST_UNPARSED_ARGUMENTS} GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE LONGSHOT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  longshot_warnings(${target})
  if(TARGET longshot_test_pch)
    target_precompile_headers(${target} REUSE_FROM longshot_test_pch)
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
endfunction()

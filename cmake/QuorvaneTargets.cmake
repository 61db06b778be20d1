# Helpers that keep the folder CMake files to lists.

# Sources of a folder tree: every .cpp/.c below DIR (new files are picked up
# on the next build without editing CMake files).
function(qv_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# qv_library(NAME <target> KIND STATIC|SHARED DIR <folder> [EXCLUDE <regex>...])
# A library of everything below DIR; an empty folder still yields a target.
function(qv_library)
  cmake_parse_arguments(A "" "NAME;KIND;DIR" "EXCLUDE" ${ARGN})
  qv_sources(srcs ${A_DIR})
  foreach(pattern IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${A_NAME} ${A_KIND} ${srcs})
endfunction()

# qv_test_suite(NAME <lib> DIR <tests folder> LIBS <targets...>)
# One executable per label folder: DIR itself (label unit) and its
# sub-folders gl, net, thread, slow (label of the same name). Tests in thread/
# and net/ are the ones the ThreadSanitizer build runs; those in slow/ take too
# long under the sanitizers and run from a release build (target qv_slow_tests).
function(qv_test_suite)
  cmake_parse_arguments(A "" "NAME;DIR" "LIBS" ${ARGN})
  foreach(label unit gl net thread slow)
    if(label STREQUAL "unit")
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
      list(FILTER srcs EXCLUDE REGEX "${A_DIR}/(gl|net|thread|slow)/")
      set(exe ${A_NAME}_tests)
    else()
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/${label}/*.cpp)
      set(exe ${A_NAME}_${label}_tests)
    endif()
    if(NOT srcs)
      continue()
    endif()
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE ${A_LIBS} qv_test_support GTest::gtest GTest::gmock
                          GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                               QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${exe} PROPERTIES LABELS ${label} TIMEOUT 120
                         DISCOVERY_TIMEOUT 60)
    add_dependencies(qv_all_tests ${exe})
    if(label STREQUAL "thread" OR label STREQUAL "net")
      add_dependencies(qv_threaded_tests ${exe})
    elseif(label STREQUAL "slow")
      add_dependencies(qv_slow_tests ${exe})
    endif()
  endforeach()
endfunction()

# qv_benchmark(NAME <target> SOURCES <files...> LIBS <targets...>)
function(qv_benchmark)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qv_fuzzer(NAME <target> SOURCES <files...> LIBS <targets...>)
function(qv_fuzzer)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
endfunction()

# qv_program_libs(<out> <lib>): what a benchmark or fuzz target of <lib> links.
# A library may offer <lib>_internal, its inside as a static library, for the
# programs that measure or feed its parts, and <lib>_test_support for what they
# need beside it.
function(qv_program_libs out lib)
  set(libs ${lib})
  if(TARGET ${lib}_internal)
    set(libs ${lib}_internal)
  endif()
  if(TARGET ${lib}_test_support)
    list(APPEND libs ${lib}_test_support)
  endif()
  set(${out} ${libs} qv_content PARENT_SCOPE)
endfunction()

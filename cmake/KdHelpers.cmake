# Small helpers shared by every CMakeLists of the tree.

# add_subdirectory for folders that may not exist yet: a module folder
# appears when its first code lands.
macro(kd_add_subdirectory_if_exists dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# kd_add_subdirectories(a b c): each one that exists.
function(kd_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Every target defined in the folder `dir` and below it, into out_var.
function(kd_targets_below dir out_var)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kd_targets_below("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# The sanitizers' settings (tests/support/sanitizer) linked into every
# program of the tree, once every target exists: the tests start the
# program, the simulators and the fuzz targets as children, and each of
# them must run under the settings whatever its environment.
function(kd_carry_sanitizer_options)
  if(NOT TARGET kd_sanitizer_options)
    return()
  endif()
  kd_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:kd_sanitizer_options>)
    endif()
  endforeach()
endfunction()

# kd_add_gtest(NAME name SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...]
#              [ONE_PROCESS_PER_TEST])
# One GoogleTest executable. Each test suite becomes one ctest case that
# runs the suite's tests in one process, its time bound the sum of theirs
# (TIMEOUT each, 60 s unless given). A process per test would start the
# program, its Qt libraries and, in the sanitizer build, the leak check at
# its end 1,890 times instead of 370: on two cores that was a third of the
# sanitizer build's test time. ONE_PROCESS_PER_TEST keeps a ctest case per
# test, for tests that hold something a process has once (the X server's
# test extension stays connected to the first server it met).
function(kd_add_gtest)
  cmake_parse_arguments(T "ONE_PROCESS_PER_TEST" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  kd_unity_test_program(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kd_gtest_main Threads::Threads)
  # Test names carry the program's name so that ctest -R <program> works and
  # cases of two programs never clash. The source and build folders reach the
  # tests as compile definitions (list-valued test properties do not survive
  # test discovery), and the gtest main selects the offscreen platform.
  target_compile_definitions(${T_NAME} PRIVATE
    KD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  else()
    set(label ${T_NAME})
  endif()
  if(T_ONE_PROCESS_PER_TEST)
    # These run several programs each (an X server, the program, the
    # simulated camera): each counts as two of ctest's parallel jobs, and
    # its cost (its time bound) mixes them among the suites instead of
    # leaving them all to start together at the end.
    gtest_discover_tests(${T_NAME}
      TEST_PREFIX "${T_NAME}."
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label} COST ${T_TIMEOUT} PROCESSORS 2)
  else()
    kd_discover_test_suites(${T_NAME} ${T_TIMEOUT} ${label})
  endif()
endfunction()

# One ctest case per test suite of a GoogleTest program, named
# <program>.<suite> and running --gtest_filter=<suite>.*. As with
# gtest_discover_tests' PRE_TEST mode, ctest lists the program's tests when
# it starts (KdTestSuites.ctest.cmake): the suites are not known before the
# program is built. A suite's cost is its time bound (tests times the
# program's bound per test), so that a parallel run without the times of
# an earlier run starts the long suites (end to end, many tests) first.
function(kd_discover_test_suites target timeout label)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KD_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KD_SUITES_PREFIX [==[${target}]==])
set(KD_SUITES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(KD_SUITES_TIMEOUT ${timeout})
set(KD_SUITES_LABEL [==[${label}]==])
set(KD_SUITES_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/KdTestSuites.ctest.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Options for the code of the tests themselves, for every target of the
# folder that calls it. The code under test keeps the build's optimisation:
# the test sources (GoogleTest's macros expand to much code) are built for
# compile speed. In the sanitizer build that is -O0 with line tables only,
# which the sanitizers' stack traces need (a test source compiles in about
# two thirds of the time -O1 takes); in the optimised build -O1 (a quarter
# less than -O3; the parser's share does not change with the level).
macro(kd_test_code_options)
  if(KD_SANITIZE OR KD_TSAN)
    add_compile_options(-O0 -gline-tables-only)
  elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    add_compile_options(-O1)
  endif()
  kd_without_fuzz_coverage()
endmacro()

# Code that no fuzz target links (the program's windows, the tests, the
# benchmarks) does without the fuzzers' coverage instrumentation, which
# there only costs compile and run time.
macro(kd_without_fuzz_coverage)
  if(KD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fno-sanitize=fuzzer-no-link)
  endif()
endmacro()

# A test program's sources compile in batches of eight, each batch as one
# translation unit: the headers they share (GoogleTest, Qt, the standard
# library) are parsed and their templates instantiated once per batch, not
# once per file (measured on the RTSP engine's tests with gcc: 22 CPU-s
# instead of 58). Names in one test source's anonymous namespace must
# therefore not repeat in another source of the same program.
set(KD_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per translation unit (0: all of a program's)")
function(kd_unity_test_program target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KD_TEST_UNITY_BATCH})
endfunction()

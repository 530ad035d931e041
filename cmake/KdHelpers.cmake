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

# kd_add_gtest(NAME name SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...] [GUI])
# One GoogleTest executable; each TEST becomes one ctest case with a time
# bound. GUI tests run on Qt's offscreen platform.
function(kd_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kd_gtest_main Threads::Threads)
  if(KD_SANITIZE)
    # The code under test keeps the build's optimisation; the test sources
    # themselves (GoogleTest's macros expand to much code) compile at -O1
    # with line tables only, which the sanitizers' stack traces need, for
    # about a third less compile time.
    target_compile_options(${T_NAME} PRIVATE -O1 -gline-tables-only)
  endif()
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
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label})
endfunction()

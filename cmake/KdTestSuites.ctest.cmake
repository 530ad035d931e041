# Run by ctest when it starts, once per GoogleTest program (through the
# include file kd_discover_test_suites writes): lists the program's tests,
# again only after the program was rebuilt, and adds one ctest case per test
# suite. Set by the caller: KD_SUITES_PROGRAM, KD_SUITES_PREFIX,
# KD_SUITES_LIST (the file the cases are kept in), KD_SUITES_TIMEOUT (per
# test), KD_SUITES_LABEL, KD_SUITES_WORKDIR.

if(NOT EXISTS "${KD_SUITES_PROGRAM}")
  add_test("${KD_SUITES_PREFIX}.NOT_BUILT" "${KD_SUITES_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${KD_SUITES_LIST}" OR "${KD_SUITES_PROGRAM}" IS_NEWER_THAN "${KD_SUITES_LIST}")
  execute_process(COMMAND "${KD_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${KD_SUITES_WORKDIR}"
    OUTPUT_VARIABLE kd_listing RESULT_VARIABLE kd_result TIMEOUT 60)
  if(NOT kd_result EQUAL 0)
    # A case that fails the way the listing did, instead of no cases.
    add_test("${KD_SUITES_PREFIX}.LISTING_FAILED" "${KD_SUITES_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  # The parameters' descriptions ("  # GetParam() = ...") may hold any
  # character; names hold none that a CMake list would split on.
  string(REGEX REPLACE "  #[^\n]*" "" kd_listing "${kd_listing}")
  string(REPLACE ";" "" kd_listing "${kd_listing}")
  string(REPLACE "\n" ";" kd_lines "${kd_listing}")
  set(kd_cases "")
  set(kd_suite "")
  set(kd_count 0)
  # The empty line at the end closes the last suite.
  foreach(kd_line IN LISTS kd_lines ITEMS "")
    if(kd_line MATCHES "^  [^ ]")
      math(EXPR kd_count "${kd_count} + 1")
      continue()
    endif()
    if(NOT kd_suite STREQUAL "" AND kd_count GREATER 0 AND NOT kd_suite MATCHES "(^|/)DISABLED_")
      set(kd_name "${KD_SUITES_PREFIX}.${kd_suite}")
      math(EXPR kd_bound "${kd_count} * ${KD_SUITES_TIMEOUT}")
      string(APPEND kd_cases
        "add_test([==[${kd_name}]==] [==[${KD_SUITES_PROGRAM}]==] [==[--gtest_filter=${kd_suite}.*]==])\n"
        "set_tests_properties([==[${kd_name}]==] PROPERTIES TIMEOUT ${kd_bound} COST ${kd_bound}"
        " LABELS [==[${KD_SUITES_LABEL}]==] WORKING_DIRECTORY [==[${KD_SUITES_WORKDIR}]==])\n")
    endif()
    set(kd_suite "")
    set(kd_count 0)
    if(kd_line MATCHES "^([^ ]+)\\.$")
      set(kd_suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${KD_SUITES_LIST}" "${kd_cases}")
endif()
include("${KD_SUITES_LIST}")

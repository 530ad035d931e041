kd_add_fuzzer(NAME profile_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_fuzz.cpp
  LIBS platform_profile
  RUNS 10000)

kd_add_fuzzer(NAME endpoint_parse_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/endpoint_parse_fuzz.cpp
  LIBS platform_net
  RUNS 50000)

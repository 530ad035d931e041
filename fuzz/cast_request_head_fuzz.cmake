kd_add_fuzzer(NAME cast_request_head_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cast_request_head_fuzz.cpp
  LIBS stream_cast
  RUNS 50000)

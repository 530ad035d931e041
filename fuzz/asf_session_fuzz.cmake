kd_add_fuzzer(NAME asf_session_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/asf_session_fuzz.cpp
  LIBS stream_asf
  RUNS 3000)

kd_add_fuzzer(NAME gov_datagram_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gov_datagram_fuzz.cpp
  LIBS stream_camera
  RUNS 30000)

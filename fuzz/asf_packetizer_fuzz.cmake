kd_add_fuzzer(NAME asf_packetizer_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/asf_packetizer_fuzz.cpp
  LIBS stream_asf
  RUNS 3000)

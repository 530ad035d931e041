kd_add_fuzzer(NAME rtp_datagram_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtp_datagram_fuzz.cpp
  LIBS stream_rtsp
  RUNS 40000)

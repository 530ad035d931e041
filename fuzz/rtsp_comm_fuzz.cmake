kd_add_fuzzer(NAME rtsp_comm_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtsp_comm_fuzz.cpp
  LIBS stream_rtsp
  RUNS 10000)

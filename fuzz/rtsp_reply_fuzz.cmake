kd_add_fuzzer(NAME rtsp_reply_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtsp_reply_fuzz.cpp
  LIBS lumo_camera
  RUNS 20000)

kd_add_fuzzer(NAME rtp_receive_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rtp_receive_fuzz.cpp
  LIBS lumo_camera
  RUNS 10000)

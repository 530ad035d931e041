kd_add_fuzzer(NAME alarm_datagram_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/alarm_datagram_fuzz.cpp
  LIBS lumo_camera
  RUNS 20000)

kd_add_fuzzer(NAME discovery_reply_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_reply_fuzz.cpp
  LIBS lumo_camera
  RUNS 20000)

kd_add_fuzzer(NAME camera_config_reply_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_config_reply_fuzz.cpp
  LIBS lumo_camera
  RUNS 30000)

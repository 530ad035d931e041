kd_add_fuzzer(NAME link_record_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_record_fuzz.cpp
  LIBS platform_window
  RUNS 20000)

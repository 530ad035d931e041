kd_add_fuzzer(NAME lumoc_info_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lumoc_info_fuzz.cpp
  LIBS lumoc lumo_recordplay
  RUNS 2000)

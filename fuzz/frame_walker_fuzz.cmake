kd_add_fuzzer(NAME frame_walker_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frame_walker_fuzz.cpp
  LIBS lumo_recordplay
  RUNS 3000)

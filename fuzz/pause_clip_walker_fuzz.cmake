kd_add_fuzzer(NAME pause_clip_walker_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pause_clip_walker_fuzz.cpp
  LIBS stream_cast
  RUNS 50000)

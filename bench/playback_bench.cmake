kd_add_benchmark(NAME bench_playback
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/playback_bench.cpp
  LIBS lumo_recordplay lumo_picture)

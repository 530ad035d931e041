kd_add_benchmark(NAME bench_recording
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recording_bench.cpp
  LIBS lumo_recordplay)

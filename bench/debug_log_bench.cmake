kd_add_benchmark(NAME bench_debug_log
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/debug_log_bench.cpp
  LIBS stream_control)

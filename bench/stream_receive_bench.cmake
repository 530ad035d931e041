kd_add_benchmark(NAME bench_stream_receive
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stream_receive_bench.cpp
  LIBS stream_rtsp platform_window)

kd_add_benchmark(NAME bench_live_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/live_stream_bench.cpp
  LIBS lumo_control camsim platform_paths Qt6::Widgets)

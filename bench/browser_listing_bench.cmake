kd_add_benchmark(NAME bench_browser_listing
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/browser_listing_bench.cpp
  LIBS app_recording app_core lumo_recordplay Qt6::Widgets)
target_compile_definitions(bench_browser_listing PRIVATE KD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

kd_add_benchmark(NAME bench_command
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_bench.cpp
  LIBS lumo_camera camsim platform_net platform_paths)

kd_add_benchmark(NAME bench_profile
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_bench.cpp
  LIBS platform_profile)

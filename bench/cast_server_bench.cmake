if(TARGET stream_cast)
  kd_add_benchmark(NAME bench_cast_server
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cast_server_bench.cpp
    LIBS stream_cast platform_net platform_paths)
endif()

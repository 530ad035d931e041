if(TARGET camsim_streamserver)
  kd_add_benchmark(NAME bench_asf_session
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/asf_session_bench.cpp
    LIBS stream_asf camsim_streamserver platform_paths)
endif()

if(TARGET stream_graph AND TARGET stream_asf AND TARGET camsim_streamserver)
  kd_add_benchmark(NAME bench_graph_server
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graph_server_bench.cpp
    LIBS stream_graph stream_asf camsim_streamserver platform_paths PkgConfig::KD_FFMPEG_DECODE Qt6::Widgets)
  target_include_directories(bench_graph_server PRIVATE ${CMAKE_SOURCE_DIR}/tests/stream/graph)
endif()

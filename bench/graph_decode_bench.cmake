if(TARGET stream_graph)
  kd_add_benchmark(NAME bench_graph_decode
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graph_decode_bench.cpp
            ${CMAKE_SOURCE_DIR}/tests/stream/graph/gov_fixture.cpp
    LIBS stream_graph platform_process PkgConfig::KD_FFMPEG_DECODE Qt6::Widgets)
  target_include_directories(bench_graph_decode PRIVATE ${CMAKE_SOURCE_DIR}/tests/stream/graph)
endif()

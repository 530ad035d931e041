# The MPEG-4 player's slider on a one-hour recording, against libavcodec
# decoding the same GOV from memory.
if(TARGET PkgConfig::KD_FFMPEG_DECODE)
  kd_add_benchmark(NAME bench_mpeg_player
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mpeg_player_bench.cpp
    LIBS app_recording app_core camsim_rtsp lumo_recordplay platform_paths PkgConfig::KD_FFMPEG_DECODE Qt6::Widgets)
  target_compile_definitions(bench_mpeg_player PRIVATE KD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The player hosts the streaming control, loaded from the install folder.
  add_dependencies(bench_mpeg_player LumoStream)
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_PLAYER_TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
endif()
if(TARGET PkgConfig::BENCH_PLAYER_TURBOJPEG)
  kd_add_benchmark(NAME bench_jpeg_player
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_player_bench.cpp
    LIBS app_recording app_core lumo_recordplay camsim platform_paths PkgConfig::BENCH_PLAYER_TURBOJPEG Qt6::Widgets)
  target_compile_definitions(bench_jpeg_player PRIVATE KD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The player hosts the camera control, loaded from the install folder.
  add_dependencies(bench_jpeg_player lumo)
endif()

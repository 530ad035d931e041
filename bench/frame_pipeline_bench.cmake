find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_PIPELINE_TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
endif()
if(TARGET PkgConfig::BENCH_PIPELINE_TURBOJPEG)
  kd_add_benchmark(NAME bench_frame_pipeline
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frame_pipeline_bench.cpp
    LIBS lumo_picture camsim platform_paths PkgConfig::BENCH_PIPELINE_TURBOJPEG Qt6::Gui)
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_LIVE_TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
endif()
if(TARGET PkgConfig::BENCH_LIVE_TURBOJPEG)
  kd_add_benchmark(NAME bench_live_stream
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/live_stream_bench.cpp
    LIBS lumo_control lumo_picture camsim platform_paths PkgConfig::BENCH_LIVE_TURBOJPEG Qt6::Widgets)
endif()

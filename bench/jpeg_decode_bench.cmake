find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_TURBOJPEG QUIET IMPORTED_TARGET libturbojpeg)
endif()
if(TARGET PkgConfig::BENCH_TURBOJPEG)
  kd_add_benchmark(NAME bench_jpeg_decode
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode_bench.cpp
    LIBS lumo_picture platform_jpeg PkgConfig::BENCH_TURBOJPEG Qt6::Gui)
endif()

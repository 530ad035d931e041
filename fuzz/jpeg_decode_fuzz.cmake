kd_add_fuzzer(NAME jpeg_decode_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode_fuzz.cpp
  LIBS platform_jpeg
  RUNS 10000)

# The ASF stream loader's format-block builder fed arbitrary
# stream-properties data.
kd_add_fuzzer(NAME loader_format_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/loader_format_fuzz.cpp
  LIBS stream_asf)

kd_add_fuzzer(NAME jpeg_comment_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_comment_fuzz.cpp
  LIBS lumo_picture
  RUNS 30000)

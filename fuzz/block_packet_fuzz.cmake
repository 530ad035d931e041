kd_add_fuzzer(NAME block_packet_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/block_packet_fuzz.cpp
  LIBS lumo_picture
  RUNS 15000)

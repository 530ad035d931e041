kd_add_fuzzer(NAME page_assembly_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/page_assembly_fuzz.cpp
  LIBS lumo_picture
  RUNS 15000)

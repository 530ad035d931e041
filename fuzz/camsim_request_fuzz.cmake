kd_add_fuzzer(NAME camsim_request_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camsim_request_fuzz.cpp
  LIBS camsim
  RUNS 10000)

kd_add_fuzzer(NAME property_bag_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/property_bag_fuzz.cpp
  LIBS platform_automation
  RUNS 20000)

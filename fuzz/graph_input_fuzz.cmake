if(TARGET stream_graph)
  kd_add_fuzzer(NAME graph_input_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graph_input_fuzz.cpp
    LIBS stream_graph)
endif()

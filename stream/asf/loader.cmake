# The ASF stream loader: the decoding graph's stream-server source over the
# stream session. It implements the graph's source interface (a header of
# stream/graph), so it needs the graph's headers but none of its code.
target_sources(stream_asf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/asf_loader.cpp ${CMAKE_CURRENT_LIST_DIR}/asf_loader.h
  ${CMAKE_CURRENT_LIST_DIR}/asf_loader_formats.cpp ${CMAKE_CURRENT_LIST_DIR}/asf_loader_formats.h
  ${CMAKE_CURRENT_LIST_DIR}/asf_loader_session.cpp ${CMAKE_CURRENT_LIST_DIR}/asf_loader_session.h)

# The engine's needs: notices go to message targets, the request file is read
# from the install folder's profile file, ALERT texts go to a log category.
# The library ends up in the streaming control's shared library.
target_link_libraries(stream_rtsp PUBLIC platform_window platform_paths platform_profile Qt6::Core)
set_target_properties(stream_rtsp PROPERTIES POSITION_INDEPENDENT_CODE ON)

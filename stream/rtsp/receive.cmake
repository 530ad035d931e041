# The receivers and the stream link post their notices through the platform's
# message targets; the library ends up inside the streaming control's shared
# library, so its code is position independent.
target_link_libraries(stream_rtsp PUBLIC platform_window)
set_target_properties(stream_rtsp PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The stream link over a fake engine, with the simulated stream server's RTP
# sender (its sources built in) as the peer over loopback.
kd_add_gtest(NAME test_stream_rtsp_link
  SOURCES
    link_operations_test.cpp
    link_reception_test.cpp
    link_fake_engine.h
    receive_fixture.h
    ${CMAKE_SOURCE_DIR}/tools/camsim/streamserver/rtp_sender.cpp
    ${CMAKE_SOURCE_DIR}/tools/camsim/streamserver/rtp_sender_source.cpp
  LIBS stream_rtsp platform_window Qt6::Core
  LABELS stream_rtsp_link
  TIMEOUT 90)
target_include_directories(test_stream_rtsp_link PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The link on the real engine against the simulated stream server (its RTSP
# side and its RTP sender).
if(TARGET camsim_streamserver)
  kd_add_gtest(NAME test_stream_rtsp_link_engine
    SOURCES
      link_engine_test.cpp
      receive_fixture.h
    LIBS stream_rtsp camsim_streamserver platform_window Qt6::Core
    LABELS stream_rtsp_link
    TIMEOUT 90)
  target_include_directories(test_stream_rtsp_link_engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The receiving half of the stream link: datagram checks, loss accounting,
# packet ring, stream store, header gathering, the UDP receiver against the
# simulated stream server's RTP sender, and that sender's datagrams. The
# sender's sources are built in, so these tests do not wait on the rest of
# the simulated stream server.
kd_add_gtest(NAME test_stream_rtsp_receive
  SOURCES
    receive_datagram_test.cpp
    receive_loss_window_test.cpp
    receive_ring_store_test.cpp
    receive_stage_test.cpp
    receive_udp_receiver_test.cpp
    receive_sender_test.cpp
    receive_fixture.h
    ${CMAKE_SOURCE_DIR}/tools/camsim/streamserver/rtp_sender.cpp
    ${CMAKE_SOURCE_DIR}/tools/camsim/streamserver/rtp_sender_source.cpp
  LIBS stream_rtsp platform_window Qt6::Core
  LABELS stream_rtsp_receive
  TIMEOUT 60)
target_include_directories(test_stream_rtsp_receive PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The RTSP client engine: its pure parts (framing, stream description,
# parameters, texts, deadline, worker thread, socket codes) as tables, the
# engine against the simulated stream server's RTSP side, and against a real
# RTSP server (gst-rtsp-server, run by engine_real_server.py; those tests
# skip, saying why, when it is not installed).
kd_add_gtest(NAME test_stream_rtsp_engine
  SOURCES
    engine_fixture.h
    engine_framing_test.cpp
    engine_sdp_test.cpp
    engine_parameters_test.cpp
    engine_texts_test.cpp
    engine_thread_timer_test.cpp
    engine_chain_test.cpp
    engine_operations_test.cpp
    engine_server_requests_test.cpp
    engine_streamsim_test.cpp
    engine_shared_sockets_test.cpp
    engine_pause_race_test.cpp
    engine_real_server_test.cpp
  LIBS stream_rtsp camsim_streamserver platform_window platform_paths Qt6::Core
  LABELS stream_rtsp_engine
  TIMEOUT 90)
target_include_directories(test_stream_rtsp_engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(test_stream_rtsp_engine PRIVATE
  KD_ENGINE_REAL_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/engine_real_server.py"
  KD_STREAMSIM_PROGRAM="$<TARGET_FILE:streamsim>")
add_dependencies(test_stream_rtsp_engine streamsim)

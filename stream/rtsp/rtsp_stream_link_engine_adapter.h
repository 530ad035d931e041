#pragma once
// The stream link's engine as the real RTSP client engine (CRtspComm): the
// engine's operations pass through, and the link events it signals, polls
// and waits on are the link's own (RtspLinkSignals over LinkEvents).
//
// The session makes its link with this factory:
//     RtspStreamLink link(rtspCommEngineFactory());

#include "stream/rtsp/deadline_timer.h"
#include "stream/rtsp/rtsp_stream_link_engine.h"

#include <filesystem>

namespace stream::rtsp {

// Engines that time their deadlines on `clock` and read RtspComm.ini from
// `iniFolder` (the install folder when empty). The clock must outlive every
// engine made.
StreamLinkEngineFactory rtspCommEngineFactory(const MonotonicClock& clock = MonotonicClock::steady(),
                                              std::filesystem::path iniFolder = {});

}  // namespace stream::rtsp

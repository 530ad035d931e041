#pragma once
// The engine's own event numbers (its command events and reply events) and
// its log category; shared by the engine's two source files.

#include <QLoggingCategory>

#include <cstdint>

namespace stream::rtsp {

Q_DECLARE_LOGGING_CATEGORY(lcRtspEngine)

// Command events of the state table.
inline constexpr int kConnectEvent = 10000;
inline constexpr int kDescribeEvent = 10001;
inline constexpr int kPlayEvent = 10002;
inline constexpr int kPauseEvent = 10003;
inline constexpr int kTeardownEvent = 10004;
inline constexpr int kGetParameterEvent = 10005;
inline constexpr int kSetParameterEvent = 10006;

// A reply is event 100 + the kind of the last request; it is accepted below
// status 203.
inline constexpr int kReplyEventBase = 100;
inline constexpr std::uint32_t kAcceptedBelow = 203;

}  // namespace stream::rtsp

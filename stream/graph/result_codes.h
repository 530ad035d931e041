#pragma once
// Results of the filter layer. Like the media framework the streaming
// control was designed around, a result is a 32-bit code: 0 success, 1 "done,
// but false", negative a failure. The failure codes keep the framework's
// values so that the debug log shows the numbers the system's texts expect.

#include <cstdint>

namespace stream::graph {

using Result = std::int32_t;

constexpr Result code(std::uint32_t value)
{
    return static_cast<Result>(value);
}

constexpr Result kOk = 0;
constexpr Result kFalse = 1;

constexpr Result kNotImplemented = code(0x80004001);
constexpr Result kPointer = code(0x80004003);
constexpr Result kFail = code(0x80004005);
constexpr Result kUnexpected = code(0x8000FFFF);
constexpr Result kOutOfMemory = code(0x8007000E);
constexpr Result kInvalidArgument = code(0x80070057);

constexpr Result kEnumOutOfSync = code(0x80040203);
constexpr Result kAlreadyConnected = code(0x80040204);
constexpr Result kNoAcceptableTypes = code(0x80040207);
constexpr Result kInvalidDirection = code(0x80040208);
constexpr Result kNotConnected = code(0x80040209);
constexpr Result kNoAllocator = code(0x8004020A);
constexpr Result kNotCommitted = code(0x80040211);
constexpr Result kNoClock = code(0x80040213);
constexpr Result kNotFound = code(0x80040216);
constexpr Result kCannotRender = code(0x80040218);
constexpr Result kNotStopped = code(0x80040224);
constexpr Result kWrongState = code(0x80040227);
constexpr Result kTypeNotAccepted = code(0x8004022A);
// Returned by a paused live source's state query: it cannot cue pictures.
constexpr Result kCantCue = code(0x00040268);

constexpr bool succeeded(Result r)
{
    return r >= 0;
}
constexpr bool failed(Result r)
{
    return r < 0;
}

}  // namespace stream::graph

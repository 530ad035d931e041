#pragma once
// The viewer panel end to end: the simulated stream server (streamsim) and
// the automation host (axhost) showing the streaming control in panel mode
// run as programs beside the test, on the test's private X server and on
// loopback. The test sees what the operator sees: the screen's pixels, the
// files in the capture folder, the control's answers to the host's script
// and the requests the server received. Real pointer clicks go through the
// X server.

#include "child_process.h"
#include "test_support.h"

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace viewertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bits of GetButtonState.
inline constexpr std::int32_t kViewBit = 1 << 0;
inline constexpr std::int32_t kCaptureBit = 1 << 8;
inline constexpr std::int32_t kTriggerCaptureBit = 1 << 9;

// The panel's fixed geometry, relative to the control's top-left corner.
inline constexpr QRect kVideoArea{24, 24, 352, 288};
inline constexpr QRect kCaptureButton{100, 380, 41, 28};
inline constexpr QRect kPanel{0, 0, 400, 420};

// What ffprobe makes of a file.
struct Probe {
    int exitCode = -1;
    std::string output;
    std::vector<std::string> codecs;  // codec names, one per stream
    std::vector<std::string> tags;    // codec tags, one per stream
    double duration = 0;              // seconds
    bool hasMpeg4Video() const;
};
Probe probe(const fs::path& file);

// Whether a picture has content: many grey levels over a wide range.
bool hasContent(const QImage& picture);
// The share (0 to 1) of pixels whose grey level differs by more than 16.
double changedShare(const QImage& a, const QImage& b);

class ViewerEndToEnd : public ::testing::Test {
protected:
    // What a derived fixture changes before SetUp: further options of the
    // server (its faults), whether SetUp waits for the view and a picture,
    // and whether the control may show error messages (TearDown checks).
    std::vector<std::string> serverOptions;
    bool viewStartsAtOnce = true;
    bool promptsExpected = false;
    // The environment the host runs in (SetUp fills in the private home).
    QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();

    // Skips without an X server; starts the server and the host, and waits
    // until the view runs and the video area shows a picture.
    void SetUp() override;
    // Ends the host and the server; keeps their output as artefacts.
    void TearDown() override;

    // Runs `line` in the host and returns the line it printed for it: the
    // first new line that starts with `result`, or an error line.
    std::optional<std::string> run(const std::string& line, const std::string& result,
                                   std::chrono::milliseconds timeout = 20s);
    // GetButtonState's value; nothing when the call failed.
    std::optional<std::int32_t> buttonState();
    // Waits until GetButtonState masked with `mask` is `expected`.
    bool waitForButtons(std::int32_t mask, std::int32_t expected, std::chrono::milliseconds timeout);

    // Screen pixels of `rect` (relative to the control's top-left corner).
    QImage grab(const QRect& rect) const;
    // Clicks the middle of `rect` (relative to the control) with the pointer.
    void click(const QRect& rect) const;

    // The capture files in the capture folder, sorted by name.
    std::vector<fs::path> captureFiles() const;
    // The capture file that `before` did not hold, once one is there.
    std::optional<fs::path> waitForNewCapture(const std::vector<fs::path>& before, std::chrono::milliseconds timeout);
    // Lets a capture run for `steps` times `step`: true when `file` grew in
    // every step.
    bool keepsGrowing(const fs::path& file, int steps, std::chrono::milliseconds step);
    // True once `file`'s size stays the same for a second.
    bool waitUntilSettled(const fs::path& file, std::chrono::milliseconds timeout);

    // The RespStatus values of the SET_PARAMETER requests the server
    // received, in order.
    std::vector<int> respStatuses();

    // The test's artefact file `name` (prefixed with the test's name).
    fs::path artefact(const std::string& name) const;
    // The prompts the host answered (they print "prompt: ...").
    std::vector<std::string> prompts();
    // The requests of `method` the server received so far; in the server's
    // log `err`.
    int requestsOf(const std::string& method);
    static int requestsIn(const std::string& err, const std::string& method);

    kdtest::TempDir home;      // the host's private registry and home
    kdtest::TempDir captures;  // the control's capture folder
    ChildProcess server;
    ChildProcess host;
    QPoint origin;  // the control's top-left corner on the screen

private:
    bool startServer();
    bool startHost(std::uint16_t port);
};

}  // namespace viewertest

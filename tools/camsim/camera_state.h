#pragma once

// Everything the simulated camera remembers between requests. The simulator
// keeps one CameraState behind its lock; command handlers read and change it,
// tests set it up and read it back through Simulator::state()/updateState().

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace camsim {

// What get_version reports: the type code is its result word, the camera
// type and the program version follow at offsets 6 and 8.
struct Identity {
    std::int16_t typeCode = 12;
    std::int16_t cameraType = 20;
    std::int16_t programVersion = 110;
};

// A password as it travels on the wire: 8 bytes, zero-padded.
using Password = std::array<std::uint8_t, 8>;

// The first 8 characters of `text`, padded with zero bytes.
Password makePassword(std::string_view text);

// The three password levels of the camera.
enum PasswordLevel : int { kUserLevel = 0, kAdministratorLevel = 1, kSuperUserLevel = 2 };
inline constexpr int kPasswordLevels = 3;

struct PasswordSlot {
    bool enabled = false;
    Password password{};
};

// Motor range of one axis in motor pulses; moves outside it are refused.
struct AxisLimits {
    std::int16_t min = 0;
    std::int16_t max = 0;
    bool contains(std::int16_t value) const { return value >= min && value <= max; }
};

// A capture size the camera accepts with set_frame_size.
struct FrameSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

using IPv4 = std::array<std::uint8_t, 4>;

inline constexpr std::size_t kCameraInfoItems = 31;  // items 0..30
inline constexpr std::size_t kUpsideDownItem = 7;
inline constexpr std::size_t kMotorTableValues = 18;  // three runs of six
inline constexpr std::size_t kMotorTableEntries = 6;
inline constexpr std::size_t kExMotorTableBytes = 200;
inline constexpr std::size_t kExMotorTableRecords = 10;  // 20 bytes each
inline constexpr std::size_t kLensWords = 7;

// Lens record words: 0 speed, 1 zoom position, 2 focus mode, 3 focus level,
// 4 iris mode, 5 iris auto level, 6 iris manual level.
enum LensWord : std::size_t {
    kLensSpeed = 0,
    kLensZoom = 1,
    kLensFocusMode = 2,
    kLensFocusLevel = 3,
    kLensIrisMode = 4,
    kLensIrisAuto = 5,
    kLensIrisManual = 6,
};

struct CameraState;

// The size the camera captures at: the frame size, or its native-width
// counterpart (176x112, 352x240, 704x480) when nativeCaptureWidths is set.
inline FrameSize captureSize(const CameraState& state);

struct CameraState {
    Identity identity;
    // Set at power-up and by a reboot; every reply carries a negative flag
    // word while it is set; clear_start_flag (176) clears it.
    bool startFlag = true;

    std::array<std::uint8_t, 6> macAddress{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};
    std::array<std::uint8_t, 8> cameraId{'c', 'a', 'm', 's', 'i', 'm', 0, 0};

    // Motors: a move sets the position to its target at once.
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
    std::uint16_t lastMoveSpeed = 0;
    AxisLimits panLimits{-522, 522};
    AxisLimits tiltLimits{-333, 22};
    std::array<std::uint16_t, kMotorTableValues> motorTable{};
    std::array<std::uint8_t, kExMotorTableBytes> exMotorTable{};
    int lastTableIndex = -1;  // last entry moved to with move_motor_tbl
    std::array<std::uint16_t, kLensWords> lens{0, 6, 0, 128, 0, 128, 128};

    // Picture.
    std::array<std::int16_t, kCameraInfoItems> cameraInfo{};
    std::array<std::int16_t, kCameraInfoItems> cameraInfoDefaults{};  // set_ccd_default
    std::uint16_t jpegMode = 0;
    std::uint16_t frameRateCode = 0;
    // Image mode (1: MPEG-4), MPEG-4 settings, multicast settings (mode 1:
    // frames go to the group instead of the requester).
    std::uint16_t imageMode = 0;
    std::uint16_t mpeg4FramerateMode = 0;
    std::uint16_t mpeg4Bitrate = 512;
    std::uint16_t multicastMode = 0;
    std::array<std::uint8_t, 4> multicastGroup{239, 255, 0, 1};
    std::uint16_t multicastPort = 5000;
    FrameSize frameSize{320, 240};
    // When set, get_capt_size reports the native widths 176/352/704 (with
    // heights 112/240/480) for the sizes 160x120, 320x240 and 640x480.
    bool nativeCaptureWidths = false;
    std::uint16_t scaleFactor = 34;  // compression value (1..99 accepted)
    // Live frames: quality index (0..15) and scale code (0x00, 0x10, 0x20,
    // 0x30 for the factors 50, 25, 12.5, 6.25); the quantisation tables use
    // the quality value index * factor. Luminance sampled 2x1 when set,
    // else 2x2.
    std::uint8_t qualityIndex = 2;
    std::uint8_t scaleCode = 0x10;
    bool samplingTwoByOne = true;
    // Motors as the frames report them (moves themselves complete at once).
    bool panMoving = false;
    bool tiltMoving = false;
    bool initialMoving = false;
    // Motion detection items in the frame comment (camera type 20): the
    // "motion" item, and the area and detection masks (20 x 15 cells, bit
    // per cell, lowest bit first) when masksInComment is set.
    bool motionDetection = false;
    bool masksInComment = false;
    std::array<std::uint8_t, 38> areaMask{};
    std::array<std::uint8_t, 38> detectionMask{};

    // Passwords, indexed by PasswordLevel.
    std::array<PasswordSlot, kPasswordLevels> passwords{};
    // Per-command password level overrides (rule: kOpenAccess, command_table.h).
    std::map<std::uint16_t, int> requiredLevel;

    // Network.
    IPv4 ipAddress{192, 168, 0, 10};
    IPv4 subnetMask{255, 255, 255, 0};
    IPv4 defaultGateway{192, 168, 0, 1};
    std::uint16_t dhcpEnabled = 0;
    std::uint16_t dhcpStatus = 0;
    IPv4 dhcpAddress{0, 0, 0, 0};
    std::uint32_t leaseObtained = 0;
    std::uint32_t leaseExpires = 0;
    std::uint16_t httpPort = 80;
    std::array<std::uint8_t, 32> httpDefaultPage{'i', 'n', 'd', 'e', 'x', '.', 'h', 't', 'm', 'l'};
    std::array<std::uint16_t, 4> httpGeneral{};  // items 0..3
    std::uint16_t resets = 0;                    // reset_camera requests
    // Multicast fields kept as sent (set 20, 22, 26; get 12, 14, 18).
    std::uint16_t multicastAt12 = 0;
    std::uint16_t multicastAt14 = 0;
    std::uint8_t multicastTtl = 0;

    // FTP client settings: enable, server port, address, the 164-byte record.
    std::uint16_t ftpEnable = 0;
    std::uint16_t ftpServerPort = 21;
    IPv4 ftpAddress{0, 0, 0, 0};
    std::array<std::uint8_t, 164> ftpSetting{};
    std::uint16_t ftpServerEnable = 0;

    // Camera-side recording on the memory card.
    bool localRecording = false;
    std::uint16_t localRecStatus = 0;  // u16 at 6 of the status reply
    std::array<std::uint16_t, 7> localRecTime{};
    // Recording information as the wire carries it (request bytes 12..215,
    // reply bytes 8..211): rate codes, not frames per second.
    std::array<std::uint8_t, 204> localRecInfo{};
    std::array<std::uint8_t, 24> clock{};  // the clock record
    std::uint16_t cfCount = 1;
    std::array<std::uint8_t, 292> cf1{};
    std::array<std::uint8_t, 292> cf2{};
    // The recordings on the card, in the order the camera lists them.
    // A file with `content` sends those bytes (size is then its length);
    // one without sends `size` synthetic bytes. The list record carries the
    // recording's first and last frame times (eight u16 fields each) and
    // its frame count.
    struct CardFile {
        std::array<std::uint8_t, 32> name{};
        std::uint32_t size = 0;
        std::vector<std::uint8_t> content;
        std::array<std::uint16_t, 8> start{};
        std::array<std::uint16_t, 8> end{};
        std::int32_t count = 0;
    };
    std::vector<CardFile> cardFiles;
    // Block downloads: pages of a block that are not sent with it (a resend
    // request gets them), and the reference image's header block as sent
    // (empty: the test pattern's JPEG header).
    std::vector<int> blockPagesLost;
    // A slow card: the pages of the next list or file transfer go out this
    // many milliseconds after its opening reply (then it is cleared).
    int cardFirstPagesDelayMs = 0;
    // Multicast picture stream: sending to the group after 131 with flag 1;
    // frames every multicastFrameMs; sent from the foreign address instead
    // of the camera's when multicastFromForeign is set.
    bool multicastSending = false;
    int multicastFrameMs = 100;
    bool multicastFromForeign = false;
    // Discovery: replies only short (6 bytes) or only under a wrong
    // sequence number, for tests of the searching side.
    bool discoveryShortReplies = false;
    bool discoveryWrongSequence = false;

    // Motion detection (the area bitmap is areaMask plus two zero bytes).
    std::array<std::uint16_t, 4> motionInfo{};  // detect, update s, detect s, mask
    std::array<std::uint8_t, 3> areaDetail{};
    std::array<std::uint16_t, 3> motionAction{};
    std::uint16_t baseUpdates = 0;

    // Alarms: registered ports, count, the initialisation block, the output,
    // and the receivers the camera lists (12 bytes each: address, port, zero).
    std::vector<std::uint16_t> alarmPorts;
    // Where alarms are pushed: the address each registration came from and
    // its port.
    struct AlarmTarget {
        std::uint32_t address = 0;  // host byte order
        std::uint16_t port = 0;
    };
    std::vector<AlarmTarget> alarmTargets;
    std::uint16_t alarmCount = 0;
    std::array<std::uint8_t, 36> alarmInit{};
    bool alarmOutput = false;
    struct AlarmReceiver {
        IPv4 address{};
        std::uint16_t port = 0;
    };
    std::vector<AlarmReceiver> alarmReceivers;
    // A list count that differs from the entries sent (-1: the true count).
    int alarmListCountOverride = -1;

    // Serial control ports 0..3: device type, speed / 100, five settings, mode.
    struct SerialPort {
        std::uint16_t deviceType = 0;
        std::uint16_t speed = 96;
        std::array<std::uint16_t, 5> settings{};
        std::uint16_t mode = 0;
    };
    std::array<SerialPort, 4> serialPorts{};
    // What a pass-through answers: these bytes (the sent bytes when empty).
    std::vector<std::uint8_t> passThroughAnswer;
    std::vector<std::uint8_t> lastPassThrough;
};

}  // namespace camsim

namespace camsim {

inline FrameSize captureSize(const CameraState& s)
{
    if (!s.nativeCaptureWidths)
        return s.frameSize;
    if (s.frameSize == FrameSize{160, 120})
        return {176, 112};
    if (s.frameSize == FrameSize{320, 240})
        return {352, 240};
    if (s.frameSize == FrameSize{640, 480})
        return {704, 480};
    return s.frameSize;
}

}  // namespace camsim

#pragma once
// CLumoCtrl: the camera control "Lumo" (ProgID LUMO.LumoCtrl.1).
//
// A host sets the camera's address, port, reply time-out and password
// through properties and calls the methods; the control talks to the camera
// through its camera object and reports back through events, fired on the GUI
// thread from its message target and from mouse input on its widget.
//
// Properties (DISPID, type, default):
//   1 Visible bool TRUE        2 Stretch bool FALSE     3 Timeout I4 500
//   4 UpsideDown bool FALSE    5 LocalFrameRate I4 0    6 CameraPort I4 4000
//   7 RemoteIPAddress String ""  8 Password String (write-only, never saved)
//   111 RtspPort I4 554        112 RtpRecvPort I4 6970
// Method -552 AboutBox.
//
// Each instance has a tag (the name of a private temporary file that lives as
// long as the control, else "KDM<ticks>") that names its camera object's
// locks, so two instances never share one.

#include "lumo/camera/alarm_socket.h"
#include "lumo/camera/camera_rtp_receiver.h"
#include "lumo/camera/discovery.h"
#include "lumo/picture/block_download.h"
#include "lumo/picture/multicast_stream.h"
#include "lumo/camera/camera_rtsp_client.h"
#include "lumo/picture/lumo_camera.h"
#include "lumo/control/status_codes.h"
#include "lumo/recordplay/record_play_methods.h"
#include "platform/automation/automation_object.h"
#include "platform/automation/property_bag.h"
#include "platform/window/message_target.h"
#include "platform/net/read_notifier.h"

#include <QImage>
#include <QMetaMethod>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace lumo {

// Messages of the control's message target.
inline constexpr unsigned kMsgAlarmSocket = platform::kWmUser + 400;      // 1424
inline constexpr unsigned kMsgRecordingStopped = platform::kWmUser + 401; // 1425
inline constexpr unsigned kMsgRecordingWarning = platform::kWmUser + 402; // 1426
inline constexpr unsigned kMsgNewFrame = platform::kWmUser + 500;         // 1524
inline constexpr unsigned kMsgCameraNotice = platform::kWmUser + 501;     // 1525
inline constexpr unsigned kMsgMulticastSocket = platform::kWmUser + 1234; // 2258
// The multicast renewal timer (a timer number, not a message).
inline constexpr unsigned kStreamTimerId = 1524;

// DISPIDs of the properties and of AboutBox.
enum LumoDispid : std::int32_t {
    kDispidVisible = 1,
    kDispidStretch = 2,
    kDispidTimeout = 3,
    kDispidUpsideDown = 4,
    kDispidLocalFrameRate = 5,
    kDispidCameraPort = 6,
    kDispidRemoteIPAddress = 7,
    kDispidPassword = 8,
    kDispidRtspPort = 111,
    kDispidRtpRecvPort = 112,
    kDispidAboutBox = -552,
};

// DISPIDs of the camera methods.
enum LumoMethodDispid : std::int32_t {
    kDispidStartDownloading = 9,
    kDispidStopDownloading = 10,
    kDispidSetCameraFrameRate = 13,
    kDispidGetCameraFrameRate = 14,
    kDispidGetVersion = 15,
    kDispidGetMotorPos = 17,
    kDispidMoveMotorPos = 18,
    kDispidSetFrameSize = 19,
    kDispidGetFrameSize = 20,
    kDispidGetZoomPositon = 21,
    kDispidSetZoomPosition = 22,
    kDispidGetFocusPosition = 23,
    kDispidSetFocusPosition = 24,
    kDispidGetIrisLevel = 25,
    kDispidSetIrisLevel = 26,
    kDispidGetCameraUpsideDown = 27,
    kDispidSetCameraUpsideDown = 28,
    kDispidSetMotorTableEntry = 29,
    kDispidMoveMotorTable = 30,
    kDispidSwitchRelayOn = 32,
    kDispidGetCompressionRate = 33,
    kDispidSetCompressionRate = 34,
    kDispidGetCameraInformation = 35,
    kDispidSetCameraInformation = 36,
    kDispidGetMotorTableEntry = 71,
    kDispidGetExMotorTableEntry = 72,
    kDispidSetCCDDefault = 82,
    kDispidGetMotorPosPulse = 83,
    kDispidMoveMotorPosPulse = 84,
    kDispidSetMotorTable = 101,
    kDispidSetExMotorTable = 102,
    kDispidGetMPEG4Parameter = 125,
    kDispidGetImageMode = 105,
    kDispidSetImageMode = 126,
    kDispidSetMPEG4Parameter = 124,
    kDispidSetTimeStamp = 49,
    kDispidGetTimeStamp = 50,
    kDispidSetTimeStampFont = 51,
    kDispidGetTimeStampFont = 52,
    kDispidDisplayMotionDetection = 53,
    kDispidSaveImage = 31,
    kDispidStartRec = 62,
    kDispidStopRec = 63,
    kDispidDeleteRec = 64,
    kDispidInitPlayRec = 65,
    kDispidMakeFirstPlayInfo = 66,
    kDispidMakeNextPlayInfo = 67,
    kDispidMakeJpegTmpfile = 68,
    kDispidQuitPlayRec = 69,
    kDispidShowJpegFile = 70,
    kDispidStartStreaming = 113,
    kDispidStopStreaming = 114,
    // Network and identity.
    kDispidGetMacAddress = 16,
    kDispidSetNewIPAddress = 73,
    kDispidGetSubnetMask = 74,
    kDispidSetSubnetMask = 75,
    kDispidGetDefaultGateway = 76,
    kDispidSetDefaultGateway = 77,
    kDispidGetCameraID = 78,
    kDispidSetCameraID = 79,
    kDispidGetIPAddress = 121,
    kDispidSetDHCP = 122,
    kDispidGetDHCP = 123,
    kDispidResetCamera = 107,
    // Passwords.
    kDispidGetPasswordEnable = 85,
    kDispidSetPasswordEnable = 86,
    kDispidCheckPassword = 87,
    // Alarms.
    kDispidAlarmOut = 89,
    kDispidAlarmSetCount = 90,
    kDispidAlarmGetCount = 91,
    kDispidAlarmSetInit = 92,
    kDispidAlarmGetInit = 93,
    kDispidAlarmGetList = 94,
    kDispidAlarmDeregisterIndirect = 95,
    // Camera-side recording and clock.
    kDispidStartLocalRec = 37,
    kDispidStopLocalRec = 38,
    kDispidDeleteLocalRecFile = 39,
    kDispidDeleteLocalRecFileAll = 40,
    kDispidGetLocalRecStatus = 41,
    kDispidGetLocalRecInformation = 42,
    kDispidSetLocalRecInformation = 43,
    kDispidSetCurrentDatetime = 44,
    kDispidGetCurrentDateTime = 45,
    kDispidGetCFInformaiton = 46,
    // Motion detection.
    kDispidSetMotionDetectInformation = 54,
    kDispidGetMotionDetectInformation = 55,
    kDispidSetAreaDetailInformation = 56,
    kDispidGetAreaDetailInformation = 57,
    kDispidUpdateMotionDetectBase = 58,
    kDispidSetSingleAreaInformation = 59,
    kDispidSetAreaInformation = 60,
    kDispidGetAreaInformation = 61,
    kDispidSetMotionDetectAction = 80,
    kDispidGetMotionDetectAction = 81,
    // Serial control ports.
    kDispidSetControlPortConfig = 96,
    kDispidGetControlPortConfig = 97,
    kDispidSetControlPortMode = 98,
    kDispidGetControlPortMode = 99,
    kDispidPassThroughCommand = 100,
    // Servers and multicast.
    kDispidSetFTPInit = 103,
    kDispidGetFTPInit = 104,
    kDispidSetFTPServerEnable = 115,
    kDispidGetFTPSeverEnable = 116,
    kDispidSetHTTPDefaultPage = 117,
    kDispidGetHTTPDefaultPage = 118,
    kDispidSetHTTPGeneralSetting = 119,
    kDispidGetHTTPGeneralSetting = 120,
    kDispidSetHTTPPort = 127,
    kDispidGetHTTPPort = 128,
    kDispidGetMulticastMode = 108,
    kDispidSetMulticastMode = 109,
    // Alarm registration, block downloads of camera-side files, discovery.
    kDispidAlarmRegister = 11,
    kDispidAlarmDeregister = 12,
    kDispidGetLocalFilelist = 47,
    kDispidGetLocalRecFile = 48,
    kDispidSaveReferenceImage = 106,
    kDispidSearchTALMYRE = 88,
    kDispidSearchMulticastIP = 110,
};

// DISPIDs of the events.
enum LumoEventDispid : std::int32_t {
    kEventConnectionLost = 1,
    kEventNewImage = 2,
    kEventAlarm = 3,
    kEventMpegMode = 4,
    kEventChangeFrameSize = 5,
    kEventChangeQuality = 6,
    kEventChangeUpsideDown = 7,
    kEventChangeMotorMoving = 8,
    kEventChangePanTilt = 9,
    kEventChangePanLimit = 10,
    kEventChangeTiltLimit = 11,
    kEventChangeZoomPosition = 12,
    kEventChangeInitialMoving = 13,
    kEventStopRec = 14,
    kEventEndDownloading = 15,
    kEventChangeMotionDetection = 16,
    kEventClick = -600,
    kEventDblClick = -601,
    kEventMouseDown = -605,
    kEventMouseMove = -606,
    kEventMouseUp = -607,
};

class CLumoCtrl : public platform::automation::AutomationObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t kPropertyVersion = 0x00010000;
    static constexpr std::int32_t kDefaultTimeout = 500;
    static constexpr std::int32_t kDefaultCameraPort = 4000;
    static constexpr std::int32_t kDefaultRtspPort = 554;
    static constexpr std::int32_t kDefaultRtpRecvPort = 6970;
    static constexpr int kLocalDisplayWidth = 320;
    static constexpr int kLocalDisplayHeight = 240;

    CLumoCtrl();
    ~CLumoCtrl() override;

    const platform::automation::DispatchTable& dispatchTable() const override;
    const platform::automation::EventTable& eventTable() const override;

    // Properties. Every setter marks the control modified.
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool value);  // also repaints
    std::int32_t GetTimeout() const { return timeout_; }
    void SetTimeout(std::int32_t value);  // also the camera object's reply time-out
    bool GetUpsideDown() const { return upsideDown_; }
    void SetUpsideDown(bool value);
    std::int32_t GetLocalFrameRate() const { return localFrameRate_; }
    void SetLocalFrameRate(std::int32_t value);
    std::int32_t GetCameraPort() const { return cameraPort_; }
    void SetCameraPort(std::int32_t value);
    std::string GetRemoteIPAddress() const { return remoteIPAddress_; }
    void SetRemoteIPAddress(std::string value);  // stored as given, unchecked
    // Write-only: goes into the camera object's password field; never kept
    // by the control and never saved.
    void SetPassword(const std::string& value);
    std::int32_t GetRtspPort() const { return rtspPort_; }
    void SetRtspPort(std::int32_t value);
    std::int32_t GetRtpRecvPort() const { return rtpRecvPort_; }
    void SetRtpRecvPort(std::int32_t value);

    // Shows the (empty) about dialog modally through the presenter, which
    // names it "AboutBox" to scripts.
    void AboutBox();

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // Persistence: version, then Visible, Stretch, Timeout, UpsideDown,
    // LocalFrameRate, RemoteIPAddress, CameraPort, RtspPort, RtpRecvPort.
    // Loading stops at a bad value (the rest keep their values); a loaded
    // Timeout stays in the control and does not reach the camera object.
    void DoPropExchange(platform::automation::PropertyExchange& exchange);
    // Defaults through DoPropExchange on an empty bag.
    void OnResetState();

    // Paints the control: the live picture (optionally stretched) with a red
    // "REC" while recording, the rest of `bounds` in the button-face colour.
    void OnDraw(QPainter& painter, const QRect& bounds);
    // The picture size OnDraw uses for a camera frame width.
    static QSize pictureSizeForFrameWidth(int frameWidth);

    // ---- Camera methods (each returns the 16-bit status of status_codes.h) ----
    // Identity.
    std::int16_t GetVersion(std::int16_t& TypeNumber, std::int16_t& ProgramVersion);
    std::int16_t SwitchRelayOn(std::int16_t RelayNumber);  // does nothing: 0

    // Picture settings.
    std::int16_t GetCameraFrameRate(std::int16_t& Rate);
    std::int16_t SetFrameSize(std::int16_t HSize, std::int16_t VSize);
    std::int16_t GetFrameSize(std::int16_t& HSize, std::int16_t& VSize);
    std::int16_t GetCameraUpsideDown(bool& UpsideDown);
    std::int16_t SetCameraUpsideDown(bool UpsideDown);
    std::int16_t GetCompressionRate(std::int16_t& CompressionRate);
    std::int16_t SetCompressionRate(std::int16_t CompressionRate);
    std::int16_t GetCameraInformation(std::int16_t Register, std::int16_t& Data);
    std::int16_t SetCameraInformation(std::int16_t Register, std::int16_t Data);
    std::int16_t SetCCDDefault();
    std::int16_t GetMPEG4Parameter(std::int16_t& FramerateMode, std::int16_t& Bitrate);
    // Frames per second: 1, 2, 3, 5, 6, 10, 15, 30; also 4, 7, 8 on type 11.
    std::int16_t SetCameraFrameRate(std::int16_t Rate);

    // The live picture. StartDownloading holds the camera channel for the
    // stream (it can return a negative internal code of the download);
    // StopDownloading ends the stream and closes the channel (always 0).
    std::int16_t StartDownloading();
    std::int16_t StopDownloading();
    std::int16_t SetMPEG4Parameter(std::int16_t FramerateMode, std::int16_t Bitrate);
    std::int16_t GetImageMode(std::int16_t& Mode);   // Mode 1 is MPEG-4
    std::int16_t SetImageMode(std::int16_t Mode);

    // Pan/tilt motor (camera types 0, 3 and 13). Positions in motor pulses
    // or in degrees (0.225 degrees per pulse on type 0, 0.306 on 3 and 13).
    std::int16_t GetMotorPosPulse(std::int16_t& Pan, std::int16_t& Tilt);
    std::int16_t GetMotorPos(std::int16_t& Pan, std::int16_t& Tilt);
    std::int16_t MoveMotorPosPulse(std::int16_t Pan, std::int16_t Tilt, std::int16_t Speed);
    std::int16_t MoveMotorPos(std::int16_t Pan, std::int16_t Tilt, std::int16_t Speed);
    std::int16_t MoveMotorTable(std::int16_t Index);
    // Preset tables as caller buffers of little-endian 16-bit words: the
    // motor table (type 0) is 18 words (36 bytes), the extended table
    // (types 3 and 13) ten records of ten words (200 bytes).
    std::int16_t GetMotorTableEntry(std::vector<std::uint8_t>& MotorTable);
    std::int16_t SetMotorTable(const std::vector<std::uint8_t>& MotorTable);
    std::int16_t GetExMotorTableEntry(std::vector<std::uint8_t>& MotorTable);
    std::int16_t SetExMotorTable(const std::vector<std::uint8_t>& MotorTable);
    // Stores the current position (and on types 3 and 13 the lens settings)
    // as preset `Index`.
    std::int16_t SetMotorTableEntry(std::int16_t Index);

    // Lens (camera types 3 and 13); levels in percent.
    std::int16_t GetZoomPositon(std::int16_t& ZoomPos);
    std::int16_t SetZoomPosition(std::int16_t ZoomPos, std::int16_t Speed);
    std::int16_t GetFocusPosition(std::int16_t& Mode, std::int16_t& Level);
    std::int16_t SetFocusPosition(std::int16_t Mode, std::int16_t ManualLevel);
    std::int16_t GetIrisLevel(std::int16_t& Mode, std::int16_t& AutoLevel, std::int16_t& ManualLevel);
    std::int16_t SetIrisLevel(std::int16_t Mode, std::int16_t AutoLevel, std::int16_t ManualLevel);

    // Picture overlays (no camera command): the process-wide time-stamp and
    // lattice settings and this control's time-stamp font. Each gives 5
    // without a camera object, else 0 (SetTimeStampFont also when the font
    // dialog is cancelled). GetTimeStampFont fills the first 60 bytes of
    // Logfont with the font record (a shorter buffer grows to 60 bytes).
    std::int16_t SetTimeStamp(bool Enable, std::int16_t TextRed, std::int16_t TextGreen, std::int16_t TextBlue,
                              std::int16_t BackRed, std::int16_t BackGreen, std::int16_t BackBlue,
                              std::int16_t Style, std::int16_t BackMode, std::int16_t x, std::int16_t y);
    std::int16_t GetTimeStamp(bool& Enable, std::int16_t& TextRed, std::int16_t& TextGreen, std::int16_t& TextBlue,
                              std::int16_t& BackRed, std::int16_t& BackGreen, std::int16_t& BackBlue,
                              std::int16_t& Style, std::int16_t& BackMode, std::int16_t& x, std::int16_t& y);
    std::int16_t SetTimeStampFont();
    std::int16_t GetTimeStampFont(std::vector<std::uint8_t>& Logfont);
    std::int16_t DisplayMotionDetection(std::int16_t Enable, std::int16_t LatticeR, std::int16_t LatticeG,
                                        std::int16_t LatticeB, std::int16_t SettingR, std::int16_t SettingG,
                                        std::int16_t SettingB, std::int16_t DetectionR, std::int16_t DetectionG,
                                        std::int16_t DetectionB);

    // Local recording into a folder (one recording at a time, named after the
    // local time "YYYYMMDDhhmmss.rec"): StartRec 0 started, 9 a recording
    // runs, 101 no such folder, 4 the engine refused (low disk space, file
    // not created). StopRec 0 stopped, 6 none runs. DeleteRec 0 deleted, 4
    // the file could not be removed (also while it is being recorded).
    // Every decoded frame is appended while a recording runs.
    std::int16_t StartRec(const std::string& FolderName);
    std::int16_t StopRec();
    std::int16_t DeleteRec(const std::string& Filename);

    // Playback: InitPlayRec opens a recorded file (or pattern) and gives its
    // frame count (9 a play file is open, 4 nothing readable);
    // MakeFirstPlayInfo / MakeNextPlayInfo add one frame to the play-info
    // list (100 no play file, 4 no further frame: the play file is closed);
    // MakeJpegTmpfile writes element Index (1-based) into a new temporary
    // file that the host deletes and gives its time "YYYYMMDDhhmmssmmm"
    // (100 bad index, 5 frame not read, 4 file not written); QuitPlayRec
    // closes the play file and empties the list (always 0).
    std::int16_t InitPlayRec(const std::string& Filename, std::int32_t& DataCount);
    std::int16_t MakeFirstPlayInfo();
    std::int16_t MakeNextPlayInfo();
    std::int16_t MakeJpegTmpfile(std::string& Filename, std::int32_t Index, std::string& DateTime);
    std::int16_t QuitPlayRec();
    // Writes the current frame's JPEG file (the bytes a recording stores):
    // 0 written, 5 no current frame, 4 the file could not be written.
    std::int16_t SaveImage(const std::string& Filename);
    // Shows a JPEG file (as MakeJpegTmpfile or SaveImage write them) in place
    // of the live picture, upside down when its comment says so, stamped with
    // the comment's time (else the time of the call) unless NoTimeStamp is
    // nonzero. An empty name returns to the live picture. 0 shown, 4 the
    // file could not be read or is empty, 5 it could not be decoded.
    std::int16_t ShowJpegFile(const std::string& Filename, std::int16_t NoTimeStamp);
    bool fileDisplayShown() const { return fileDisplayShown_; }

    // The MPEG-4 stream of a type-11 camera: RTSP session for "rtsp.mpg" and
    // the RTP receiver that takes its datagrams (this control keeps a raw
    // dump of them; it does not decode the stream). StartStreaming: 0
    // started, 5 no camera object (or the receive socket could not be
    // opened), 7 no address, 1 the channel did not open, 8 not a type-11
    // camera, 6 an RTSP request failed or was refused. StopStreaming: 0, or
    // 5, 7, 1, 8 as above.
    std::int16_t StartStreaming();

    // --- The camera's own configuration (lumo_methods_<family>.cpp) ---------
    // Each follows the channel rule below; status 0 success, 2 refused, 5
    // failed, 6 the camera's own failure, 100 a parameter the camera or the
    // command layer refused, 101..103 an argument out of range. Texts out are
    // written only on success. Records are passed in their wire layout.

    // Network and identity.
    std::int16_t GetMacAddress(std::string& MacAddress);
    std::int16_t SetNewIPAddress(const std::string& NewIPAddress);
    std::int16_t GetSubnetMask(std::string& SubnetMask);
    std::int16_t SetSubnetMask(const std::string& SubnetMask);
    std::int16_t GetDefaultGateway(std::string& DefaultGateway);
    std::int16_t SetDefaultGateway(const std::string& DefaultGateway);
    std::int16_t GetCameraID(std::string& CameraID);
    std::int16_t SetCameraID(const std::string& CameraID);
    std::int16_t GetIPAddress(std::string& IPAddress);
    std::int16_t SetDHCP(std::int16_t Enabled);
    std::int16_t GetDHCP(std::int16_t& Enabled, std::int16_t& Status, AddressBytes& IPAddress,
                         std::int32_t& LeaseObtained, std::int32_t& LeaseExpires);
    std::int16_t ResetCamera();

    // Passwords: Level 0 user, 1 administrator, 2 super-user (else 100).
    // SetPasswordEnable with Enable 1 authenticates with the password the
    // channel holds (the Password property), so a camera that already has
    // one accepts the change.
    std::int16_t GetPasswordEnable(std::int16_t Level, std::int16_t& Enable);
    std::int16_t SetPasswordEnable(std::int16_t Level, std::int16_t Enable, const std::string& Password);
    std::int16_t CheckPassword(std::int16_t Level, const std::string& Password);

    // Alarms. AlarmGetList fills as many entries as Size bytes and the list
    // buffer both hold; Count tells how many it wrote.
    std::int16_t AlarmOut(std::int16_t Flag);
    std::int16_t AlarmSetCount(std::int16_t Count);
    std::int16_t AlarmGetCount(std::int16_t& Count);
    std::int16_t AlarmSetInit(const AlarmInit& AlarmSetting);
    std::int16_t AlarmGetInit(AlarmInit& AlarmSetting);
    std::int16_t AlarmGetList(std::int16_t& Count, std::span<AlarmEntry> AlarmList, std::int16_t Size);
    std::int16_t AlarmDeregisterIndirect(const AddressBytes& IPAddress, std::int16_t Port);

    // Camera-side recording and the camera's clock. A file name longer
    // than the 32-byte field is refused with 101.
    std::int16_t StartLocalRec();
    std::int16_t StopLocalRec();
    std::int16_t DeleteLocalRecFile(const std::string& Filename);
    std::int16_t DeleteLocalRecFileAll();
    // Filename is always replaced (the name the camera reports, or empty).
    std::int16_t GetLocalRecStatus(std::int16_t& Status1, std::int16_t& Status2, std::string& Filename,
                                   RecordTime& DateTime);
    std::int16_t GetLocalRecInformation(LocalRecInfo& Information);
    std::int16_t SetLocalRecInformation(const LocalRecInfo& Information);
    std::int16_t SetCurrentDatetime(std::int16_t NTP, const ClockSetting& NTPSetting,
                                    const std::array<std::uint32_t, 4>& DateTime);
    std::int16_t GetCurrentDateTime(std::int16_t& NTP, ClockSetting& NTPSetting,
                                    std::array<std::uint32_t, 4>& DateTime);
    std::int16_t GetCFInformaiton(std::int16_t& Count, std::array<std::uint8_t, 292>& CF1,
                                  std::array<std::uint8_t, 292>& CF2);

    // Motion detection. SetSingleAreaInformation: Count 0..299 (else 101),
    // Enable 0 or 1 (else 102).
    std::int16_t SetMotionDetectInformation(std::int16_t MotionDetect, std::int16_t UpdateSec, std::int16_t DetectSec,
                                            std::int16_t Mask);
    std::int16_t GetMotionDetectInformation(std::int16_t& MotionDetect, std::int16_t& UpdateSec,
                                            std::int16_t& DetectSec, std::int16_t& Mask);
    std::int16_t SetAreaDetailInformation(std::int16_t y, std::int16_t Percent, std::int16_t DiffAverage);
    std::int16_t GetAreaDetailInformation(std::int16_t& y, std::int16_t& Percent, std::int16_t& DiffAverage);
    std::int16_t UpdateMotionDetectBase();
    std::int16_t SetSingleAreaInformation(std::int16_t Count, std::int16_t Enable);
    std::int16_t SetAreaInformation(const AreaBitmap& Area);
    std::int16_t GetAreaInformation(AreaBitmap& Area);
    std::int16_t SetMotionDetectAction(std::int16_t AlarmOut, std::int16_t Position, std::int16_t StartFTP);
    std::int16_t GetMotionDetectAction(std::int16_t& AlarmOut, std::int16_t& Position, std::int16_t& StartFTP);

    // Serial control ports. PassThroughCommand sends the first
    // SendCommandSize bytes of SendCommand (100 when that is negative or
    // more than the buffer holds) and fills AckCommand as far as it holds;
    // AckCommandSize tells how many bytes it wrote.
    std::int16_t SetControlPortConfig(std::int16_t PortNo, std::int16_t DeviceType, const PortRecord& PortSetting);
    std::int16_t GetControlPortConfig(std::int16_t PortNo, std::int16_t& DeviceType, PortRecord& PortSetting);
    std::int16_t SetControlPortMode(std::int16_t Command, std::int16_t PortNo1, std::int16_t PortNo2);
    std::int16_t GetControlPortMode(std::int16_t PortNo, std::int16_t& PortStatus);
    std::int16_t PassThroughCommand(std::int16_t PortNo, std::int16_t NoOfCommand,
                                    std::span<const std::uint8_t> SendCommand, std::int16_t SendCommandSize,
                                    std::span<std::uint8_t> AckCommand, std::int16_t& AckCommandSize,
                                    std::int32_t Timeout);

    // Servers and multicast. HTTP SubCommand 0..3 (else 101).
    std::int16_t SetFTPInit(std::int16_t Enable, std::int16_t ServerPort, const AddressBytes& IPAddress,
                            const FtpRecord& FTPSetting);
    std::int16_t GetFTPInit(std::int16_t& Enable, std::int16_t& ServerPort, AddressBytes& IPAddress,
                            FtpRecord& FTPSetting);
    std::int16_t SetFTPServerEnable(std::int16_t Status);
    std::int16_t GetFTPSeverEnable(std::int16_t& Status);
    std::int16_t SetHTTPDefaultPage(const std::string& Filename);
    std::int16_t GetHTTPDefaultPage(std::string& Filename);
    std::int16_t SetHTTPGeneralSetting(std::int16_t SubCommand, std::int16_t Value);
    std::int16_t GetHTTPGeneralSetting(std::int16_t SubCommand, std::int16_t& Value);
    std::int16_t SetHTTPPort(std::int16_t PortNo);
    std::int16_t GetHTTPPort(std::int16_t& PortNo);
    std::int16_t GetMulticastMode(std::int16_t& Mode, AddressBytes& MulticastIPAddress, std::int16_t& BurstCount,
                                  std::int16_t& BurstInterval, std::int16_t& MulitcastPort, std::int16_t& TTL);
    std::int16_t SetMulticastMode(std::int16_t Mode, const AddressBytes& MulticastIPAddress, std::int16_t BurstCount,
                                  std::int16_t BurstInterval, std::int16_t MulticastPort, std::int16_t TTL);
    std::int16_t StopStreaming();

    // Alarm registration (camera types 3, 11, 13 and 20, else 8): tells the
    // camera this control's alarm port (5 when the control has no alarm
    // socket); 0, 2 refused, 3 the camera's result 2, 6 its result 3, 5
    // otherwise. Alarms are taken only from a camera registered with and
    // still registered; each becomes the Alarm event with the camera's
    // address (as its datagram's sender, which the datagram must name).
    std::int16_t AlarmRegister();
    std::int16_t AlarmDeregister();
    // The port of the alarm socket (0 when it could not be opened).
    std::uint16_t alarmPort() const { return alarmSocket_.port(); }
    const AlarmSocket& alarmSocket() const { return alarmSocket_; }

    // Block downloads of the camera's card. GetLocalFilelist writes the list
    // into FilePass (replacing it): 0 written (also when the card holds no
    // file), 2 refused, 6 the camera does not send, 5 otherwise.
    // GetLocalRecFile fetches the recorded file Filename into the download
    // folder under its plain file name, never replacing a file there: 0, 2,
    // 6 as above, 5 otherwise (also when the local file cannot be created or
    // written). SaveReferenceImage writes the reference image to Filename
    // (replacing it): 0, 101 empty name, 2 refused, 6 the camera's failure,
    // 5 otherwise.
    std::int16_t GetLocalFilelist(std::int32_t& FileCount, const std::string& FilePass, std::int16_t BurstCount,
                                  std::int16_t BurstInterval);
    std::int16_t GetLocalRecFile(const std::string& Filename, std::int16_t BurstCount, std::int16_t BurstInterval,
                                 std::int32_t FileGetTimeOut);
    std::int16_t SaveReferenceImage(const std::string& Filename);
    // Where GetLocalRecFile puts its files: the folder the host names here,
    // else the current directory (the program folder, which the program
    // makes its current directory at start-up).
    void setDownloadFolder(std::filesystem::path folder) { downloadFolder_ = std::move(folder); }
    std::filesystem::path downloadFolder() const;

    // Discovery by broadcast (no camera channel needed): IPList is filled
    // with 4-byte camera addresses (SearchTALMYRE) or 12-byte multicast
    // entries (SearchMulticastIP), as many as BufferSize bytes and the list
    // both hold; Number tells how many. Timeout in units of 100 ms per pass.
    // 0, or 5 without a camera object. The destination is
    // 255.255.255.255:4000 unless the environment variable
    // LUMO_DISCOVERY_TARGET names another ("a.b.c.d:port"): the seam by
    // which tests keep discovery on loopback.
    std::int16_t SearchTALMYRE(std::span<std::uint8_t> IPList, std::int16_t BufferSize, std::int16_t& Number,
                               std::int16_t Timeout);
    std::int16_t SearchMulticastIP(std::span<std::uint8_t> IPList, std::int16_t BufferSize, std::int16_t& Number,
                                   std::int16_t Timeout);

    // The multicast picture stream (running between a StartDownloading
    // that found the camera's multicast mode on and the end of the stream).
    MulticastStream* multicastStream() const { return multicast_.get(); }
    // The renewal timer's handler (timer 1524, every 20 s while the
    // multicast stream runs); public so that a host or test can renew at
    // once instead of waiting for the timer.
    void OnStreamTimer(unsigned timerId);

    const std::string& rtspSessionText() const { return rtspSessionText_; }
    CameraRtpReceiver* rtpReceiver() const { return rtpReceiver_.get(); }
    CameraRtspClient* rtspClient() const { return rtspClient_.get(); }

    // The play-info list the playback methods fill (element 1 is front()).
    const std::vector<recordplay::PlayInfo>& playInfos() const { return recordPlay_->playInfos(); }
    // The recording and play file behind the methods above.
    recordplay::RecordPlayMethods& recordPlay() { return *recordPlay_; }

    // The rule every method that talks to the camera follows:
    //   no camera object -> 5; empty RemoteIPAddress -> 7; the channel opened
    //   now (closed again on every way out) or already open (left open);
    //   failing to open -> 1; otherwise the body's status.
    // `body` gets the camera object and returns the method's status.
    template <class F>
    std::int16_t withCameraChannel(F&& body);

    const std::string& instanceTag() const { return instanceTag_; }
    // The temporary file that names this instance; empty when none was made.
    const std::filesystem::path& tempFilePath() const { return tempFilePath_; }
    CLumoCamera* camera() const { return camera_.get(); }
    platform::MessageTarget& messageTarget() { return target_; }

    // The 24-bit picture of a shown picture file (320 x 240 black before one
    // is shown).
    const QImage& fileDisplayImage() const { return fileDisplay_; }

signals:
    // The events (see eventTable()); fired on the GUI thread only.
    void ConnectionLost();
    void NewImage();
    void Alarm(const QString& IPAddress, std::int16_t AlarmType);
    void MpegMode();
    void ChangeFrameSize(std::int16_t Width, std::int16_t Height);
    void ChangeQuality(std::int16_t Quality);
    void ChangeUpsideDown(std::int16_t UpsideDown);
    void ChangeMotorMoving(std::int16_t MotorMoving);
    void ChangePanTilt(std::int16_t Pan, std::int16_t Tilt);
    void ChangePanLimit(std::int16_t PanLimit);
    void ChangeTiltLimit(std::int16_t TiltLimit);
    void ChangeZoomPosition(std::int16_t ZoomPosition);
    void ChangeInitialMoving(std::int16_t InitialMoving);
    // Shares its name with the StopRec method: connect through
    // qOverload<std::int32_t, std::int32_t>(&CLumoCtrl::StopRec).
    void StopRec(std::int32_t ErrorCode, std::int32_t MoreInfo);
    void EndDownloading(std::int16_t ErrorCode);
    void ChangeMotionDetection(std::int16_t Enabled);
    // The stock events, from mouse input on the control's widget: Button 1
    // left, 2 right, 4 middle (MouseMove: every button held); Shift 1 shift,
    // 2 ctrl, 4 alt; x and y in pixels from the widget's top-left corner.
    // Click follows the MouseUp of a left press and release over the
    // control; DblClick comes with the second press of a double click, whose
    // release gives a MouseUp and no Click.
    void Click();
    void DblClick();
    void MouseDown(std::int16_t Button, std::int16_t Shift, std::int32_t x, std::int32_t y);
    void MouseMove(std::int16_t Button, std::int16_t Shift, std::int32_t x, std::int32_t y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, std::int32_t x, std::int32_t y);

private:
    // The widget raises the stock events.
    friend class LumoView;

    // Raises an event: emits the Qt signal and fires the automation event of
    // the same name in eventTable() with the same arguments. Every event of
    // the control goes through here, so a host that listens either way
    // hears it.
    template <class... Params, class... Args>
    void raiseEvent(void (CLumoCtrl::*signal)(Params...), Args... args);
    // Fires the automation event named like `signal`.
    void fireEventOf(const QMetaMethod& signal, std::vector<platform::automation::Variant> args);
    static platform::automation::Variant eventArgument(std::int16_t value) { return value; }
    static platform::automation::Variant eventArgument(std::int32_t value) { return value; }
    static platform::automation::Variant eventArgument(const QString& value) { return value.toStdString(); }

    // Adds the camera methods above to the dispatch table.
    static void addCameraMethods(platform::automation::DispatchTable& table);
    static void addConfigurationMethods(platform::automation::DispatchTable& table);
    // The lens methods' frame: channel, type check (3 and 13, else 8), then
    // body(camera, type).
    template <class F>
    std::int16_t withLensCamera(F&& body);

    void makeInstanceTag();
    void setUpLocalDisplay();
    void releaseLocalDisplay();
    void installMessageTable();
    void markModified();
    void repaint();

    // Message handlers. The ones other than the recording-stop handler are
    // hooks that the alarm socket, the live picture, the status notices and
    // the multicast stream fill in; each answers 0 (the multicast one 1).
    platform::LParam OnAlarmDatagram(platform::WParam w, platform::LParam l);
    platform::LParam OnRecordingStopped(platform::WParam w, platform::LParam l);
    platform::LParam OnNewFrame(platform::WParam w, platform::LParam l);
    platform::LParam OnCameraNotice(platform::WParam w, platform::LParam l);
    platform::LParam OnMulticastDatagram(platform::WParam w, platform::LParam l);
    // The alarm socket, opened when the control is made and closed when it
    // is destroyed (the control's window lives as long as the control).
    void OpenAlarmSocket();
    void CloseAlarmSocket();
    std::int16_t registerAlarms(bool registering);
    // Reads the datagrams waiting on the alarm socket and fires Alarm for
    // each alarm of a registered camera.
    void reportWaitingAlarms();
    // StartDownloading's multicast branch: 0, or the method's status.
    std::int16_t startMulticastStream();
    // Ends a running multicast stream: socket, notifier and timer.
    void endMulticastStream();
    // Appends the current picture to the open recording; a failed write
    // ends the recording (the engine has posted the stop notice).
    void RecordCurrentFrame();
    // Draws a shown picture file instead of the live picture; true when it
    // did (false while no picture file is shown).
    bool DrawPlaybackPicture(QPainter& painter, const QRect& bounds);

    bool visible_ = true;
    bool stretch_ = false;
    std::int32_t timeout_ = kDefaultTimeout;
    bool upsideDown_ = false;
    std::int32_t localFrameRate_ = 0;
    std::int32_t cameraPort_ = kDefaultCameraPort;
    std::int32_t rtspPort_ = kDefaultRtspPort;
    std::int32_t rtpRecvPort_ = kDefaultRtpRecvPort;
    std::string remoteIPAddress_;
    bool modified_ = false;

    std::string instanceTag_;
    std::filesystem::path tempFilePath_;
    std::unique_ptr<CLumoCamera> camera_;

    // Local recording and playback (JPEG recordings), made with the local
    // display and released with it.
    std::unique_ptr<recordplay::RecordPlayMethods> recordPlay_;
    QImage fileDisplay_;
    // OnDraw's work picture, kept from paint to paint (GUI thread).
    QImage drawPicture_;
    bool fileDisplayShown_ = false;
    int fileDisplayWidth_ = 0;
    int fileDisplayHeight_ = 0;
    bool fileDisplayNoTimeStamp_ = false;
    SystemTime fileDisplayTime_;

    std::unique_ptr<CameraRtspClient> rtspClient_;
    std::unique_ptr<CameraRtpReceiver> rtpReceiver_;
    std::string rtspSessionText_;  // from the last SETUP; given to PLAY and TEARDOWN

    AlarmSocket alarmSocket_;
    std::unique_ptr<platform::net::ReadNotifier> alarmNotifier_;
    std::filesystem::path downloadFolder_;
    std::unique_ptr<MulticastStream> multicast_;
    std::unique_ptr<platform::net::ReadNotifier> multicastNotifier_;

    platform::MessageTarget target_;
};

// A command's result as a method status: the listed results first, then
// `otherNonNegative` for any other result of 0 or more, `negative` below.
struct ResultStatus {
    int result;
    std::int16_t status;
};
inline std::int16_t mapCommandResult(int result, std::initializer_list<ResultStatus> map,
                                     std::int16_t otherNonNegative = kStatusFailed,
                                     std::int16_t negative = kStatusFailed)
{
    for (const ResultStatus& entry : map)
        if (entry.result == result)
            return entry.status;
    return result >= 0 ? otherNonNegative : negative;
}

template <class F>
std::int16_t CLumoCtrl::withCameraChannel(F&& body)
{
    if (!camera_)
        return kStatusFailed;
    if (remoteIPAddress_.empty())
        return kStatusNoAddress;
    const int opened = camera_->ConnectCamera(remoteIPAddress_, cameraPort_);
    if (opened != kOk && opened != kAlreadyConnected)
        return kStatusChannelFailed;

    // Closes a channel that this call opened, whichever way the body ends.
    struct CloseIfOpenedHere {
        CLumoCamera& camera;
        bool openedHere;
        ~CloseIfOpenedHere()
        {
            if (openedHere)
                camera.DisconnectCamera();
        }
    } closer{*camera_, opened == kOk};

    // A body that needs to know whether this call opened the channel takes
    // it as a second argument.
    if constexpr (std::is_invocable_v<F, CLumoCamera&, bool>)
        return static_cast<std::int16_t>(std::forward<F>(body)(*camera_, opened == kOk));
    else
        return static_cast<std::int16_t>(std::forward<F>(body)(*camera_));
}

template <class... Params, class... Args>
void CLumoCtrl::raiseEvent(void (CLumoCtrl::*signal)(Params...), Args... args)
{
    static_assert(sizeof...(Params) == sizeof...(Args), "an event takes all of its arguments");
    emit (this->*signal)(static_cast<std::remove_cvref_t<Params>>(args)...);
    fireEventOf(QMetaMethod::fromSignal(signal), {eventArgument(static_cast<std::remove_cvref_t<Params>>(args))...});
}

template <class F>
std::int16_t CLumoCtrl::withLensCamera(F&& body)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        const int type = camera.GetCameraType();
        if (type != 3 && type != 13)
            return kStatusNotSupported;
        return body(camera, type);
    });
}

}  // namespace lumo

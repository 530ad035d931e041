#pragma once
// The program's global state: one record for the whole run, shared by every
// window of the program on the GUI thread (no thread of the controls touches
// it). Each field keeps the documented name of its variable without the "g_"
// prefix: `session().Connected` is g_Connected.
//
// Flags are plain bools (the documented 16-bit True/False); "text of N" fields
// are QStrings that fixedText() pads or cuts to N characters; index variables
// use -1 for none. Fields start at their documented start values; start-up
// sets the reset values again (resetSessionFlags) and fills the paths.

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>

namespace app::core {

// Camera numbers 1 to 256 index the per-camera tables (entry 0 is unused by
// the camera lists but kept, as documented).
inline constexpr int kMaxCameraFiles = 256;
inline constexpr int kSnapshotSlots = 16;
inline constexpr int kPasswordLength = 8;
inline constexpr int kCameraIdLength = 9;

// `text` cut or padded with blanks to exactly `length` characters.
QString fixedText(const QString& text, int length);
// Eight blanks: the "no password known" entry.
QString blankPassword();

struct SessionState {
    // ---- Paths, screen and shared scratch ----
    std::filesystem::path AppPath;        // the program folder
    std::filesystem::path SettingsIni;    // the settings file Lumo.ini in it
    std::filesystem::path LocalizeFile;   // the UI-text file (localize/Lumo.ini)
    QString TitleSection = QStringLiteral("TITLE_BROWSER");
    QString CommandLine;                  // a camera connection file path, or empty
    QString DefaultRecFolder;             // the program folder as the system reports it
    QString DegreeUnit;                   // UI text [UNIT_A] 1
    std::int16_t TwipsPerPixelX = 15;
    std::int16_t TwipsPerPixelY = 15;
    std::int32_t CaptionHeight = 0;
    std::int32_t FrameWidth = 0;
    std::int16_t Result = 0;              // status of the last platform or control call
    std::int16_t WaitMessageNo = 0;       // key of the [WAIT_A] text of the wait notice

    // ---- Camera connection ----
    bool Connected = false;
    bool ConnectCancel = false;
    std::int16_t MpegMode = 0;            // 1: the live picture is the MPEG-4 stream
    std::int16_t CameraType = 0;
    std::int16_t FirmwareVersion = 0;     // in tenths
    std::int16_t CurrentCamera = 0;       // 1 to 256; 0 none
    std::int16_t CamListIndex = -1;
    QString CameraIP;
    QString CameraID = QString(kCameraIdLength, QLatin1Char(' '));
    QString CameraName;
    QString CameraIDSuffix;
    QString CameraFileName;
    QString CameraFilePath;
    QString ConnectedCameraFile;
    QString ReopenFile;
    QString ConnectionType;               // "0" LAN, "1" dial-up
    QString TimeoutLAN;                   // decimal text
    std::int16_t TimeoutWAN = 0;
    QString TimeoutLocal;                 // decimal text
    bool NewImageReceived = false;
    // Ticks of the camera windows' stream retry since the last end of the
    // picture stream.
    std::int32_t RetryCount = 0;
    std::int16_t TestMode = 0;            // settings [Mode] TestMode (types 11 and 13)
    std::int16_t RecStartMode = 0;
    QString RecFolder;
    std::int16_t FrameSizeIndex = 0;      // 0 160x120, 1 320x240, 2 640x480
    bool UpsideDown = false;

    // ---- Camera connection files and lists ----
    std::int16_t CameraFileCount = 0;
    std::array<QString, kMaxCameraFiles + 1> CameraFiles;
    std::array<QString, kMaxCameraFiles + 1> CameraTypes;  // two digits, "99" unknown
    bool CameraFileDeleted = false;
    bool CamComboGuard = false;
    bool CamComboKeyDown = false;
    std::int16_t StandbyIndex = -1;
    bool StandbyListOpen = false;
    bool StandbyAlarmed = false;
    QString ChosenFolder;
    bool FolderDlgCancelled = false;
    std::int32_t ExtCtrlCount = 0;
    std::int16_t RecCameraIndex = 0;
    std::int32_t BrowserCameraIndex = 0;

    // ---- Passwords (never logged, shown or written to a file) ----
    std::array<QString, kMaxCameraFiles + 1> CameraPasswords;  // eight blanks: none known
    // The accepted passwords by camera connection file (its absolute path):
    // where the connect takes the stored password from, so that a deleted
    // or re-ordered camera list never hands one camera's password to
    // another. The entry of CameraPasswords for the current camera number
    // is filled from here at connect for the readers that use the number.
    std::map<QString, QString> PasswordsByFile;
    QString PasswordLevel1 = blankPassword();
    QString PasswordLevel2 = blankPassword();
    bool AskLevel2 = false;
    bool PasswordEntered = false;
    bool PasswordCancelled = false;
    bool PasswordRetry = false;
    bool PasswordDlgOk = false;

    // ---- Position, zoom and lens ----
    std::int16_t PanPos = 0;
    std::int16_t TiltPos = 0;
    std::int16_t PanTiltStep = 0;         // degrees, 1 to 300
    std::int16_t ZoomStep = 0;
    std::int16_t ZoomPos = 0;             // 0 tele to 100 wide
    std::int16_t ZoomSpeed = 0;
    bool ZoomReported = false;
    std::int16_t ZoomButtonHeld = 0;      // 0 none, 1 tele, 2 wide
    bool ZoomDragging = false;
    std::int16_t ZoomBarUnit = 0;         // twips per zoom percent
    std::int16_t FocusMode = 0;
    std::int16_t FocusLevel = 0;
    std::int16_t IrisMode = 0;
    std::int16_t IrisLevel = 0;
    std::int16_t IrisAutoLevel = 0;
    std::int16_t SelectedPreset = 0;      // 1 to 10
    std::int16_t PresetHighNibble = 0;    // preset move values the CMOS picture dialogs set
    std::int16_t PresetLowNibble = 0;
    double PresetScale = 0.0;
    double PulseToDegree = 0.0;
    std::int32_t PanMin = 0;
    std::int32_t PanMax = 0;
    std::int32_t TiltMin = 0;
    std::int32_t TiltMax = 0;
    std::int32_t PanShowMin = 0;
    std::int32_t PanShowMax = 0;
    std::int32_t TiltShowMin = 0;
    std::int32_t TiltShowMax = 0;
    QString CurrentPosText;
    // The mailbox's position report: the last "MPOS " values in motor pulses
    // and the end-stop flags of "PLIM " and "TLIM ".
    std::int32_t PanPulses = 0;
    std::int32_t TiltPulses = 0;
    std::int32_t PanAtLimit = 0;
    std::int32_t TiltAtLimit = 0;
    bool FrameSizeBusy = false;           // the frame-size dialog waits for a reconnect
    std::int16_t MouseButton = 0;         // 1: left

    // ---- Picture overlays ----
    bool TsEnable = false;
    std::int16_t TsStyle = 0;             // 0 to 6
    std::int16_t TsTextRed = 255;
    std::int16_t TsTextGreen = 255;
    std::int16_t TsTextBlue = 255;
    std::int16_t TsBackRed = 0;
    std::int16_t TsBackGreen = 0;
    std::int16_t TsBackBlue = 0;
    std::int16_t TsBackMode = 0;
    std::int16_t TsTopPos = 0;
    std::int16_t TsLeftPos = 0;
    std::int16_t LatticeR = 128;
    std::int16_t LatticeG = 128;
    std::int16_t LatticeB = 128;
    std::int16_t SettingR = 255;
    std::int16_t SettingG = 255;
    std::int16_t SettingB = 0;
    std::int16_t DetectR = 255;
    std::int16_t DetectG = 0;
    std::int16_t DetectB = 0;
    bool MotionDisplayOn = false;
    std::int16_t MotionDetect = 0;
    std::int16_t MotionUpdateSec = 0;
    std::int16_t MotionDetectSec = 0;
    std::int16_t MotionMask = 0;

    // ---- Recording and playback ----
    bool Recording = false;
    bool RecRestartPending = false;       // a recording is to start again after a reconnect
    QString RecordingFile;                // the recording in progress, when one is known
    std::int16_t LocalRecState = 0;
    bool LocalRecMode = false;
    bool PlaybackBusy = false;
    std::int16_t RecStopMinute = 0;
    std::int16_t BurstCnt = 0;
    std::int16_t BurstInterval = 0;
    // Minutes the alarm-recording stop timer of the JPEG camera window has
    // counted since the alarm reaction armed it.
    std::int16_t AlarmRecMinutes = 0;

    // ---- Alarms ----
    std::int16_t Alarm1Msg = 0, Alarm2Msg = 0, MotionAlarmMsg = 0;
    std::int16_t Alarm1Rec = 0, Alarm2Rec = 0, MotionAlarmRec = 0;
    std::int16_t Alarm1RecType = 0, Alarm2RecType = 0, MotionAlarmRecType = 0;
    std::int16_t Alarm1Wave = 0, Alarm2Wave = 0, MotionAlarmWave = 0, DAlarmWave = 0;
    std::int16_t Alarm1Exe = 0, Alarm2Exe = 0, MotionAlarmExe = 0, DAlarmExe = 0;
    QString Alarm1MsgText, Alarm2MsgText, MotionAlarmMsgText;
    QString Alarm1WavePath, Alarm2WavePath, MotionAlarmWavePath, DAlarmWavePath;
    QString Alarm1ExePath, Alarm2ExePath, MotionAlarmExePath, DAlarmExePath;
    std::uint8_t AlarmRegist = 0;
    QString AlarmMessage;
    std::uint8_t LastAlarmType = 0;       // 1, 10, 100
    std::int32_t ExeModeAlarm1 = 0;
    std::int32_t ExeModeAlarm2 = 0;
    std::int32_t ExeModeRelayAlarm = 0;
    std::int32_t ExeModeMotionDetect = 0;

    // ---- Windows open and control panel ----
    bool SmallPanel = false;              // the compact control window is the active one
    bool PanelSwitched = false;
    std::int32_t BigPanelLeft = 0;        // twips
    std::int32_t BigPanelTop = 0;
    bool PosTblOpen = false;
    bool JpegPlayerOpen = false;
    bool MpegPlayerOpen = false;
    bool BrowserOpen = false;
    bool MainClosing = false;

    // ---- External controller ----
    std::int64_t ExtCtrlHostWnd = 0;
    std::int64_t ExtCtrlWnd = 0;
    bool ExtCtrlMsgBusy = false;
    std::int64_t ExtCtrlMsgWnd = 0;
    QString ExtCtrlName;
    QString ExtCtrlExe;
    std::int32_t ExtCtrlPort = 0;

    // ---- Snapshots (entries from 1, as documented; entry 0 unused) ----
    std::array<std::int16_t, kSnapshotSlots + 1> SnapSlotUsed{};
    std::array<QString, kSnapshotSlots + 1> SnapFileNames;
    std::array<std::int16_t, kSnapshotSlots + 2> SnapOrder{};

    SessionState();
};

// The one record of the running program.
SessionState& session();

// Start-up's reset list, in the documented order.
void resetSessionFlags(SessionState& s);
// Every entry 0 to 256 of the password table becomes eight blanks.
void blankCameraPasswords(SessionState& s);

}  // namespace app::core

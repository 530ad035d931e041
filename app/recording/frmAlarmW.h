#pragma once
// The alarm action settings of the connected camera: one page per alarm
// kind (motion, alarm input 1, alarm input 2, relay) with a message window
// and its text, alarm recording with or without its automatic stop, a WAV
// sound and a program. The camera is asked at load which kinds it has; the
// controls of the others stay disabled, their stored values shown. OK
// writes the 28 keys of section Alarm into the camera file the dialog was
// opened for and, while that camera is still the current one, the
// session's alarm variables; Cancel and the close box write nothing.
// Modeless; loaded afresh for every opening.

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace app::recording {

// The longest message text that typing makes.
inline constexpr int kMaxAlarmMessage = 100;

// Which pages the camera's answers make available: motion when motion
// detection is on, input 1 by the 16-bit field at offset 0 of the alarm
// set-up, input 2 by the one at 8, the relay by those at 24 and 8.
std::array<bool, 4> availableAlarmPages(const std::array<std::uint8_t, 36>& setup, std::int16_t motionDetect);

class frmAlarmW : public QWidget {
    Q_OBJECT

public:
    frmAlarmW();

    QTabBar* TabStrip1;
    std::array<QGroupBox*, 4> frAlarm{};
    std::array<QCheckBox*, 3> ckAlarmMsg{};
    std::array<QLineEdit*, 3> txtAlarmMsg{};
    std::array<QCheckBox*, 3> ckAlarmRec{};
    std::array<QRadioButton*, 3> opAlarm_RecNonStop{};
    std::array<QRadioButton*, 3> opAlarm_RecStop{};
    std::array<QCheckBox*, 4> ckAlarmWave{};
    std::array<QLineEdit*, 4> txtAlarmWave{};
    std::array<QPushButton*, 4> cmdRefWave{};
    std::array<QCheckBox*, 4> ckAlarmExe{};
    std::array<QLineEdit*, 4> txtAlarmExe{};
    std::array<QPushButton*, 4> cmdRefExe{};
    QPushButton* cmd_Ok;
    QPushButton* cmd_Cancel;

    void TabStrip1_Click(int tab);
    void cmdRef_Click(QLineEdit* path, bool wave);
    void cmd_Ok_Click();
    void cmd_Cancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void Form_Load();
    void setCaptions();
    std::array<bool, 4> askCamera();
    void showValues(const std::array<bool, 4>& available);
    void changed();

    QString m_CameraFile;       // the camera file OK writes, taken at load
    std::int16_t m_Camera = 0;  // the current camera at load
    bool m_Closing = false;
};

// Registers the dialog with the application core.
void registerAlarmSettingsForm();

}  // namespace app::recording

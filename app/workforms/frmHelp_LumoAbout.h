#pragma once
// The About box: the program's name and version numbers and a short logo
// animation (bitmaps 1301, then 1321 to 1337, one per 50 ms tick).

#include "app/core/form_timer.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

namespace app::workforms {

// The program's own version numbers.
struct ProgramVersion {
    int major;
    int minor;
    int revision;
};
ProgramVersion programVersion();

class frmHelp_LumoAbout : public QWidget {
    Q_OBJECT

public:
    frmHelp_LumoAbout();

    QLabel* Image1;
    QLabel* lblVersion;
    QPushButton* cmdOk;
    core::FormTimer tmrMovie;

    // The bitmap number on show.
    int shownPicture() const { return shown_; }
    void tmrMovie_Timer();

protected:
    // Closing unloads the box, so the next opening starts again.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void showPicture(int number);

    std::int16_t frame_ = 1301;
    int shown_ = 0;
};

// The version line: [HELP_LUMOABOUT_A] 1, two blanks, [HELP_LUMOABOUT_A] 2,
// two blanks, major.minor.revision.
QString aboutVersionLine(const ProgramVersion& version);

}  // namespace app::workforms

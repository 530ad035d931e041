/*
 * Builds two bare widgets that core code can find by form name and whose labels, lists and actions
 * it can reach by object name. Every control starts in a recognisable state, so a test can tell a
 * changed one from one left alone. The large window also takes the calls of the core's window
 * interface: picture requests are stored in order, the other calls do nothing.
 */
#pragma once
// Stand-ins for the two main control windows with the named controls that
// the application core's procedures reach, and a record of the pictures the
// large window was asked to load.

#include "app/core/form_timer.h"
#include "app/core/window_calls.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <utility>
#include <vector>

namespace apptest {

inline QLabel* namedLabel(QWidget* form, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), form);
    label->setObjectName(QLatin1String(name));
    return label;
}

inline QComboBox* namedList(QWidget* form, const char* name)
{
    // The middle item is selected, so a reset to -1 shows up, and so does a fall back to 0.
    auto* list = new QComboBox(form);
    list->setObjectName(QLatin1String(name));
    list->addItems({"first", "second", "third"});
    list->setCurrentIndex(1);
    return list;
}

// QWidget has to stay the first base, because Qt's moc requires the QObject side to come first.
class FakeControlBig : public QWidget, public app::core::MainControlWindowCalls {
    Q_OBJECT

public:
    FakeControlBig() : tmrRecLamp(this, QStringLiteral("tmrRecLamp"), true, 0)
    {
        setObjectName(QStringLiteral("frm_Main_ControlBig"));
        setWindowTitle(QStringLiteral("Big, connected"));
        for (const char* name : {"lblCamStatus", "lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
            namedLabel(this, name, "big text");
        imgRecLmp = namedLabel(this, "imgRecLmp", "");
        namedList(this, "cmbCam");
        // Actions are enabled when created, so a disabled one was switched off by the code under
        // test.
        for (const char* name : {"Mn_Pos", "Mn_Quality", "Mn_CaptSpeed", "Mn_Alarm", "Mn_AlarmReg", "Mn_TimeStamp"}) {
            auto* action = new QAction(QString::fromLatin1(name), this);
            action->setObjectName(QLatin1String(name));
            addAction(action);
        }
    }

    void LoadImage_ControlB(int code, int index) override { loaded.emplace_back(code, index); }
    void AddCameraFile() override {}
    void imgButton_RecStart_Click() override {}
    void imgButton_RecStop_Click() override {}

    std::vector<std::pair<int, int>> loaded;
    QLabel* imgRecLmp;
    app::core::FormTimer tmrRecLamp;
};

class FakeControlSmall : public QWidget {
    Q_OBJECT

public:
    // This window has no lblCamStatus and no menu actions, but adds cmbPosTbl; tests must not look
    // up the missing names here.
    FakeControlSmall()
    {
        setObjectName(QStringLiteral("frm_Main_ControlSmall"));
        setWindowTitle(QStringLiteral("Small, connected"));
        for (const char* name : {"lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
            namedLabel(this, name, "small text");
        namedList(this, "cmbPosTbl");
        namedList(this, "cmbCam");
    }
};

}  // namespace apptest

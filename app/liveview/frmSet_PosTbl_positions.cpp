// The position-table editor's memorise and position buttons, its pictures
// and the wiring of its controls.

#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"
#include "app/liveview/frmSet_PosTbl.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace app::liveview {

namespace {

using platform::automation::Variant;

constexpr int kLeft = 1;
// Outer window heights in twips. The larger one equals kFormHeight in the layout code, so the two
// have to be changed together.
constexpr int kSixRowsHeight = 6345;
constexpr int kPulseFormHeight = 7275;

// Returns null for an index outside the array instead of reading past it. LoadImage_Pos then does
// nothing, and the click procedures can use the result as a range test.
template <std::size_t N>
QLabel* elementOf(const std::array<QLabel*, N>& controls, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? controls[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

// The number picks both the control and the picture. For position and pad buttons it is the first
// of a series and the index is added: 1151 with index 3 shows picture 1154 on button 3. For the
// other controls the number is the picture itself. An unknown number or an index out of range
// changes nothing.
void frmSet_PosTbl::LoadImage_Pos(int number, int index)
{
    QLabel* target = nullptr;
    int picture = number;
    switch (number) {
    case 1001:
    case 1141:
    case 1151:
    case 1401:
    case 1091:
        target = elementOf(imgButton_Pos, index);
        picture = number + index;
        break;
    // The index selects the lamp but is not added to the picture, so every row's lamp uses the
    // same two pictures.
    case 1063:
    case 1064:
        target = elementOf(led, index);
        break;
    case 1171:
    case 1181:
        target = elementOf(imgButton_Cur, index);
        picture = number + index;
        break;
    // These and the zoom pictures belong to single controls, so the index is ignored and callers
    // pass 0.
    case 1026:
    case 1036:
        target = imgButton_AnglePre;
        break;
    case 1027:
    case 1037:
        target = imgButton_AngleNext;
        break;
    case 1161:
    case 1162:
    case 1081:
    case 1082:
        target = imgZoomIn;
        break;
    case 1163:
    case 1164:
    case 1079:
    case 1080:
        target = imgZoomOut;
        break;
    default:
        break;
    }
    if (target)
        setPicture(target, picture);
}

// Needs the controls from buildControls and must run only once: a second run would connect each
// signal again, and one click would then run its procedure twice.
void frmSet_PosTbl::wireControls()
{
    // The index is captured by value, because the handler runs long after the loop variable is
    // gone.
    for (std::size_t i = 0; i < cmdMem.size(); ++i)
        connect(cmdMem[i], &QPushButton::clicked, this, [this, i] { cmdMem_Click(static_cast<int>(i)); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // toggled also fires when code changes the box, not only on a click, and only if the state
    // really changes. The loading code therefore runs these procedures too, which is why m_Loading
    // exists.
    connect(chk_AutoFocus, &QCheckBox::toggled, this, [this] { chk_AutoFocus_Click(); });
    connect(chk_AutoIris, &QCheckBox::toggled, this, [this] { chk_AutoIris_Click(); });
    // An option's procedure runs when it becomes the selected one.
    const auto onSelected = [this](QRadioButton* option, void (frmSet_PosTbl::*procedure)()) {
        // A change to off is ignored, so switching a pair runs one procedure and sends one mode,
        // not two.
        connect(option, &QRadioButton::toggled, this, [this, procedure](bool on) {
            if (on)
                (this->*procedure)();
        });
    };
    onSelected(optAutoFocus, &frmSet_PosTbl::optAutoFocus_Click);
    onSelected(optManualFocus, &frmSet_PosTbl::optManualFocus_Click);
    onSelected(optAutoIris, &frmSet_PosTbl::optAutoIris_Click);
    onSelected(optManualIris, &frmSet_PosTbl::optManualIris_Click);
    // Like toggled, valueChanged also reports values set by code. The focus and iris procedures
    // test m_Loading to tell these from the operator's moves.
    connect(sldFocus, &QSlider::valueChanged, this, [this] { sldFocus_Change(); });
    connect(sldIris, &QSlider::valueChanged, this, [this] { sldIris_Change(); });
    connect(sldZoom, &QSlider::valueChanged, this, [this] { sldZoom_Change(); });
    connect(VScrollZoom, &QSlider::valueChanged, this, [this] { VScrollZoom_Change(); });
    connect(txtAngle, &QLineEdit::textChanged, this, [this] { txtAngle_Change(); });
    tmrZoom.setHandler([this] { tmrZoom_Timer(); });
    Timer1.setHandler([this] { Timer1_Timer(); });
    // A QLabel has no clicked signal, so mouse events for the picture buttons are caught by
    // eventFilter and sorted in steeringInput. A new picture control needs an entry both here and
    // there.
    for (QLabel* control : imgButton_Cur)
        control->installEventFilter(this);
    for (QLabel* control : imgButton_Pos)
        control->installEventFilter(this);
    for (QWidget* control : std::initializer_list<QWidget*>{imgButton_AngleNext, imgButton_AnglePre, lblAngle, txtAngle,
                                                            imgZoomIn, imgZoomOut, imgZoomBack, pictZoomBack})
        control->installEventFilter(this);
}

// Stores the entry, reads the whole table back and redraws by camera type. Types 0 and 2 show six
// rows; type 3 shows the pulse rows and the lens state; types 4 to 12 only copy the main window's
// position label; from 13 on, the scaled rows are shown if the read succeeded.
void frmSet_PosTbl::cmdMem_Click(int Index)
{
    core::SessionState& s = core::session();
    // The camera stores its current position (and lens settings) itself.
    m_Result = core::CallLumo1("SetMotorTableEntry", {Variant(std::int16_t(Index))});
    // For these two types the work ends here: no table is read back, m_Changed stays as it was and
    // cmdOk is not touched.
    if (s.CameraType == 1 || s.CameraType == 20)
        return;
    // Replaces the status of the store, so from here m_Result tells whether the table could be
    // read. Only types from 13 on test it below.
    m_Result = readTable();
    if (s.CameraType < 13) {
        copyMainPositionLabel();
        if (s.CameraType == 0 || s.CameraType == 2) {
            showSixRows();
            setWindowHeightTwips(kSixRowsHeight);
        } else if (s.CameraType == 3) {
            showPulseRows();
            setWindowHeightTwips(kPulseFormHeight);
            // Has to come before showLensL3, which displays the session values that this call
            // refreshes.
            readLensState();
            showLensL3(false);
        }
    } else {
        // A failed read disables the editor in each case; only the message differs. A lost
        // connection is tested first and gives 214, a cancelled password gives 312, and any other
        // failure shows no message. The procedure then returns without marking a change.
        if (m_Result != 0) {
            if (!s.Connected) {
                hideWaitNotice();
                DisableEditorControls();
                core::ShowMessage(214);
            } else if (s.PasswordCancelled) {
                DisableEditorControls();
                hideWaitNotice();
                core::ShowMessage(312);
            } else {
                DisableEditorControls();
                hideWaitNotice();
            }
            return;
        }
        sldIris->setMaximum(100);
        lblCamCurrentPos->setText(s.CurrentPosText);
        // Replaces the "1" given by buildControls with a text in the chosen language.
        cmdMem[0]->setText(core::GetLangText(QStringLiteral("SET_POSTBL_A"), QStringLiteral("2")));
        showScaledRows();
        copyMainPositionLabel();
        showLensL13(false);
        // Whatever state the steps above left, the editor ends as not loading, so the operator's
        // next change is sent.
        m_Loading = false;
    }
    // Reached after a memorise for types 0 and 2 to 12 whatever the read's status, and for later
    // types only after a successful read.
    m_Changed = true;
    cmdOk->setEnabled(true);
}

void frmSet_PosTbl::imgButton_Pos_MouseDown(int Index, int Button)
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return;
    // Kept in the session because the click procedure gets no button argument and reads it from
    // there.
    s.MouseButton = static_cast<std::int16_t>(Button);
    if (Button == kLeft) {
        LoadImage_Pos(1151, Index);
        if (QLabel* button = elementOf(imgButton_Pos, Index))
            button->repaint();
    }
}

// Only puts the normal picture back. The stored button is left alone, so imgButton_Pos_Click can
// still read it.
void frmSet_PosTbl::imgButton_Pos_MouseUp(int Index, int Button)
{
    if (core::session().Connected && Button == kLeft)
        LoadImage_Pos(1141, Index);
}

// Marks the chosen button, starts the move, and for camera types from 3 on shows the entry's lens
// settings without sending them. Needs a connection, the left button and a camera type other than
// 1.
void frmSet_PosTbl::imgButton_Pos_Click(int Index)
{
    core::SessionState& s = core::session();
    if (s.MouseButton != 1 || s.CameraType == 1 || !s.Connected)
        return;
    if (!elementOf(imgButton_Pos, Index))
        return;
    // The number of buttons to set back to normal: ten for types 3 and 13, six for types 0 and 2.
    // For other types it is 0, so no picture is reset.
    const int offered = s.CameraType == 3 || s.CameraType == 13 ? 10 : s.CameraType == 0 || s.CameraType == 2 ? 6 : 0;
    for (int i = 0; i < offered; ++i)
        LoadImage_Pos(1001, i);
    // Stored counting from 1, while MoveMotorTable below gets the index from 0: button 4 is stored
    // as 5 and sent as 4.
    s.SelectedPreset = static_cast<std::int16_t>(Index + 1);
    // Must follow the loop above, which gives this button the normal picture too. Index 4 shows
    // picture 1405.
    LoadImage_Pos(1401, Index);
    if (auto* main = core::forms::loaded<frm_Main_ControlBig>(QLatin1String(core::kBigPanel))) {
        main->tmrLamp.setInterval(0);
        main->tmrLamp.setInterval(1000);
    }
    // Fire and forget, as the main window's position buttons.
    m_Result = core::CallLumo1("MoveMotorTable", {Variant(std::int16_t(Index))});
    if (s.CameraType >= 3) {
        // The entry's lens settings are shown, not sent: read into a table of
        // this click's own; an unread table shows nothing new.
        std::vector<Variant> args{Variant(postbl::Bytes(postbl::ExMotorTable::kBytes, 0))};
        m_Result = core::CallLumo1("GetExMotorTableEntry", args);
        // The bytes are looked at only after a status of 0 and a check that the result still holds
        // bytes. Failing either, the table is empty and the lens controls keep what they show.
        const auto table = m_Result == 0 && args[0].type() == platform::automation::VarType::Bytes
            ? postbl::exMotorTableFrom(args[0].asBytes())
            : std::nullopt;
        if (table) {
            // From here to the end of the procedure the sliders and options are filled without
            // sending; otherwise each setValue and setChecked would send a lens command.
            m_Loading = true;
            // The index has already passed the elementOf test above, so it is within the range of
            // the position buttons.
            const postbl::ExMotorTableEntry& entry = table->entries[static_cast<std::size_t>(Index)];
            s.ZoomSpeed = entry.zoomSpeed;
            // The zoom position is a percentage everywhere else: the entry's
            // camera units are converted, so the next zoom command stays in
            // range.
            s.ZoomPos = static_cast<std::int16_t>(postbl::zoomPercent(s.CameraType, entry.zoom));
            s.FocusMode = entry.focusMode;
            sldFocus->setValue(postbl::levelPercent(entry.focusLevel));
            const bool manualFocus = entry.focusMode != 0;
            // In manual mode this only clears the automatic option, and the call two lines down
            // selects the manual one. In automatic mode it selects the automatic option at once,
            // and the later call changes nothing.
            setModeOption(optAutoFocus, !manualFocus);
            chk_AutoFocus->setChecked(!manualFocus);
            setModeOption(optManualFocus, manualFocus);
            // The option procedures normally do this, but they return early while m_Loading is
            // set, so it is done by hand.
            sldFocus->setEnabled(manualFocus);
            sldFocus->setVisible(manualFocus);
            s.IrisMode = entry.irisMode;
            if (entry.irisMode != 0) {
                sldIris->setValue(postbl::levelPercent(entry.irisLevel));
                setModeOption(optManualIris, true);
                chk_AutoIris->setChecked(false);
                sldIris->setVisible(true);
            } else {
                setModeOption(optAutoIris, true);
                chk_AutoIris->setChecked(true);
                sldIris->setVisible(false);
                // The hidden slider goes back to 0. m_Loading is still set, so sldIris_Change does
                // not take this as a switch to manual iris.
                sldIris->setValue(0);
            }
        }
    }
    for (QRadioButton* option : {optAutoFocus, optManualFocus, optAutoIris, optManualIris})
        option->setEnabled(true);
    // Cleared for every way through the procedure past the first tests, whether or not a table was
    // read, so later changes by the operator are sent again.
    m_Loading = false;
}

}  // namespace app::liveview

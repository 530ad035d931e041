/*
 * Sets the camera's frame size and its upside-down orientation from two groups of radio buttons,
 * sending each choice as it is made. Form_Load reads both settings, keeps them for Cancel and
 * ticks the matching options while loading_ holds the click handlers back. An enabled cmdOk marks
 * that something was chosen, and cmdCancel_Click uses it to decide whether to write the kept
 * values back. The session also records the chosen size index and orientation, and FrameSizeBusy
 * from the first size choice until Form_Unload.
 */
#include "app/settings/frmSet_FrameSize_MpegCam.h"

#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/settings/disable_with_notice.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace app::settings {

namespace {

using platform::automation::Variant;

// The position in this table is also the option's index and the session's FrameSizeIndex, so the
// order has to match the captions given to optCaptSize. Widths have to stay distinct, as
// optionOfWidth searches by width alone.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 3> kSizes{{{160, 120}, {320, 240}, {640, 480}}};
constexpr int kLargestSize = 2;
constexpr int kUpsideDownOption = 1;

std::int16_t record(std::int16_t status)
{
    core::session().Result = status;
    return status;
}

// The index has to be 0 to 2, as it is not checked. FrameSizeIndex is set before the call and
// keeps the new index even if the camera reports a failure.
void sendSize(int index)
{
    const auto [width, height] = kSizes[static_cast<std::size_t>(index)];
    core::session().FrameSizeIndex = static_cast<std::int16_t>(index);
    record(core::CallLumo1("SetFrameSize", {Variant(width), Variant(height)}));
}

void sendUpsideDown(bool upsideDown)
{
    core::session().UpsideDown = upsideDown;
    record(core::CallLumo1("SetCameraUpsideDown", {Variant(upsideDown)}));
}

}  // namespace

// The height plays no part: 320 gives 1, while a width outside the table, such as 352, gives no
// option.
std::optional<int> frmSet_FrameSize_MpegCam::optionOfWidth(int width)
{
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        if (kSizes[i].first == width)
            return static_cast<int>(i);
    return std::nullopt;
}

frmSet_FrameSize_MpegCam::frmSet_FrameSize_MpegCam()
    : SettingsDialog(QStringLiteral("frmSet_FrameSize_MpegCam"), false)
{
    resize(core::twipsToPixels(QSize(4320, 2235)));
    fraCaptSize = new QGroupBox(this);
    fraCaptSize->setObjectName(QStringLiteral("fraCaptSize"));
    fraCaptSize->setGeometry(core::twipsToPixels(QRect(120, 60, 2040, 1560)));
    fraReverse = new QGroupBox(this);
    fraReverse->setObjectName(QStringLiteral("fraReverse"));
    fraReverse->setGeometry(core::twipsToPixels(QRect(2280, 60, 1920, 1560)));
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(fraCaptSize);
        option->setObjectName(QStringLiteral("optCaptSize(%1)").arg(i));
        option->setGeometry(core::twipsToPixels(QRect(240, 360 + 360 * i, 1680, 300)));
        // A radio button emits toggled when it goes off as well as on. Acting on the "on" alone
        // gives one camera call per change instead of two.
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optCaptSize_Click(i);
        });
        optCaptSize[static_cast<std::size_t>(i)] = option;
    }
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(fraReverse);
        option->setObjectName(QStringLiteral("optReverse(%1)").arg(i));
        option->setGeometry(core::twipsToPixels(QRect(240, 360 + 360 * i, 1560, 300)));
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optReverse_Click(i);
        });
        optReverse[static_cast<std::size_t>(i)] = option;
    }
    cmdOk->setGeometry(core::twipsToPixels(QRect(1560, 1740, 1200, 375)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(2880, 1740, 1200, 375)));
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    Form_Load();
}

void frmSet_FrameSize_MpegCam::Form_Load()
{
    // Ticking an option below emits toggled, and the handlers are already connected. With the flag
    // up, showing the camera's settings does not send them back to it.
    loading_ = true;
    forgetEarlierPasswordPrompt();
    showWaitNotice();
    setCameraCaption();
    setCaptions("SET_FRAMESIZE_A", {{fraCaptSize, 3},
                                    {optCaptSize[0], 4},
                                    {optCaptSize[1], 5},
                                    {optCaptSize[2], 6},
                                    {fraReverse, 7},
                                    {optReverse[0], 8},
                                    {optReverse[1], 9}});
    setButtonCaptions();
    centreOnScreen();

    switch (checkPassword()) {
    case PasswordCheck::Accepted: break;
    case PasswordCheck::Refused:
        refuseAtOpening();
        return;
    case PasswordCheck::OtherError:
        // The options stay enabled but do nothing: the loading flag stays up.
        hideWaitNotice();
        core::ShowMessage(kMessageSettingsUnavailable);
        return;
    }

    core::SessionState& s = core::session();
    std::vector<Variant> size{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    // If the read fails or the width is not in the table, keptSize_ stays empty: no size is ticked
    // and Cancel sends none.
    if (record(core::CallLumo1("GetFrameSize", size)) == 0)
        keptSize_ = optionOfWidth(size[0].asI2());
    if (keptSize_)
        optCaptSize[static_cast<std::size_t>(*keptSize_)]->setChecked(true);

    std::vector<Variant> orientation{Variant(false)};
    if (record(core::CallLumo1("GetCameraUpsideDown", orientation)) == 0) {
        s.UpsideDown = orientation[0].asBool();
        keptUpsideDown_ = s.UpsideDown;
    } else {
        // keptUpsideDown_ stays empty, so Cancel has no orientation to send. The option ticked
        // next then shows what the session already held.
        disableControls();
    }
    optReverse[s.UpsideDown ? 1 : 0]->setChecked(true);

    hideWaitNotice();
    loading_ = false;
    // Starts the dialog with no choice recorded, so Cancel sends nothing until a handler enables
    // cmdOk.
    cmdOk->setEnabled(false);
    if (s.MpegMode == 1) {
        optReverse[kUpsideDownOption]->setEnabled(false);
        optCaptSize[kLargestSize]->setEnabled(false);
    }
}

void frmSet_FrameSize_MpegCam::optCaptSize_Click(int Index)
{
    if (loading_)
        return;
    // Raised before the size is sent and left up after the call. A change of orientation does not
    // touch it.
    core::session().FrameSizeBusy = true;
    sendSize(Index);
    cmdOk->setEnabled(true);
}

void frmSet_FrameSize_MpegCam::optReverse_Click(int Index)
{
    if (loading_)
        return;
    sendUpsideDown(Index == kUpsideDownOption);
    cmdOk->setEnabled(true);
}

void frmSet_FrameSize_MpegCam::cmdOk_Click()
{
    unloadDialog();
}

void frmSet_FrameSize_MpegCam::cmdCancel_Click()
{
    // One choice in either group brings both settings back. If the dialog opened at 320 x 240 and
    // only the orientation was changed, Cancel sends 320 x 240 again and then the old orientation.
    if (cmdOk->isEnabled()) {
        if (keptSize_)
            sendSize(*keptSize_);
        if (keptUpsideDown_)
            sendUpsideDown(*keptUpsideDown_);
    }
    unloadDialog();
}

void frmSet_FrameSize_MpegCam::closeBox()
{
    cmdCancel_Click();
}

void frmSet_FrameSize_MpegCam::Form_Unload()
{
    core::session().FrameSizeBusy = false;
}

void frmSet_FrameSize_MpegCam::disableControls()
{
    // Disabling cmdOk also stops Cancel from writing anything back. The options are disabled one
    // by one besides their frames, so enabling a frame again would not by itself enable them.
    disableWithNotice({cmdOk, fraCaptSize, fraReverse, optCaptSize[0], optCaptSize[1], optCaptSize[2],
                       optReverse[0], optReverse[1]});
}

}  // namespace app::settings

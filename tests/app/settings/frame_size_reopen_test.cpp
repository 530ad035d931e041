// The mailbox's reopen while the frame-size dialog is open: a size the
// dialog sent makes the camera come back; once it has, the dialog and its
// size options are usable again, all but the largest size. Without a size in
// waiting the reopen leaves the dialog as it is.

#include "settings_fixture.h"

#include "app/settings/frmSet_FrameSize_MpegCam.h"
#include "app/workforms/frmHide_MsgBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace apptest {
namespace {

using app::core::session;
using app::settings::frmSet_FrameSize_MpegCam;

class MailboxReopen : public SettingsTest {};

TEST_F(MailboxReopen, EnablesTheSizeOptionsButTheLargestWhileASizeIsInWaiting)
{
    struct Case {
        const char* what;
        bool sizeSent;
        std::array<bool, 3> sizeEnabled;
        bool dialogEnabled;
    };
    const Case cases[] = {
        {"a size sent: the dialog waits for the camera", true, {true, true, false}, true},
        {"nothing sent: left as it is", false, {false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(11);
        writeCameraFile(1, "Gate");
        showMainWindow();
        choose(0);
        ASSERT_TRUE(session().Connected) << "the camera connects";
        auto* dialog = app::core::forms::get<frmSet_FrameSize_MpegCam>(QStringLiteral("frmSet_FrameSize_MpegCam"));
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        ASSERT_TRUE(dialog->optCaptSize[1]->isChecked()) << "the camera's 320 x 240";
        if (c.sizeSent) {
            dialog->optCaptSize[0]->click();
            ASSERT_TRUE(session().FrameSizeBusy);
        }
        // The picture is being changed: the dialog waits, unusable.
        dialog->setEnabled(false);
        for (QRadioButton* option : dialog->optCaptSize)
            option->setEnabled(false);
        const int versionReads = requests(camsim::code::kGetVersion);

        auto* mailbox = app::core::forms::get<app::workforms::frmHide_MsgBox>("frmHide_MsgBox");
        ASSERT_NE(mailbox, nullptr);
        mailbox->txtRecvEvent->setText("RECV_REOPEN");
        EXPECT_TRUE(session().Connected);
        EXPECT_GT(requests(camsim::code::kGetVersion), versionReads) << "the camera was connected again";
        ASSERT_EQ(app::core::forms::loaded(QStringLiteral("frmSet_FrameSize_MpegCam")), dialog) << "still open";
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(dialog->optCaptSize[i]->isEnabled(), c.sizeEnabled[i]) << i;
        EXPECT_EQ(dialog->isEnabled(), c.dialogEnabled);
        EXPECT_EQ(session().FrameSizeBusy, c.sizeSent);
        EXPECT_TRUE(messages().empty());
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest

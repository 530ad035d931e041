// The camera file information dialog: what a file shows, when OK becomes
// usable, what OK writes (read back with configparser) and what Cancel and
// the close box leave alone.

#include "app/core/camera_index.h"
#include "app/camerafiles/frmFile_Info.h"
#include "app/core/twips.h"
#include "camera_file_dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace apptest {
namespace {

using app::core::frmFile_Info;
using app::core::session;
namespace forms = app::core::forms;

// Works without the main window: each test writes its files, which also brings the index up to
// date, and then loads the dialog directly.
class FileInfo : public CameraFileDialogs {
protected:
    // Camera file lumo<number>.dat with `cameraKeys` in its [CAMERA]
    // section and `rest` behind it; the index lists every file written.
    fs::path cameraFile(int number, const std::string& name, const std::string& cameraKeys, const std::string& rest = {})
    {
        const fs::path file = home / ("lumo" + std::to_string(number) + ".dat");
        kdtest::writeFile(file, uiText("comment", "1").toStdString() + "\r\n[CAMERA]\r\nNAME=" + name
                                    + "\r\nIPAD=127.0.0." + std::to_string(number) + "\r\nCAMERAID=id-" + name + "\r\n"
                                    + cameraKeys + "[step]\r\npantil=10\r\n" + rest);
        // The dialog's file list follows the index, so the index is rebuilt after each file,
        // before a dialog is loaded.
        app::core::camera_index::rebuild(home, home / "inf.$$$", uiText("comment", "1"));
        return file;
    }

    // The dialog is loaded but not shown; a test that looks at real visibility has to show it
    // first.
    frmFile_Info* open()
    {
        auto* dialog = forms::get<frmFile_Info>("frmFile_Info");
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
};

TEST_F(FileInfo, EachFileShowsItsValuesAndOkSavesTheChoices)
{
    // Registered before the first dialog loads, so that the controller list holds the "none" entry
    // at 0 and Pilot at 1.
    registerController("Pilot");
    const QString none = uiText("FILE_CAMINFO_A", "19");
    // `recShown` is the index of the option button that is on when the file loads, and
    // `controllerShown` the position in the controller list. The two saved values are the texts
    // expected in the file after OK.
    struct Case {
        const char* what;
        std::string keys;
        int recShown;
        int controllerShown;
        std::function<void(frmFile_Info&)> change;
        const char* recSaved;
        std::string controllerSaved;
    };
    // REC 2 turns option 1 on just as REC 1 does, while an empty, unreadable or absent REC turns
    // option 0 on. A controller that is no longer registered is shown as "none", and OK then
    // writes that over the old name.
    const Case cases[] = {
        {"REC 0", "FOLDER=/rec/a\r\nREC=0\r\n", 0, 0, [](frmFile_Info& d) { d.optRec[1]->click(); }, "1", none.toStdString()},
        {"REC 1", "FOLDER=/rec/a\r\nREC=1\r\nExternalControl=Pilot\r\n", 1, 1,
         [](frmFile_Info& d) { d.optRec[0]->click(); }, "0", "Pilot"},
        {"REC 2", "FOLDER=/rec/a\r\nREC=2\r\n", 1, 0, [](frmFile_Info& d) { d.optRec[1]->click(); }, "1", none.toStdString()},
        {"REC empty", "FOLDER=/rec/a\r\nREC=\r\n", 0, 0,
         [](frmFile_Info& d) {
             d.cmbExApparatus->setCurrentIndex(1);
             emit d.cmbExApparatus->activated(1);
         },
         "0", "Pilot"},
        {"REC x, a controller no longer registered", "FOLDER=/rec/a\r\nREC=x\r\nExternalControl=Gone\r\n", 0, 0,
         [](frmFile_Info& d) { d.optRec[0]->click(); }, "0", none.toStdString()},
        {"no keys at all", "", 0, 0, [](frmFile_Info& d) { d.optRec[0]->click(); }, "0", none.toStdString()},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        const fs::path file = cameraFile(number, "Cam" + std::to_string(number), c.keys);
        // CurrentCamera counts from 1, so the list position expected below is one less.
        session().CurrentCamera = static_cast<std::int16_t>(number);
        frmFile_Info* dialog = open();
        ASSERT_NE(dialog, nullptr);
        // The files of earlier passes stay, so the list grows by one each time: three entries in
        // the third pass.
        EXPECT_EQ(dialog->cmbFileName->count(), number);
        EXPECT_EQ(dialog->cmbFileName->currentIndex(), number - 1) << "the current camera's file";
        EXPECT_EQ(dialog->lblIP->text(), QStringLiteral("127.0.0.%1").arg(number));
        EXPECT_EQ(dialog->lblCameraID->text(), QStringLiteral("id-Cam%1").arg(number));
        EXPECT_EQ(dialog->txtRecDir->text(), c.keys.empty() ? QString() : QStringLiteral("/rec/a"));
        EXPECT_TRUE(dialog->optRec[static_cast<std::size_t>(c.recShown)]->isChecked());
        EXPECT_FALSE(dialog->optRec[static_cast<std::size_t>(1 - c.recShown)]->isChecked());
        EXPECT_EQ(dialog->cmbExApparatus->currentIndex(), c.controllerShown);
        EXPECT_FALSE(dialog->cmdOk->isEnabled());
        // Some cases click the option that is already on. That counts as a user's change too and
        // has to enable OK, so that a file without keys can be given the defaults shown.
        c.change(*dialog);
        EXPECT_TRUE(dialog->cmdOk->isEnabled());
        dialog->cmdOk->click();
        EXPECT_EQ(forms::loaded("frmFile_Info"), nullptr);

        const std::optional<IniSections> read = readWithConfigparser(file);
        ASSERT_TRUE(read);
        // For the file without keys the folder must be written as an empty value. A key left out
        // would read as nullopt, which does not equal "".
        EXPECT_EQ(configValue(*read, "CAMERA", "FOLDER"), c.keys.empty() ? "" : "/rec/a");
        EXPECT_EQ(configValue(*read, "CAMERA", "REC"), c.recSaved);
        EXPECT_EQ(configValue(*read, "CAMERA", "ExternalControl"), c.controllerSaved);
        // These files had no [connection] section, so OK has to add it along with the key.
        EXPECT_EQ(configValue(*read, "connection", "dialup"), "0");
        EXPECT_EQ(configValue(*read, "CAMERA", "NAME"), "Cam" + std::to_string(number)) << "the rest stays";
        EXPECT_EQ(configValue(*read, "step", "pantil"), "10");
        kdtest::pumpEvents(0ms);
    }
}

TEST_F(FileInfo, ADialUpFileBecomesALanFileWithItsDialUpKeysKept)
{
    const fs::path file = cameraFile(1, "Far", "FOLDER=/rec\r\nREC=1\r\n",
                                     "[connection]\r\nDIALUP=1\r\n[dialup]\r\nCONNECT=Office\r\nAUTOCONNECT=1\r\n");
    frmFile_Info* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cmbFileName->currentIndex(), 0) << "no camera current: the first file";
    dialog->optRec[1]->click();
    dialog->cmdOk->click();
    const std::optional<IniSections> read = readWithConfigparser(file);
    ASSERT_TRUE(read);
    // Compares the whole section. The reader keeps upper and lower case apart, so a second key
    // "dialup" next to the old "DIALUP" would show up as an extra pair and fail here.
    EXPECT_EQ(read->at("connection"), (IniPairs{{"DIALUP", "0"}}));
    EXPECT_EQ(read->at("dialup"), (IniPairs{{"CONNECT", "Office"}, {"AUTOCONNECT", "1"}}));
}

TEST_F(FileInfo, TheCameraInformationFrameShowsEveryCaptionApart)
{
    cameraFile(1, "Gate", "REC=0\r\n");
    frmFile_Info* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // isVisible() is true only for a widget whose window is shown, so loading the dialog is not
    // enough for this test.
    dialog->show();
    // Each row pairs a label, as a pointer to member, with the key of its text in the
    // FILE_CAMINFO_A section.
    const struct {
        QLabel* frmFile_Info::*caption;
        int key;
    } captions[] = {
        {&frmFile_Info::LabKdM3Name, 3},        {&frmFile_Info::lblLabel_IP, 2},
        {&frmFile_Info::lblLabel_CamID, 10},    {&frmFile_Info::lblLabel_CamType, 4},
        {&frmFile_Info::lblLabel_CamVer, 5},    {&frmFile_Info::lblLabel_PictMode, 7},
        {&frmFile_Info::lblLabel_CaptSpeed, 8}, {&frmFile_Info::lblLabel_Angle, 9},
    };
    // Starts with the two value labels and takes in each caption once it has been checked. Each
    // caption is thus compared with both values and with the captions before it, so no pair of
    // captions is missed.
    std::vector<QRect> taken = {dialog->lblIP->geometry(), dialog->lblCameraID->geometry()};
    for (const auto& c : captions) {
        QLabel* caption = dialog->*c.caption;
        ASSERT_NE(caption, nullptr) << c.key;
        SCOPED_TRACE(caption->objectName().toStdString());
        EXPECT_EQ(caption->text(), uiText("FILE_CAMINFO_A", std::to_string(c.key).c_str()));
        // geometry() is relative to the parent, so the overlap checks below mean something only
        // while the captions share this frame.
        EXPECT_EQ(caption->parentWidget(), dialog->fraCamInfo);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_TRUE(dialog->fraCamInfo->rect().contains(caption->geometry()));
        for (const QRect& other : taken)
            EXPECT_FALSE(other.intersects(caption->geometry()));
        taken.push_back(caption->geometry());
    }
    for (QWidget* below : {static_cast<QWidget*>(dialog->fraDir), static_cast<QWidget*>(dialog->fraRec)})
        EXPECT_FALSE(dialog->fraCamInfo->geometry().intersects(below->geometry())) << below->objectName().toStdString();
    dialog->cmdCancel->click();
}

TEST_F(FileInfo, TheLayoutFollowsTheRegisteredControllers)
{
    cameraFile(1, "Gate", "REC=0\r\n");
    // The pass without controllers has to come first, because registerController only adds to the
    // store and nothing takes the entry out again.
    for (const bool controllers : {false, true}) {
        SCOPED_TRACE(controllers);
        if (controllers)
            registerController("Pilot");
        frmFile_Info* dialog = open();
        ASSERT_NE(dialog, nullptr);
        // The form's height less its title bar and borders: the frame that
        // holds the page fills its inside.
        EXPECT_EQ(dialog->height(), app::core::twipsToPixelsY((controllers ? 5490 : 4635) - 375));
        EXPECT_EQ(dialog->fraNew_Confirm->height(), dialog->height());
        // The dialog has not been shown, so isVisible() would be false either way; isVisibleTo
        // tells whether the frame would appear along with it.
        EXPECT_EQ(dialog->fraExApparatus->isVisibleTo(dialog), controllers);
        EXPECT_EQ(dialog->cmbExApparatus->isEnabled(), controllers);
        EXPECT_EQ(dialog->cmbExApparatus->count(), controllers ? 2 : 1);
        EXPECT_EQ(session().ExtCtrlCount, controllers ? 1 : 0);
        // The button moves by 4560 - 3705 = 855 twips, the same as the difference in form height,
        // 5490 - 4635. It therefore keeps its distance from the lower edge.
        EXPECT_EQ(dialog->cmdOk->y(), app::core::twipsToPixelsY(controllers ? 4560 : 3705));
        dialog->cmdCancel->click();
        kdtest::pumpEvents(0ms);
    }
}

TEST_F(FileInfo, TheConnectedCamerasFileCannotBeChangedHoweverItsPathIsSpelled)
{
    cameraFile(1, "Free", "FOLDER=/free\r\nREC=0\r\n");
    const fs::path connected = cameraFile(2, "Live", "REC=0\r\n");
    const std::string before = kdtest::readFile(connected);
    registerController("Pilot");
    // The program runs in its folder; a camera file named on the command
    // line is connected by the path as given there.
    fs::current_path(home);
    const std::string spellings[] = {connected.string(), "lumo2.dat", "./lumo2.dat",
                                     (home / "." / "lumo2.dat").string()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        session().ConnectedCameraFile = QString::fromStdString(spelling);
        session().CurrentCamera = 2;
        // Stands for the folder the live camera records to. It differs from the /free of the other
        // file, so that loading that file would be noticed if it overwrote the session's value.
        session().RecFolder = QStringLiteral("/live");
        frmFile_Info* dialog = open();
        ASSERT_NE(dialog, nullptr);
        for (QWidget* control : {static_cast<QWidget*>(dialog->cmdConfer), static_cast<QWidget*>(dialog->optRec[0]),
                                 static_cast<QWidget*>(dialog->optRec[1]), static_cast<QWidget*>(dialog->cmbExApparatus),
                                 static_cast<QWidget*>(dialog->cmdOk)})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(dialog->txtRecDir->isReadOnly());
        // OK is refused for that file even when reached some other way.
        dialog->optRec[1]->setChecked(true);
        // Disabled controls are only the first barrier. With OK enabled by force, its handler has
        // to compare the files itself, and the file must stay the same byte for byte.
        dialog->cmdOk->setEnabled(true);
        dialog->cmdOk->click();
        EXPECT_EQ(kdtest::readFile(connected), before);

        dialog = open();
        ASSERT_NE(dialog, nullptr);
        dialog->cmbFileName->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test sends it to make the dialog load the other file.
        emit dialog->cmbFileName->activated(0);
        EXPECT_TRUE(dialog->optRec[1]->isEnabled()) << "another file can be changed";
        EXPECT_EQ(dialog->lblIP->text(), "127.0.0.1");
        EXPECT_EQ(session().RecFolder, "/live") << "the connected camera still records where it did";
        dialog->cmdCancel->click();
    }
}

TEST_F(FileInfo, OnlyTheUsersChangesEnableOkAndCancelWritesNothing)
{
    const fs::path file = cameraFile(1, "Gate", "FOLDER=/rec\r\nREC=0\r\n");
    const std::string before = kdtest::readFile(file);
    struct Case {
        const char* what;
        std::optional<QString> chosen;  // the chooser's answer
        std::function<void(frmFile_Info&)> act;
        bool enables;
        const char* folderShown;
    };
    // Typing changes the text shown but leaves OK off. The folder button enables OK even when the
    // chooser is cancelled and the folder is still /rec.
    const Case cases[] = {
        {"typing in the folder box", std::nullopt,
         [](frmFile_Info& d) { QTest::keyClicks(d.txtRecDir, "/x"); }, false, "/rec/x"},
        {"the folder button, cancelled", std::nullopt, [](frmFile_Info& d) { d.cmdConfer->click(); }, true, "/rec"},
        {"the folder button, chosen", QStringLiteral("/elsewhere"), [](frmFile_Info& d) { d.cmdConfer->click(); }, true,
         "/elsewhere"},
        {"the recording option", std::nullopt, [](frmFile_Info& d) { d.optRec[1]->click(); }, true, "/rec"},
    };
    for (const Case& c : cases) {
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (closeBox ? ", close box" : ", Cancel"));
            chosenFolder = c.chosen;
            frmFile_Info* dialog = open();
            ASSERT_NE(dialog, nullptr);
            c.act(*dialog);
            EXPECT_EQ(dialog->cmdOk->isEnabled(), c.enables);
            EXPECT_EQ(dialog->txtRecDir->text(), QLatin1String(c.folderShown));
            if (closeBox)
                dialog->close();
            else
                dialog->cmdCancel->click();
            EXPECT_EQ(forms::loaded("frmFile_Info"), nullptr);
            EXPECT_EQ(kdtest::readFile(file), before);
            kdtest::pumpEvents(0ms);
        }
    }
    // Two of the cases press the folder button and each runs once for Cancel and once for the
    // close box: 2 * 2 = 4.
    EXPECT_EQ(choosersShown, 4);
    // The session keeps the folder from the chooser even though both dialogs that used it were
    // left without saving.
    EXPECT_EQ(session().ChosenFolder, "/elsewhere");
}

}  // namespace
}  // namespace apptest

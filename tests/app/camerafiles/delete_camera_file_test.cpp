// Deleting a camera file through its two pages, with the main control
// window's camera list: the index renumbered, the file removed, the chosen
// camera kept without a connect, and the failures of the removal.

#include "app/core/camera_index.h"
#include "app/camerafiles/frmFile_Delete.h"
#include "app/core/start_up.h"
#include "camera_file_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace apptest {
namespace {

using app::core::frmFile_Delete_Confirm;
using app::core::frmFile_Delete_Input;
using app::core::session;
namespace forms = app::core::forms;

// Gives one string for each key from 1 to `keys`, in key order. An absent key gives "<missing>",
// so a test that expects "" asks for a key that is still in the file with nothing behind its
// equals sign.
std::vector<std::string> indexValues(const fs::path& indexFile, int keys)
{
    std::vector<std::string> values;
    for (int key = 1; key <= keys; ++key)
        values.push_back(iniValue(indexFile, "filename", std::to_string(key).c_str()).value_or("<missing>"));
    return values;
}

TEST(RemoveIndexEntry, LaterKeysMoveDownAndTheOldLastKeyIsEmptied)
{
    kdtest::TempDir dir;
    const fs::path index = dir / "inf.$$$";
    // `position` counts from 0 as the camera list does, while the index keys count from 1:
    // position 1 is key 2.
    struct Case {
        int position;
        std::vector<std::string> after;
    };
    // With position 0 the entry of A goes, B moves from key 2 to 1 and C from key 3 to 2. Key 3
    // stays in the file, emptied, so the section has three keys in every case.
    const Case cases[] = {
        {0, {"B,lumo2.dat,99,", "C,lumo3.dat,99,", ""}},
        {1, {"A,lumo1.dat,99,", "C,lumo3.dat,99,", ""}},
        {2, {"A,lumo1.dat,99,", "B,lumo2.dat,99,", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        kdtest::writeFile(index, "[filename]\r\n1=A,lumo1.dat,99,\r\n2=B,lumo2.dat,99,\r\n3=C,lumo3.dat,99,\r\n");
        // The 3 is the number of entries before the removal, which is also the last key in use.
        app::core::removeIndexEntry(index, 3, c.position);
        EXPECT_EQ(indexValues(index, 3), c.after);
        // The program's own reader has to pass over the emptied key: three keys in the file, two
        // entries read.
        EXPECT_EQ(app::core::camera_index::read(index).size(), 2u);
    }
}

class DeleteCameraFile : public CameraFileDialogs {
protected:
    fs::path indexFile() const { return home / app::core::kCameraIndexFileName; }

    // `idLine` is either a whole line with its line end or empty. An empty one leaves the ID key
    // out altogether, which is how camera B comes to have no ID.
    void cameraFile(int number, const std::string& name, const std::string& idLine)
    {
        kdtest::writeFile(home / ("lumo" + std::to_string(number) + ".dat"),
                          uiText("comment", "1").toStdString() + "\r\n[CAMERA]\r\nNAME=" + name
                              + "\r\nIPAD=127.0.0.1\r\n" + idLine + "FOLDER=" + home.string() + "\r\n");
    }

    // Cameras A, B, C in lumo1..3.dat (B without an ID), listed by the main
    // window with `chosen` chosen (no connect).
    void threeCameras(int chosen)
    {
        // The files have to be on disk before the main window is shown, because nothing here
        // writes an index or fills the list by hand. The choice comes last, since it needs the
        // filled list.
        cameraFile(1, "A", "ID=cam-a\r\n");
        cameraFile(2, "B", "");
        cameraFile(3, "C", "ID=cam-c\r\n");
        showMainWindow();
        choose(chosen);
    }

    // Blocking the signals keeps the list's change handlers from running, so the session has to be
    // set by hand to match. CamListIndex counts from 0 and CurrentCamera from 1: position 2 gives
    // 2 and 3, and position -1 (no camera) gives -1 and 0.
    void choose(int position)
    {
        const QSignalBlocker quiet(main->cmbCam);
        main->cmbCam->setCurrentIndex(position);
        session().CamListIndex = static_cast<std::int16_t>(position);
        session().CurrentCamera = static_cast<std::int16_t>(position + 1);
    }

    // Opens the choice page, chooses `position` and presses OK: the confirm
    // page, or nullptr when the choice page stays.
    frmFile_Delete_Confirm* pick(int position)
    {
        auto* page = forms::get<frmFile_Delete_Input>("frmFile_Delete_Input");
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        app::core::showPage(page);
        page->cmbDelete->setCurrentIndex(position);
        page->cmdOk->click();
        // click() runs the OK handler before it returns, so by now the confirm page is either
        // loaded or was refused. forms::loaded only looks a page up and does not make one, so
        // nullptr does mean a refusal.
        return forms::loaded<frmFile_Delete_Confirm>("frmFile_Delete_Confirm");
    }

    // A page that is gone is looked up as nullptr. Checking visibility would not be enough,
    // because the choice page is merely hidden while its confirm page is up.
    void expectPagesClosed()
    {
        EXPECT_EQ(forms::loaded("frmFile_Delete_Input"), nullptr);
        EXPECT_EQ(forms::loaded("frmFile_Delete_Confirm"), nullptr);
    }
};

TEST_F(DeleteCameraFile, TheChosenCameraStaysChosenWithoutAConnect)
{
    struct Case {
        int chosen;
        int deleted;
        QStringList listed;
        int chosenAfter;
        const char* id;  // shown on the confirm page
    };
    // In the first case C is chosen at position 2; with A gone it sits at position 1 and must
    // still be the choice. In the second the deleted camera lies behind the chosen one, so
    // position 0 does not move.
    const Case cases[] = {
        {2, 0, {"B", "C"}, 1, "cam-a"},
        {0, 2, {"A", "B"}, 0, "cam-c"},
        {1, 1, {"A", "C"}, -1, ""},  // the chosen camera itself; B has no ID
        {-1, 0, {"B", "C"}, -1, "cam-a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.join(",").toStdString());
        for (int n = 1; n <= 3; ++n)
            fs::remove(home / ("lumo" + std::to_string(n) + ".dat"));
        prompts.clear();
        threeCameras(c.chosen);
        // Taken before the deletion, since the position may change and only the name shows that
        // the choice is still the same camera. It is compared only when a choice is left.
        const QString chosenName = main->cmbCam->currentText();
        frmFile_Delete_Confirm* confirm = pick(c.deleted);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(dialogsShown("frmFile_Delete_Confirm"), 1);
        // List position 0 belongs to lumo1.dat, hence the 1 added.
        const fs::path file = home / ("lumo" + std::to_string(c.deleted + 1) + ".dat");
        EXPECT_EQ(confirm->DeleteFileName(), path(file));
        EXPECT_EQ(confirm->lblIPAddress->text(), "127.0.0.1");
        EXPECT_EQ(confirm->lblFileName->text(), QString(QChar(u'A' + c.deleted)));
        EXPECT_EQ(confirm->lblCameraID->text(), QLatin1String(c.id));
        confirm->cmdOk->click();

        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(fs::exists(file));
        expectPagesClosed();
        EXPECT_EQ(session().CameraFileCount, 2);
        QStringList listed;
        for (int i = 0; i < main->cmbCam->count(); ++i)
            listed << main->cmbCam->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(main->cmbCam->currentIndex(), c.chosenAfter);
        if (c.chosenAfter >= 0) {
            EXPECT_EQ(main->cmbCam->currentText(), chosenName) << "the same camera";
        }
        EXPECT_EQ(session().CamListIndex, c.chosenAfter);
        // With no choice left the position is -1 and CurrentCamera becomes 0, its value for no
        // camera.
        EXPECT_EQ(session().CurrentCamera, c.chosenAfter + 1);
        EXPECT_FALSE(session().CameraFileDeleted);
        EXPECT_FALSE(session().Connected);
        // The camera window would be loaded by a connect, so its absence shows that refilling the
        // list and restoring the choice did not start one.
        EXPECT_EQ(forms::loaded("frmCamW_P8"), nullptr) << "nothing connects";
        EXPECT_TRUE(main->Mn_FileInfo->isEnabled());
        // The next pass writes three files again and needs a main window that lists them, not this
        // one with its two remaining entries.
        forms::unload("frm_Main_ControlBig");
        kdtest::pumpEvents(0ms);
    }
}

TEST_F(DeleteCameraFile, TheLastCameraTurnsTheInformationItemOff)
{
    writeCameraFile(1, "Only");
    showMainWindow();
    ASSERT_TRUE(main->Mn_FileInfo->isEnabled());
    frmFile_Delete_Confirm* confirm = pick(0);
    ASSERT_NE(confirm, nullptr);
    confirm->cmdOk->click();
    EXPECT_EQ(session().CameraFileCount, 0);
    EXPECT_EQ(main->cmbCam->count(), 0);
    // The menu item depends on there being at least one camera file, so it has to be switched off
    // by the deletion itself and not at the next start.
    EXPECT_FALSE(main->Mn_FileInfo->isEnabled());
    EXPECT_TRUE(app::core::camera_index::read(indexFile()).empty());
    expectPagesClosed();
}

TEST_F(DeleteCameraFile, AnEmptyIndexLeavesNothingToChoose)
{
    showMainWindow();
    auto* page = forms::get<frmFile_Delete_Input>("frmFile_Delete_Input");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cmbDelete->count(), 0);
    EXPECT_EQ(page->cmbDelete->currentIndex(), -1);
    // With no entries the position is -1. OK must then do nothing: no confirm page, no message,
    // and no file name made from position -1.
    page->cmdOk->click();
    EXPECT_EQ(forms::loaded("frmFile_Delete_Confirm"), nullptr);
    EXPECT_TRUE(prompts.empty());
    page->close();
    EXPECT_EQ(forms::loaded("frmFile_Delete_Input"), nullptr) << "the close box is Cancel";
}

TEST_F(DeleteCameraFile, TheConnectedCamerasFileStaysHoweverItsPathIsSpelled)
{
    // No camera is chosen in the list, so ConnectedCameraFile alone marks the file as in use.
    threeCameras(-1);
    // The program runs in its folder; a camera file named on the command
    // line is connected by the path as given there.
    fs::current_path(home);
    // The folder has to exist, since "sub/../lumo2.dat" leads to the file only through a real
    // `sub`.
    fs::create_directory(home / "sub");
    // These all name one file. A plain comparison of strings would match at most the spelling the
    // program builds itself, and the others would let the connected camera's file be deleted.
    const std::string spellings[] = {(home / "lumo2.dat").string(), "lumo2.dat", "./lumo2.dat", "sub/../lumo2.dat",
                                     (home / "sub" / ".." / "lumo2.dat").string()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        session().ConnectedCameraFile = QString::fromStdString(spelling);
        EXPECT_EQ(pick(1), nullptr);
        EXPECT_EQ(messages(), std::vector<int>{209});
        prompts.clear();
        EXPECT_TRUE(forms::loaded("frmFile_Delete_Input")->isVisible()) << "the page stays";
        forms::unload(QStringLiteral("frmFile_Delete_Input"));
        EXPECT_TRUE(fs::exists(home / "lumo2.dat"));
        // The refusal has to come before any change to the index, not just before the file is
        // removed.
        EXPECT_EQ(indexValues(indexFile(), 3),
                  (std::vector<std::string>{"A,lumo1.dat,99,", "B,lumo2.dat,99,", "C,lumo3.dat,99,"}));
    }
}

TEST_F(DeleteCameraFile, TypedLettersDoNotChooseAndCancelGoesBack)
{
    threeCameras(-1);
    auto* page = forms::get<frmFile_Delete_Input>("frmFile_Delete_Input");
    ASSERT_NE(page, nullptr);
    app::core::showPage(page);
    ASSERT_EQ(page->cmbDelete->currentIndex(), 0);
    // Both letters begin the name of a listed camera, and a combo box normally jumps to the entry
    // that matches a typed letter. Here that would quietly change which file is about to be
    // deleted.
    QTest::keyClicks(page->cmbDelete, "cb");
    EXPECT_EQ(page->cmbDelete->currentIndex(), 0);

    frmFile_Delete_Confirm* confirm = pick(2);
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(page->isVisible()) << "hidden behind its confirm page";
    confirm->close();
    EXPECT_EQ(forms::loaded("frmFile_Delete_Confirm"), nullptr);
    EXPECT_TRUE(page->isVisible()) << "back on the choice page";
    EXPECT_TRUE(fs::exists(home / "lumo3.dat"));
    page->cmdCancel->click();
    expectPagesClosed();
    EXPECT_EQ(main->cmbCam->count(), 3);
}

TEST_F(DeleteCameraFile, AFileThatIsGoneOrCannotGoIsReported)
{
    // `spoil` runs after the confirm page has taken its file name and before its OK, so the
    // removal meets a file that has changed since it was shown.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        int message;
        QStringList listed;
    };
    const Case cases[] = {
        {"removed between the pages", [](const fs::path& file) { fs::remove(file); }, 242, {"A", "C"}},
        {"replaced by a folder with a file",
         [](const fs::path& file) {
             // A plain remove cannot delete a folder that holds something, and the file "keep"
             // makes it such a folder.
             fs::remove(file);
             fs::create_directories(file);
             kdtest::writeFile(file / "keep", "x");
         },
         243,
         {"A", "C"}},  // the index follows the folder, which holds no file B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is needed because a pass may leave lumo2.dat behind as a folder with a file
        // in it.
        for (int n = 1; n <= 3; ++n)
            fs::remove_all(home / ("lumo" + std::to_string(n) + ".dat"));
        prompts.clear();
        threeCameras(2);
        const fs::path file = home / "lumo2.dat";
        frmFile_Delete_Confirm* confirm = pick(1);
        ASSERT_NE(confirm, nullptr);
        c.spoil(file);
        confirm->cmdOk->click();
        EXPECT_EQ(messages(), std::vector<int>{c.message});
        expectPagesClosed();
        QStringList listed;
        // Read through the program's reader, since only the names that are left matter here and
        // not which keys they ended up under.
        for (const auto& entry : app::core::camera_index::read(indexFile()))
            listed << entry.name;
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(main->cmbCam->count(), c.listed.size());
        EXPECT_EQ(session().CameraFileCount, c.listed.size());
        EXPECT_EQ(main->cmbCam->currentText(), "C") << "the chosen camera stays chosen";
        if (c.message == 243) {
            EXPECT_TRUE(fs::exists(file / "keep")) << "a folder is never removed";
        }
        forms::unload("frm_Main_ControlBig");
        kdtest::pumpEvents(0ms);
    }
}


TEST_F(DeleteCameraFile, ACallerWaitingForTheChoicePageSeesBothPages)
{
    threeCameras(-1);
    const auto choice = [](QWidget& page) { return static_cast<frmFile_Delete_Input*>(&page); };
    const auto confirm = [](QWidget& page) { return static_cast<frmFile_Delete_Confirm*>(&page); };
    // The first confirm page is closed without deleting. The third step then presses OK without
    // choosing again, so lumo2.dat can go only if the choice page kept position 1 while it was
    // hidden. The last OK closes both pages and lets the call return.
    openAndWait("frmFile_Delete_Input",
                {{"frmFile_Delete_Input",
                  [&](QWidget& page) {
                      choice(page)->cmbDelete->setCurrentIndex(1);
                      choice(page)->cmdOk->click();
                  }},
                 {"frmFile_Delete_Confirm",
                  [&](QWidget& page) {
                      EXPECT_FALSE(forms::loaded("frmFile_Delete_Input")->isVisible()) << "hidden behind its confirm page";
                      confirm(page)->close();
                  }},
                 {"frmFile_Delete_Input", [&](QWidget& page) { choice(page)->cmdOk->click(); }},
                 {"frmFile_Delete_Confirm", [&](QWidget& page) { confirm(page)->cmdOk->click(); }}});
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(fs::exists(home / "lumo2.dat"));
    EXPECT_EQ(main->cmbCam->count(), 2);
    expectPagesClosed();
}


TEST_F(DeleteCameraFile, AnIndexEntryOutsideTheProgramFolderIsNeverRemoved)
{
    const fs::path outside = dir / "outside.dat";
    kdtest::writeFile(outside, "keep");
    // A name with a folder part is refused even when it would stay below the program folder, as
    // "sub/lumo1.dat" does; ".." names a folder and not a file.
    for (const char* field : {"../outside.dat", "..", "sub/lumo1.dat"}) {
        SCOPED_TRACE(field);
        prompts.clear();
        // Written by hand, because an index built from the files in the folder would not hold such
        // names.
        kdtest::writeFile(indexFile(), std::string("[filename]\r\n1=Evil,") + field + ",99,\r\n");
        EXPECT_EQ(pick(0), nullptr);
        // The refusal already comes on the choice page, so the user is not asked to confirm a
        // deletion that will not happen.
        EXPECT_EQ(messages(), std::vector<int>{243});
        EXPECT_EQ(kdtest::readFile(outside), "keep");
        forms::unload("frmFile_Delete_Input");
    }
}

}  // namespace
}  // namespace apptest

// The recorded-file browser: what it lists, what it preselects, how a
// camera choice and the folder moves relist, the popup, and what closing
// leaves behind.

#include "app/recording/folder_list.h"
#include "browser_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <unistd.h>

namespace {

using namespace apptest;
using app::core::session;
using app::recording::playback;

using BrowserListing = BrowserTest;

// One browser goes through every case, so each case starts from the folder and kind the one before
// left: the MPEG-4 case, for instance, has no folder of its own and relists recA. Reordering the
// cases changes what they prove.
TEST_F(BrowserListing, ListsTheRecordingsOfTheChosenKindInTimeOrder)
{
    fillFolder(recA);
    const fs::path emptyFolder = dir / "nothing here";
    fs::create_directories(emptyFolder);
    // The only file in this folder has its extension in capitals, and the case that picks the
    // folder expects no line, so the extension has to match in lower case.
    record(emptyFolder / "CAPS.REC", 7, 0, 0, 7, 0, 1);
    showMainWindow();
    auto* browser = openBrowser();
    ASSERT_NE(browser, nullptr);

    struct Case {
        const char* what;
        std::optional<fs::path> folder;  // picked with the folder button
        int kind;                        // option clicked: 0 MPEG-4, 1 JPEG; -1 none
        QStringList lines;
        std::vector<int> messages;
    };
    const QStringList mpegLines = {line(12, 0, 0, 12, 10, 0)};
    // A folder that cannot be read (for a user bound by its permissions).
    const fs::path closed = dir / "closed";
    fs::create_directories(closed);
    // With no permissions left the folder exists but cannot be opened. That has to end differently
    // from a folder that is not there: message 304 instead of silence, with the list kept in both
    // cases.
    fs::permissions(closed, fs::perms::none);
    std::vector<Case> cases = {
        {"a folder picked lists its JPEG recordings", recA, -1, jpegLines(), {}},
        {"the MPEG-4 kind relists the same folder", std::nullopt, 0, mpegLines, {}},
        {"back to JPEG: the kinds never mix", std::nullopt, 1, jpegLines(), {}},
        {"a folder without recordings of the kind", emptyFolder, -1, {}, {}},
        {"back to the recordings", recA, -1, jpegLines(), {}},
        {"a folder that is not there: nothing changes", dir / "no such folder", -1, jpegLines(), {}},
    };
    if (::geteuid() != 0)  // the super-user reads every folder
        cases.push_back({"a folder that cannot be opened keeps the list", closed, -1, jpegLines(), {304}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that messages() holds only what this case raised.
        prompts.clear();
        // The answer has to be queued before the click, because the folder prompt is raised and
        // answered while click() runs.
        if (c.folder)
            answers.push_back({platform::presenter::Button::Ok, path(*c.folder)});
        if (c.folder)
            browser->cmdNetwork->click();
        if (c.kind >= 0)
            browser->optPictMode[c.kind]->click();
        EXPECT_EQ(lines(browser->lstFile), c.lines);
        EXPECT_EQ(messages(), c.messages);
    }
    // Restored so that later code that walks the tree, such as a recursive removal, can open the
    // folder again. The loop uses EXPECT only, so this line is reached even after a failed case;
    // an ASSERT in the loop could leave the folder closed.
    fs::permissions(closed, fs::perms::owner_all);
    // The two refused folders came last, so these values also show that a refusal leaves the
    // stored folder alone. The stored form ends in a separator, the displayed one does not.
    EXPECT_EQ(playback().RecListFolder, path(recA) + "/");
    EXPECT_EQ(browser->txtCurrentDir->text(), path(recA));
    EXPECT_FALSE(browser->cmdOk->isEnabled());

    // Each line has its own entry: the equal lines are b.rec and c.rec.
    const auto& list = playback().RecordingList;
    QStringList equalFiles;
    // Rows 3 and 4 show the same text, so only the index kept under Qt::UserRole tells them apart.
    // A row without that data would convert to 0 and pass the bound check, but both rows would
    // then give the same file name and the comparison below would fail.
    for (int row : {3, 4}) {
        const auto index = browser->lstFile->item(row)->data(Qt::UserRole).toULongLong();
        ASSERT_LT(index, list.size());
        equalFiles.append(QString::fromStdString(fs::path(list[index].FileName.toStdString()).filename().string()));
        EXPECT_EQ(list[index].ListText, browser->lstFile->item(row)->text());
    }
    EXPECT_EQ(equalFiles, (QStringList{"b.rec", "c.rec"}));
}

// A separator is added only where none ends the name: "/var" becomes "/var/", while "/" and
// "/var/" stay as they are. A relative name such as "rec A" is not made absolute.
TEST_F(BrowserListing, ListFolderEndsInOneSeparator)
{
    struct Case {
        const char* folder;
        const char* listed;
    };
    for (const Case& c : {Case{"/", "/"}, Case{"/var", "/var/"}, Case{"/var/", "/var/"}, Case{"rec A", "rec A/"}})
        EXPECT_EQ(app::recording::listFolder(QLatin1String(c.folder)), QLatin1String(c.listed)) << c.folder;
}

TEST_F(BrowserListing, PreselectsTheCurrentCameraElseTheLastChosenElseTheLastFolder)
{
    fillFolder(recA);
    record(recB / "20261217150000.rec", 15, 0, 0, 15, 1, 0);
    cameraFile(1, "Cam A", recA);
    cameraFile(2, "Cam B", recB);
    cameraFile(3, "Cam C", {});
    record(home / "20261217160000.rec", 16, 0, 0, 16, 0, 1);  // the program folder, where the view starts
    showMainWindow();

    struct Case {
        const char* what;
        int currentCamera;
        int lastChosen;
        fs::path lastFolder;
        int playbackMpegMode;
        QString folderText;
        int cameraLine;
        int kindChecked;
        int lineCount;
    };
    // In the fifth case camera 3 has no folder, yet recB is not used in its place: the text stays
    // empty and the one line comes from the program folder. In the last case index 7 is beyond the
    // three cameras and counts as no choice, so the last folder is used.
    const std::vector<Case> cases = {
        {"the current camera wins", 2, 0, recA, 0, path(recB), 1, 1, 1},
        {"else the camera last chosen", 0, 0, recB, 0, path(recA), 0, 1, 5},
        {"else the last folder", 0, -1, recB, 0, path(recB), -1, 1, 1},
        {"the kind last played", 1, -1, {}, 1, path(recA), 0, 0, 1},
        {"a camera without a folder: the view stays", 3, -1, recB, 0, QString(), 2, 1, 1},
        {"a camera line that is no more", 0, 7, recB, 0, path(recB), -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This must come before the assignments below: unloading writes BrowserLastFolder and
        // would otherwise overwrite the value the case sets. It also makes openBrowser() go
        // through the preselection again.
        app::core::forms::unload(QStringLiteral("frmVideo_Playback"));  // stores its folder as the last one
        session().CurrentCamera = static_cast<std::int16_t>(c.currentCamera);
        session().BrowserCameraIndex = c.lastChosen;
        playback().BrowserLastFolder = path(c.lastFolder);
        playback().PlaybackMpegMode = static_cast<std::int16_t>(c.playbackMpegMode);
        auto* browser = openBrowser();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(session().BrowserOpen);
        EXPECT_EQ(browser->txtCurrentDir->text(), c.folderText);
        EXPECT_EQ(browser->cmbFileName->currentIndex(), c.cameraLine);
        EXPECT_TRUE(browser->optPictMode[c.kindChecked]->isChecked());
        EXPECT_EQ(browser->lstFile->count(), c.lineCount);
        EXPECT_FALSE(browser->cmdOk->isEnabled());
    }
}

// Starts in recB with no camera chosen, then moves by camera and by folder. The cases run in order
// on the same browser.
TEST_F(BrowserListing, ChoosingACameraOrAFolderRelists)
{
    fillFolder(recA);
    record(recB / "20261217150000.rec", 15, 0, 0, 15, 1, 0);
    // The recording in this subfolder must not be counted: the browser opens on recB with one
    // line, which shows that a listing does not descend into subfolders.
    fs::create_directories(recB / "inner");
    record(recB / "inner" / "20261217170000.rec", 17, 0, 0, 17, 0, 5);
    cameraFile(1, "Cam A", recA);
    cameraFile(2, "Cam C", {});
    showMainWindow();
    session().BrowserCameraIndex = -1;
    playback().BrowserLastFolder = path(recB);
    auto* browser = openBrowser();
    ASSERT_EQ(browser->lstFile->count(), 1);

    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is emitted by hand after the line is set.
    const auto chooseCamera = [&](int line) {
        browser->cmbFileName->setCurrentIndex(line);
        emit browser->cmbFileName->activated(line);
    };
    // A failed ASSERT returns from this lambda only, not from the test; the case then goes on to
    // its own checks.
    const auto enterFolder = [&](const QString& name) {
        const auto found = browser->dirRec->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        emit browser->dirRec->itemActivated(found.front());
    };
    // Whatever the root folder holds of recordings is listed there.
    const int rootRecordings = static_cast<int>(
        app::recording::readRecordings("/", app::recording::recordingNames("/", ".rec").value_or(std::vector<QString>{}))
            .size());
    struct Case {
        const char* what;
        std::function<void()> act;
        QString folderText;
        int cameraLine;
        int lineCount;
    };
    const std::vector<Case> cases = {
        {"a camera", [&] { chooseCamera(0); }, path(recA), 0, 5},
        {"a camera without a folder keeps the list", [&] { chooseCamera(1); }, QString(), 1, 5},
        {"a subfolder of the view", [&] { enterFolder("sub.rec"); }, path(recA / "sub.rec"), -1, 0},
        {"the parent folder", [&] { enterFolder(".."); }, path(recA), -1, 5},
        {"up to the root folder",
         [&] {
             // The bound of 64 steps ends the loop if the view never reaches the root, so that a
             // failure shows in the checks instead of as a hang.
             for (int up = 0; up < 64 && browser->dirRec->path() != "/"; ++up)
                 enterFolder("..");
         },
         "/", -1, rootRecordings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(browser->txtCurrentDir->text(), c.folderText);
        EXPECT_EQ(browser->cmbFileName->currentIndex(), c.cameraLine);
        EXPECT_EQ(browser->lstFile->count(), c.lineCount);
    }
    EXPECT_EQ(session().BrowserCameraIndex, 1) << "a folder move keeps the camera last chosen";
    EXPECT_EQ(playback().RecListFolder, "/") << "a root folder takes no second separator";
}

TEST_F(BrowserListing, PopupOnlyOverASelection)
{
    fillFolder(recA);
    showMainWindow();
    playback().BrowserLastFolder = path(recA);
    session().BrowserCameraIndex = -1;
    auto* browser = openBrowser();
    ASSERT_GT(browser->lstFile->count(), 2);
    // The press goes to the viewport, where an item view receives its mouse events. sendEvent()
    // delivers it before returning, so the popup can be checked straight after.
    const auto rightClick = [&] {
        QWidget* viewport = browser->lstFile->viewport();
        const QPoint at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
    };
    rightClick();
    EXPECT_FALSE(browser->Mn_Popup->isVisible()) << "no selection, no popup";
    select(browser->lstFile, {2});
    rightClick();
    EXPECT_TRUE(browser->Mn_Popup->isVisible());
    EXPECT_FALSE(browser->Mn_SaveAs->isEnabled()) << "Save As is for camera-side recordings";
    EXPECT_TRUE(browser->mn_Open->isEnabled());
    EXPECT_EQ(browser->lstFile->selectedItems().size(), 1) << "the right click keeps the selection";
    EXPECT_TRUE(browser->cmdOk->isEnabled());
    // An open popup keeps taking mouse input, so it is hidden before the test ends.
    browser->Mn_Popup->hide();
}

// Three ways of closing have to leave the same state: the list file and the counted copies gone,
// other files kept, the fetch records empty and the last folder still recB.
TEST_F(BrowserListing, ClosingDeletesTheListFileAndTheFetchedCopiesOnly)
{
    showMainWindow();
    struct Case {
        const char* what;
        std::function<void(app::recording::frmVideo_Playback*)> close;
    };
    const std::vector<Case> cases = {
        {"Cancel", [](auto* b) { b->cmdCancel->click(); }},
        {"the title bar", [](auto* b) { b->close(); }},
        {"the main window's button opening it afresh",
         [this](auto*) {
             // The handler is called directly, without a real click, so the mouse button it goes
             // with is set by hand.
             session().MouseButton = 1;
             main->imgButton_PlayBack_Click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, since the case before deleted three of them. own.rec is
        // never entered among the fetched files and so has to survive.
        for (const char* name : {"KDLocalRecLST.lst", "one.rec", "two.rec", "kept.rec", "own.rec"})
            kdtest::writeFile(home / name, "x");
        auto& pb = playback();
        pb.LocalRecListFile = QStringLiteral("KDLocalRecLST.lst");
        // gone.rec is never created. It stands between two real copies, so a missing file must not
        // stop the deletion before two.rec is reached.
        pb.FetchedRecFiles = {path(home / "one.rec"), path(home / "gone.rec"), path(home / "two.rec"),
                              path(home / "kept.rec")};
        pb.FetchedRecFileCount = 3;  // kept.rec is past the count
        session().BrowserCameraIndex = -1;
        pb.BrowserLastFolder = path(recB);
        auto* browser = openBrowser();
        ASSERT_NE(browser, nullptr);
        c.close(browser);
        // Pending events are run first, so that anything the closing left to the event loop is
        // done before the disk is checked.
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        for (const char* name : {"KDLocalRecLST.lst", "one.rec", "two.rec"})
            EXPECT_FALSE(fs::exists(home / name)) << name;
        for (const char* name : {"kept.rec", "own.rec"})
            EXPECT_TRUE(fs::exists(home / name)) << name;
        EXPECT_EQ(pb.BrowserLastFolder, path(recB));
        EXPECT_EQ(pb.FetchedRecFileCount, 0);
        EXPECT_TRUE(pb.FetchedRecFiles.empty());
    }
    // The last case opens the browser again, so it has to be unloaded before BrowserOpen can be
    // expected to be false.
    app::core::forms::unload(QStringLiteral("frmVideo_Playback"));
    EXPECT_FALSE(session().BrowserOpen);
}

}  // namespace

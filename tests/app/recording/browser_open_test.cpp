// Opening recordings from the browser: the selection becomes the serial-play
// list in list order and goes to the opener of the chosen kind; the
// numbered messages on the way (202 without a selection, 100 before the
// live camera is disconnected, 235 while a motion-standby camera is
// chosen); the open-file button.

#include "browser_fixture.h"

#include <QComboBox>

namespace {

using namespace apptest;
using app::core::session;
using app::recording::playback;
using platform::presenter::Answer;
using platform::presenter::Button;

class BrowserOpening : public BrowserTest {
protected:
    // Not owned here. The pointer is good until the form is unloaded, which some tests cause by
    // playing a file, so openOnFolder fetches it anew for each case.
    app::recording::frmVideo_Playback* browser = nullptr;

    void openOnFolder(const fs::path& folder)
    {
        // With no camera chosen in the browser, the folder set on the next line decides what is
        // listed.
        session().BrowserCameraIndex = -1;
        playback().BrowserLastFolder = path(folder);
        browser = openBrowser();
        ASSERT_NE(browser, nullptr);
    }

    // Builds full paths under recA, because the FileName of an entry holds the whole path and not
    // just the name.
    QStringList files(std::initializer_list<const char*> names) const
    {
        QStringList result;
        for (const char* name : names)
            result.append(path(recA / name));
        return result;
    }
};

TEST_F(BrowserOpening, TheSelectionGoesToThePlayerInListOrder)
{
    fillFolder(recA);
    showMainWindow();
    struct Case {
        const char* what;
        bool players;
        int kind;  // option: 0 MPEG-4, 1 JPEG
        std::vector<int> rows;  // selected, in the order clicked
        QStringList files;
        const char* opener;  // nullptr: none called
    };
    // Rows count in display order: 0 is door at 8:00, 1 and 2 are the recordings of 9:00 and
    // 10:00, 3 and 4 are b and c, both at 11:00. Clicking 4, 0, 3 must therefore give door, b, c.
    const std::vector<Case> cases = {
        {"no player yet: only the list is filled", false, 1, {1}, files({"20261217090000.rec"}), nullptr},
        {"list order, not click order; equal times stay two recordings", true, 1, {4, 0, 3},
         files({"door=20261217.rec", "b.rec", "c.rec"}), app::recording::kOpenJpegPlaybackWait},
        {"a shorter choice leaves nothing of the longer one", true, 1, {2}, files({"20261217100000.rec"}),
         app::recording::kOpenJpegPlaybackWait},
        {"MPEG-4 recordings go to their own player", true, 0, {0}, files({"20261217120000.m4r"}),
         app::recording::kOpenMpegPlaybackWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openings.clear();
        // Once registered, the openers stay for the rest of the test, so the case without players
        // has to come first.
        if (c.players)
            registerStandInPlayers();
        openOnFolder(recA);
        // The kind is chosen before the rows, since row numbers belong to the list of that kind.
        browser->optPictMode[c.kind]->click();
        select(browser->lstFile, c.rows);
        ASSERT_TRUE(browser->cmdOk->isEnabled());
        browser->cmdOk->click();
        const auto& pb = playback();
        QStringList chosen;
        for (const auto& entry : pb.SerialPlayList) {
            chosen.append(entry.FileName);
            // The entries to be played start with a Count of 0, unlike those of RecordingList,
            // where the end of this test finds the 3 frames of the door recording.
            EXPECT_EQ(entry.Count, 0);
        }
        EXPECT_EQ(chosen, c.files);
        EXPECT_EQ(pb.PlaybackFile, c.files.front());
        // The option index and the mode run opposite ways: option 0, MPEG-4, is mode 1, and option
        // 1, JPEG, is mode 0.
        EXPECT_EQ(pb.PlaybackMpegMode, c.kind == 0 ? 1 : 0);
        EXPECT_TRUE(prompts.empty());
        if (!c.opener) {
            EXPECT_TRUE(openings.empty());
            EXPECT_TRUE(browser->isVisible());
            continue;
        }
        ASSERT_EQ(openings.size(), 1u);
        EXPECT_EQ(openings[0].opener, QLatin1String(c.opener));
        EXPECT_EQ(openings[0].files, c.files) << "the opener finds the list filled";
        const char* player = c.kind == 0 ? app::recording::kMpegPlayer : app::recording::kJpegPlayer;
        // redraws gives 0 for a player that isn't loaded, so 1 shows both that it was opened and
        // that it was told once. It must be read before the player is unloaded; a new player
        // counts from 0 again.
        EXPECT_EQ(redraws(player), 1) << "RedrawTime of the player that was opened";
        app::core::forms::unload(QLatin1String(player));
    }
    // The entries carry the list's own lines and name parts.
    browser->optPictMode[1]->click();
    const auto& first = playback().RecordingList;
    // Searched by ending, because FileName starts with the folder.
    const auto door = std::find_if(first.begin(), first.end(),
                                   [](const auto& e) { return e.FileName.endsWith("door=20261217.rec"); });
    ASSERT_NE(door, first.end());
    // The name part stops at the "=", so door=20261217.rec gives door, still with its folder.
    EXPECT_EQ(door->NamePart, path(recA / "door"));
    EXPECT_EQ(door->ListText, jpegLines().front());
    EXPECT_EQ(door->Count, 3);
}

TEST_F(BrowserOpening, NoSelectionGives202)
{
    fillFolder(recA);
    showMainWindow();
    registerStandInPlayers();
    struct Case {
        const char* what;
        std::function<void(QListWidget*)> select;
        bool okEnabledAfter;
    };
    const std::vector<Case> cases = {
        {"no current line", [](QListWidget*) {}, false},
        {"lines chosen and then all deselected",
         [](QListWidget* list) {
             // Deselecting row 2 last leaves it as the current line with nothing selected, so this
             // case shows that a current line alone is no selection.
             select(list, {0, 2});
             list->setCurrentRow(0, QItemSelectionModel::Deselect);
             list->setCurrentRow(2, QItemSelectionModel::Deselect);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        openOnFolder(recA);
        c.select(browser->lstFile);
        // The handler is called directly, because click() does nothing when the button is disabled
        // and message 202 would never be reached.
        browser->cmdOk_Click();
        EXPECT_EQ(messages(), std::vector<int>{202});
        EXPECT_EQ(browser->cmdOk->isEnabled(), c.okEnabledAfter);
        EXPECT_TRUE(openings.empty());
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(app::recording::kJpegPlayer)), nullptr);
        app::core::forms::unload(QStringLiteral("frmVideo_Playback"));
    }
}

TEST_F(BrowserOpening, ALiveCameraIsDisconnectedOnlyWhenTheOperatorAgrees)
{
    fillFolder(recA);
    startCamera(11);
    cameraFile(1, "Gate", recA);
    showMainWindow();
    registerStandInPlayers();
    struct Case {
        const char* what;
        Button answer;
        bool connectedAfter;
        std::size_t openings;
    };
    const std::vector<Case> cases = {
        {"Cancel keeps the camera and plays nothing", Button::Cancel, true, 0},
        {"OK ends the live view and plays", Button::Ok, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openings.clear();
        choose(0);
        // Both checks stop the test: without a live connection and its window, message 100 would
        // have no reason to appear and the rest would prove nothing.
        ASSERT_TRUE(session().Connected) << "the camera connects";
        ASSERT_NE(app::core::forms::loaded(QStringLiteral("frmCamW_P8")), nullptr);
        openOnFolder(recA);
        select(browser->lstFile, {1});
        // Cleared after connecting and opening the browser, so that messages() holds just what the
        // click on OK brings up.
        prompts.clear();
        answers.push_back({c.answer, {}});
        browser->cmdOk->click();
        EXPECT_EQ(messages(), std::vector<int>{100});
        EXPECT_EQ(session().Connected, c.connectedAfter);
        // The live window must be loaded exactly when the camera is still connected, which covers
        // both answers in one line.
        EXPECT_EQ(app::core::forms::loaded(QStringLiteral("frmCamW_P8")) != nullptr, c.connectedAfter);
        EXPECT_EQ(openings.size(), c.openings);
        if (!c.connectedAfter) {
            // Disconnecting also clears the choice of camera, in the session and in the main
            // window's box, where -1 means none.
            EXPECT_EQ(session().CamListIndex, -1);
            EXPECT_EQ(main->cmbCam->currentIndex(), -1);
            EXPECT_FALSE(session().Recording);
        }
        app::core::forms::unload(QStringLiteral("frmVideo_Playback"));
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    }
}

TEST_F(BrowserOpening, ThePlaybackButtonOpensTheBrowserUnlessAStandbyCameraIsChosen)
{
    fillFolder(recA);
    cameraFile(1, "Cam A", recA);
    showMainWindow();
    // This test doesn't call openOnFolder: the browser has to find recA through camera 1, whose
    // file names it under FOLDER.
    session().CurrentCamera = 1;
    struct Case {
        const char* what;
        int standby;
        std::vector<int> messages;
        bool shown;
    };
    // A StandbyIndex of 0 is the first standby camera and must block the browser; -1 means none is
    // chosen.
    const std::vector<Case> cases = {
        {"a motion-standby camera is chosen", 0, {235}, false},
        {"no standby camera: the browser shows the camera's folder", -1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        session().StandbyIndex = static_cast<std::int16_t>(c.standby);
        // The handler is called without a mouse event, so the button number is set by hand.
        session().MouseButton = 1;
        main->imgButton_PlayBack_Click();
        EXPECT_EQ(messages(), c.messages);
        auto* shown = app::core::forms::loaded<app::recording::frmVideo_Playback>(QStringLiteral("frmVideo_Playback"));
        ASSERT_EQ(shown != nullptr, c.shown);
        if (shown) {
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(lines(shown->lstFile), jpegLines());
        }
    }
    // The session is shared, so the standby choice is taken back at the end.
    session().StandbyIndex = -1;
}

TEST_F(BrowserOpening, TheOpenFileButtonPlaysOneFile)
{
    fillFolder(recA);
    showMainWindow();
    registerStandInPlayers();
    struct Case {
        const char* what;
        std::optional<fs::path> picked;  // nullopt: the dialog is cancelled
        QString listText;                // of the one entry
        bool played;
    };
    // For b.rec the entry carries the times of the recording as its line. notes.txt has none to
    // offer, so its line is empty, yet it is played like the other.
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, {}, false},
        {"a recording", recA / "b.rec", line(11, 0, 0, 11, 0, 30), true},
        {"a file that is no recording still goes to the player", recA / "notes.txt", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openings.clear();
        playback().SerialPlayList.clear();
        // A played file leaves this true, so it is reset here; otherwise the check below could
        // pass on the value of an earlier case.
        session().PlaybackBusy = false;
        openOnFolder(recA);
        prompts.clear();
        // Queued before the click, because the file dialog takes its answer from here while the
        // click is still running.
        answers.push_back(c.picked ? Answer{Button::Ok, path(*c.picked)} : Answer{Button::Cancel, {}});
        browser->cmdConfer->click();
        // Stops the test unless there is exactly one prompt, since the next line reads prompts[0].
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_TRUE(prompts[0].filter.contains("*.rec")) << prompts[0].filter.toStdString();
        EXPECT_EQ(openings.size(), c.played ? 1u : 0u);
        EXPECT_EQ(session().PlaybackBusy, c.played);
        const bool browserLoaded = app::core::forms::loaded(QStringLiteral("frmVideo_Playback")) != nullptr;
        EXPECT_EQ(browserLoaded, !c.played) << "the browser is unloaded once the player has the file";
        if (!c.played)
            continue;
        // The list was emptied at the top of the loop, so the one entry must come from this click.
        ASSERT_EQ(playback().SerialPlayList.size(), 1u);
        EXPECT_EQ(playback().SerialPlayList[0].FileName, path(*c.picked));
        EXPECT_EQ(playback().SerialPlayList[0].ListText, c.listText);
        EXPECT_EQ(playback().PlaybackFile, path(*c.picked));
        EXPECT_EQ(redraws(app::recording::kJpegPlayer), 1);
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    }
}

}  // namespace

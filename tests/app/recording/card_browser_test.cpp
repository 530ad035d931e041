// The browser's camera-side recordings against the simulated camera's card:
// the listing (a page of the list lost on the way), OK fetching two
// recordings and playing the copies, deleting two recordings with equal
// times, Save As to a chosen name, every refusal and failure with the local
// folder left as it was; and the reading of hostile list files.

#include "app/camerafiles/frmFile_MotionStandby.h"
#include "app/recording/card_list.h"
#include "app/recording/folder_list.h"
#include "platform/presenter/presenter.h"
#include "player_fixture.h"

#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>

namespace apptest {
namespace {

using app::core::session;
using app::recording::playback;
using platform::presenter::Answer;
using platform::presenter::Button;
using platform::presenter::Prompt;
using platform::presenter::PromptKind;

camsim::Bytes bytesOf(const fs::path& file)
{
    const std::string text = kdtest::readFile(file);
    return camsim::Bytes(text.begin(), text.end());
}

class CardBrowser : public PlayerTest {
public:
    // Reached by the scripts of the table-driven test.
    using AppCoreTest::answers;
    using AppCoreTest::home;
    fs::path card = dir / "card";    // where the card's recordings are made
    fs::path local = dir / "local";  // the browser's local folder
    app::recording::frmVideo_Playback* browser = nullptr;
    bool chooseCamera = true;        // the standby list's OK, else its Cancel
    std::deque<QString> saveTargets; // the Save dialog's answers, in turn
    platform::presenter::Script fixtureScript;

protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        fs::create_directories(card);
        fs::create_directories(local);
        recordPictures(card / "a.rec", 10, 3);
        recordPictures(card / "b.rec", 11, 4);
        fs::copy_file(card / "b.rec", card / "c.rec");  // the same times as b
        recordPictures(local / "mine.rec", 9, 2);
        session().TimeoutLocal = QStringLiteral("3000");
        // The JPEG player fetches through its own control: aimed at the
        // simulated camera's port.
        app::core::forms::setLoader(QLatin1String(app::recording::kJpegPlayer), [this] {
            auto* player = new app::recording::frmWork_Playback_Jpeg();
            if (sim)
                player->picJpeg->put("CameraPort", std::int32_t(sim->port()));
            return player;
        });
        // The standby list is worked as the operator would: its first
        // camera chosen with OK (or Cancel); the Save dialog answered with
        // the next target; everything else goes to the fixture's script.
        fixtureScript = platform::presenter::setScript({});
        platform::presenter::setScript([this](const Prompt& prompt) {
            const bool standbyList =
                prompt.kind == PromptKind::Dialog && prompt.text == QLatin1String(app::core::kMotionStandbyForm);
            if (!standbyList && prompt.kind != PromptKind::SaveFile)
                return fixtureScript(prompt);
            prompts.push_back(prompt);
            if (standbyList) {
                auto* list = app::core::forms::loaded<app::core::frmFile_MotionStandby>(app::core::kMotionStandbyForm);
                if (!list)
                    return Answer{Button::Cancel, {}};
                if (!chooseCamera) {
                    list->cmdCancel_Click();
                    return Answer{Button::Cancel, {}};
                }
                list->lvTalmyre->setCurrentRow(0);
                list->cmdOk_Click();
                return Answer{Button::Ok, {}};
            }
            if (saveTargets.empty())
                return Answer{Button::Cancel, {}};
            const QString target = saveTargets.front();
            saveTargets.pop_front();
            return Answer{Button::Ok, target};
        });
    }

    void TearDown() override
    {
        platform::presenter::setScript(std::move(fixtureScript));
        PlayerTest::TearDown();
    }

    // The camera of `type` with the card's files: the three recordings and
    // other files, `extra` more, so that the list takes two pages.
    void startCard(int type = 20, std::function<void(camsim::CameraState&)> change = {})
    {
        startCamera(type, [&](camsim::CameraState& s) {
            s.cardFiles.clear();
            for (const char* name : {"a.rec", "b.rec", "c.rec"})
                s.cardFiles.push_back(camsim::cardFileOf(name, bytesOf(card / name)));
            s.cardFiles.push_back(camsim::cardFileOf("notes.txt", camsim::Bytes(100, 'n')));
            s.cardFiles.push_back(camsim::cardFileOf("UPPER.REC", bytesOf(card / "a.rec")));
            for (int i = 0; s.cardFiles.size() < 30; ++i)
                s.cardFiles.push_back(camsim::cardFileOf("f" + std::to_string(i) + ".dat", camsim::Bytes(10, 'f')));
            if (change)
                change(s);
        });
        writeCameraFile(1, "Gate");
        showMainWindow();
    }

    app::recording::frmVideo_Playback* openLocalBrowser()
    {
        browser = openBrowser();
        browser->dirRec->setPath(path(local));
        browser->MakeFileList();
        return browser;
    }

    QStringList cardNames() const
    {
        QStringList names;
        for (const auto& f : sim->state().cardFiles)
            names.append(QString::fromLatin1(reinterpret_cast<const char*>(f.name.data())));
        return names;
    }

    static QString lineOf(const char* /*recording*/, int hour, int frames)
    {
        return line(hour, 0, 0, hour, 0, frames - 1);
    }

    QStringList cardLines() const
    {
        return {lineOf("a", 10, 3), lineOf("b", 11, 4), lineOf("c", 11, 4)};
    }

    QStringList localLines() const { return {lineOf("mine", 9, 2)}; }

    // Names in the program folder that the browser may have made there.
    std::vector<std::string> programFolderRecordings() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home))
            if (entry.path().extension() == ".rec")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The fetched copies on disk: the files in the folders the program made
    // for its fetches (beside its other temporary files).
    std::vector<fs::path> filesInTheTempFolder() const
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(home / "tmp", ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().parent_path().filename().string().starts_with("card-"))
                files.push_back(it->path());
        return files;
    }

    // The list line showing `text` (the first one).
    int lineShowing(const QString& text) const
    {
        const QStringList shown = lines(browser->lstFile);
        return static_cast<int>(shown.indexOf(text));
    }

    // The browser, the player and the live window unloaded between the cases
    // of a table (the live window aimed at the case's camera when it loads
    // again).
    void closeWindowsBetweenCases()
    {
        app::core::forms::unload("frmVideo_Playback");
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        app::core::forms::unload("frmCamW_P8");
        kdtest::pumpEvents(0ms);
    }

    void expectLocalMode()
    {
        EXPECT_FALSE(session().LocalRecMode);
        EXPECT_EQ(lines(browser->lstFile), localLines());
        EXPECT_TRUE(browser->dirRec->isEnabled());
        EXPECT_TRUE(browser->cmbFileName->isEnabled());
        EXPECT_TRUE(browser->optPictMode[0]->isEnabled());
        EXPECT_TRUE(fs::exists(local / "mine.rec"));
    }
};

// The listing: the camera chosen in the standby list, the list's second page
// lost and asked for again, only the plain ".rec" names listed (equal times
// as two lines), the folder controls and the MPEG-4 kind off, the list file
// in the program folder.
TEST_F(CardBrowser, ListsTheCardsRecordingsDespiteALostPage)
{
    startCard(20, [](camsim::CameraState& s) { s.blockPagesLost = {2}; });
    ASSERT_NE(openLocalBrowser(), nullptr);
    ASSERT_EQ(lines(browser->lstFile), localLines());
    sim->clearLog();
    browser->cmdLocalRec_Click();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(dialogsShown(app::core::kMotionStandbyForm), 1);
    EXPECT_TRUE(session().LocalRecMode);
    EXPECT_GE(requests(camsim::code::kResendPage), 1) << "the lost page was asked for";
    EXPECT_EQ(playback().LocalRecFileCount, 30);
    EXPECT_EQ(lines(browser->lstFile), cardLines());
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(browser->cmdOk->isEnabled());
    EXPECT_FALSE(browser->dirRec->isEnabled());
    EXPECT_FALSE(browser->drvRec->isEnabled());
    EXPECT_FALSE(browser->cmbFileName->isEnabled());
    EXPECT_FALSE(browser->optPictMode[0]->isEnabled());
    EXPECT_TRUE(browser->optPictMode[1]->isChecked());
    EXPECT_EQ(bytesOf(home / "KDLocalRecLST.lst"), camsim::cardFileList(sim->state()));
    EXPECT_TRUE(programFolderRecordings().empty()) << "nothing fetched yet";

    // Closing deletes the list file.
    browser->cmdCancel_Click();
    EXPECT_FALSE(fs::exists(home / "KDLocalRecLST.lst"));
}

// OK on two lines (the card slow to send the first): each recording fetched
// through the player's control into a copy of the program's own, outside
// the program folder (equal to the card's file, its frames counted by
// ffprobe), each line's entry leading to its copy, the player showing the
// first; a second OK fetches them again in place of the first copies;
// closing the browser removes the copies and their folders.
TEST_F(CardBrowser, OkFetchesTheSelectedRecordingsAndPlaysTheCopies)
{
    startCard();
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    // A slow card: the first file's pages come well after the command
    // time-out, within the fetch's own.
    sim->updateState([](camsim::CameraState& s) { s.cardFirstPagesDelayMs = 800; });
    QStringList copies;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        select(browser->lstFile, {0, 1});
        browser->cmdOk_Click();
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(programFolderRecordings().empty()) << "no copy in the program folder";
        copies.clear();
        for (const int line : {0, 1}) {
            const auto index = browser->lstFile->item(line)->data(Qt::UserRole).toULongLong();
            copies.append(playback().RecordingList.at(index).FileName);
        }
        EXPECT_EQ(bytesOf(copies[0].toStdString()), bytesOf(card / "a.rec"));
        EXPECT_EQ(bytesOf(copies[1].toStdString()), bytesOf(card / "b.rec"));
        EXPECT_EQ(filesInTheTempFolder().size(), 2u) << "the first round's copies are gone";
        EXPECT_EQ(playback().FetchedRecFiles, (std::vector<QString>{copies[0], copies[1]}));
        player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
            QLatin1String(app::recording::kJpegPlayer));
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->isVisible());
        EXPECT_FALSE(browser->isVisible());
        EXPECT_EQ(lines(player->lstFileList), (QStringList{lineOf("a", 10, 3), lineOf("b", 11, 4)}));
        ASSERT_EQ(playback().SerialPlayList.size(), 2u);
        EXPECT_EQ(playback().SerialPlayList[1].FileName, copies[1]);
        EXPECT_EQ(playback().PlaybackFile, copies[0]);
        EXPECT_EQ(playback().PlayFrameCount, 3);
        browser->show();
        browser->lstFile->clearSelection();
    }
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (!ffprobe.isEmpty()) {
        for (const auto& [copy, frames] : {std::pair{copies[0], 3}, std::pair{copies[1], 4}}) {
            const fs::path body = dir / (fs::path(copy.toStdString()).filename().string() + ".mjpeg");
            kdtest::writeFile(body, kdtest::readFile(copy.toStdString()).substr(lumo::recfile::kHeaderSize));
            QProcess probe;
            probe.start(ffprobe, {"-v", "error", "-f", "mjpeg", "-count_frames", "-show_entries",
                                  "stream=nb_read_frames", "-of", "csv=p=0", path(body)});
            ASSERT_TRUE(probe.waitForFinished(60000));
            EXPECT_EQ(probe.readAllStandardOutput().trimmed().toInt(), frames) << copy.toStdString();
        }
    }
    browser->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(filesInTheTempFolder().empty()) << "closing removes the copies";
    for (const QString& copy : copies)
        EXPECT_FALSE(fs::exists(fs::path(copy.toStdString()).parent_path())) << "and their folders";
    EXPECT_TRUE(playback().FetchedRecFiles.empty());
    EXPECT_EQ(cardNames().size(), 30) << "the card keeps its files";
}

// OK on the two lines of equal times, whose recordings differ in their
// pictures: serial play shows each line its own recording, every frame.
TEST_F(CardBrowser, SerialPlayOfTwoCardRecordingsWithEqualTimesPlaysEach)
{
    for (const char* name : {"b.rec", "c.rec"})
        fs::remove(card / name);
    const auto first = recordPictures(card / "b.rec", 11, 4);
    const auto second = recordPictures(card / "c.rec", 11, 4, 160, 120, 50);
    startCard();
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    select(browser->lstFile, {1, 2});
    browser->cmdOk_Click();
    EXPECT_TRUE(messages().empty());
    player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
        QLatin1String(app::recording::kJpegPlayer));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(lines(player->lstFileList), (QStringList{lineOf("b", 11, 4), lineOf("c", 11, 4)}));
    FrameNames names;
    nameFrames(names, "b", first);
    nameFrames(names, "c", second);
    EXPECT_EQ(playShowingFrames(names),
              (std::map<int, std::set<std::string>>{{0, frameNames("b", 4)}, {1, frameNames("c", 4)}}));
    EXPECT_TRUE(messages().empty());
    browser->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
}

// Deleting the two lines of equal times removes both recordings from the
// card (not one twice); the relisted card shows the rest.
TEST_F(CardBrowser, DeletingTwoRecordingsLeavesTheRestOnTheCard)
{
    startCard();
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    select(browser->lstFile, {1, 2});
    answers.push_back(Answer{Button::Ok, {}});
    browser->mn_Delete_Click();
    EXPECT_EQ(messages(), std::vector<int>{105});
    const QStringList names = cardNames();
    EXPECT_FALSE(names.contains("b.rec"));
    EXPECT_FALSE(names.contains("c.rec"));
    EXPECT_TRUE(names.contains("a.rec"));
    EXPECT_EQ(names.size(), 28);
    EXPECT_TRUE(session().LocalRecMode);
    EXPECT_EQ(lines(browser->lstFile), QStringList{lineOf("a", 10, 3)});
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(fs::exists(local / "mine.rec"));

    // In local mode the selected files themselves go.
    browser->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
    recordPictures(local / "other.rec", 8, 2);
    ASSERT_NE(openLocalBrowser(), nullptr);
    ASSERT_EQ(lines(browser->lstFile), (QStringList{lineOf("other", 8, 2), lineOf("mine", 9, 2)}));
    select(browser->lstFile, {0});
    prompts.clear();
    answers.push_back(Answer{Button::Ok, {}});
    browser->mn_Delete_Click();
    EXPECT_FALSE(fs::exists(local / "other.rec"));
    EXPECT_EQ(lines(browser->lstFile), localLines());
}

// Save As: each selected recording fetched and moved to the chosen name
// (equal to the card's file, no copy left behind); an existing target is
// replaced only after the operator agrees; a move that fails says so.
TEST_F(CardBrowser, SaveAsPutsTheCardFileAtTheChosenName)
{
    startCard();
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    select(browser->lstFile, {0, 1});
    saveTargets = {path(dir / "saved a"), path(dir / "saved b.rec")};
    answers.push_back(Answer{Button::Ok, {}});
    browser->Mn_SaveAs_Click();
    EXPECT_EQ(messages(), std::vector<int>{114});
    EXPECT_EQ(bytesOf(dir / "saved a"), bytesOf(card / "a.rec")) << "no extension added";
    EXPECT_EQ(bytesOf(dir / "saved b.rec"), bytesOf(card / "b.rec"));
    EXPECT_TRUE(programFolderRecordings().empty());
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(session().LocalRecMode);

    // The target exists: declined keeps it, agreed replaces it.
    for (const Button answer : {Button::Cancel, Button::Ok}) {
        SCOPED_TRACE(answer == Button::Ok ? "replace" : "keep");
        kdtest::writeFile(dir / "taken.rec", "operator's file");
        browser->lstFile->clearSelection();
        select(browser->lstFile, {0});
        saveTargets = {path(dir / "taken.rec")};
        prompts.clear();
        answers = {Answer{Button::Ok, {}}, Answer{answer, {}}};
        browser->Mn_SaveAs_Click();
        EXPECT_EQ(messages(), (std::vector<int>{114, 201}));
        if (answer == Button::Ok)
            EXPECT_EQ(bytesOf(dir / "taken.rec"), bytesOf(card / "a.rec"));
        else
            EXPECT_EQ(kdtest::readFile(dir / "taken.rec"), "operator's file");
    }
    // A target the copy cannot be moved to (a folder): the move fails and
    // says so; nothing there changes.
    fs::create_directories(dir / "a folder.rec");
    browser->lstFile->clearSelection();
    select(browser->lstFile, {0});
    saveTargets = {path(dir / "a folder.rec")};
    prompts.clear();
    answers = {Answer{Button::Ok, {}}};
    browser->Mn_SaveAs_Click();
    EXPECT_EQ(messages(), (std::vector<int>{114, 302}));
    EXPECT_TRUE(fs::is_empty(dir / "a folder.rec"));
    browser->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(programFolderRecordings().empty());
    EXPECT_TRUE(filesInTheTempFolder().empty()) << "the copy that did not move goes with the browser";
}

// Each refusal and failure: the messages shown, and the browser back in
// local mode with the local folder listed and untouched (or, for the
// questions answered Cancel, nothing done at all).
TEST_F(CardBrowser, RefusalsAndFailuresLeaveTheLocalSideAlone)
{
    struct Case {
        const char* what;
        int type;
        std::function<void(CardBrowser&)> script;  // before the action
        bool listFirst;                            // the card listed before the action
        std::function<void(CardBrowser&)> action;
        std::vector<int> messages;
        bool cameraSide;                           // the browser still lists the card
    };
    const auto listing = [](CardBrowser& t) { t.browser->cmdLocalRec_Click(); };
    const auto ok = [](CardBrowser& t) {
        select(t.browser->lstFile, {0});
        t.browser->cmdOk_Click();
    };
    const Case cases[] = {
        {"a live camera kept: Cancel to 100", 20,
         [](CardBrowser& t) {
             session().Connected = true;
             t.answers.push_back(Answer{Button::Cancel, {}});
         },
         false, listing, {100}, false},
        {"the standby list cancelled", 20, [](CardBrowser& t) { t.chooseCamera = false; }, false, listing, {}, false},
        {"a second listing cancelled in the standby list", 20, [](CardBrowser& t) { t.chooseCamera = false; }, true,
         listing, {}, false},
        {"the card is recorded onto (type 20): 246", 20,
         [](CardBrowser& t) { t.sim->updateState([](camsim::CameraState& s) { s.localRecInfo[2] = 1; }); }, false,
         listing, {246}, false},
        {"time-lapse onto the card (type 11): 247", 11,
         [](CardBrowser& t) { t.sim->updateState([](camsim::CameraState& s) { s.localRecInfo[200] = 1; }); }, false,
         listing, {247}, false},
        {"the list transfer fails: 231", 20,
         [](CardBrowser& t) { t.sim->refuseCommand(camsim::code::kGetLocalRecFileList); }, false, listing, {231},
         false},
        {"the password prompt cancelled", 20,
         [](CardBrowser& t) {
             t.sim->setPassword(camsim::kAdministratorLevel, "secret");
             session().PasswordEntered = false;
         },
         false, listing, {}, false},
        {"Cancel to 105", 20, [](CardBrowser& t) { t.answers.push_back(Answer{Button::Cancel, {}}); }, true,
         [](CardBrowser& t) {
             select(t.browser->lstFile, {0});
             t.browser->mn_Delete_Click();
         },
         {105}, true},
        {"Cancel to 114", 20, [](CardBrowser& t) { t.answers.push_back(Answer{Button::Cancel, {}}); }, true,
         [](CardBrowser& t) {
             select(t.browser->lstFile, {0});
             t.browser->Mn_SaveAs_Click();
         },
         {114}, true},
        {"OK: the card is recorded onto: 246", 20,
         [](CardBrowser& t) { t.sim->updateState([](camsim::CameraState& s) { s.localRecInfo[0] = 1; }); }, true, ok,
         {246}, true},
        {"OK: the camera no longer has it: 232", 20,
         [](CardBrowser& t) {
             t.sim->updateState([](camsim::CameraState& s) { s.cardFiles.erase(s.cardFiles.begin()); });
         },
         true, ok, {232}, false},
        {"OK: a copy that cannot be played: 234, the copy removed", 20,
         [](CardBrowser& t) {
             t.sim->updateState([](camsim::CameraState& s) {
                 s.cardFiles[0].content.assign(9000, 'x');
                 s.cardFiles[0].size = 9000;
             });
         },
         true, ok, {234}, true},
        {"the relisting after a deletion fails: 231", 20,
         [](CardBrowser& t) {
             t.answers.push_back(Answer{Button::Ok, {}});
             t.sim->refuseCommand(camsim::code::kDelLocalRecFile);
             t.sim->refuseCommand(camsim::code::kGetLocalRecFileList);
         },
         true,
         [](CardBrowser& t) {
             select(t.browser->lstFile, {0});
             t.browser->mn_Delete_Click();
         },
         {105, 231}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeWindowsBetweenCases();
        startCard(c.type);
        chooseCamera = true;
        session().Connected = false;
        ASSERT_NE(openLocalBrowser(), nullptr);
        if (c.listFirst) {
            browser->cmdLocalRec_Click();
            ASSERT_EQ(lines(browser->lstFile), cardLines());
        }
        prompts.clear();
        answers.clear();
        c.script(*this);
        const auto cardBefore = sim->state().cardFiles.size();
        c.action(*this);
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(app::recording::kJpegPlayer)), nullptr);
        EXPECT_EQ(sim->state().cardFiles.size(), cardBefore) << "nothing deleted on the card";
        if (c.cameraSide) {
            EXPECT_TRUE(session().LocalRecMode);
            EXPECT_EQ(lines(browser->lstFile), cardLines());
        } else {
            expectLocalMode();
        }
        EXPECT_TRUE(filesInTheTempFolder().empty()) << "no copy or part of one stays";
        EXPECT_TRUE(playback().FetchedRecFiles.empty()) << "nothing fetched is kept";
        session().Connected = false;
    }
}

// After the card was listed, whatever lists a local folder (the JPEG option
// clicked again, a folder chosen with the network button, a relisting)
// ends camera-side mode: the local lines, named like the card's recordings,
// are then the operator's own. OK plays the local file and closing leaves
// it; Delete removes the local file, not the card's recording.
TEST_F(CardBrowser, ALocalListingAfterTheCardEndsCameraSideMode)
{
    struct Case {
        const char* what;
        bool network;  // the operator's folder is another one, chosen with the network button
        std::function<void(CardBrowser&)> relist;
    };
    const fs::path share = dir / "share";
    const Case cases[] = {
        {"the JPEG option clicked", false, [](CardBrowser& t) { t.browser->optPictMode[1]->click(); }},
        {"a folder chosen with the network button", true,
         [&share](CardBrowser& t) {
             t.answers.push_back(Answer{Button::Ok, path(share)});
             t.browser->cmdNetwork->click();
         }},
        {"the folder relisted", false, [](CardBrowser& t) { t.browser->MakeFileList(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeWindowsBetweenCases();
        // The operator's recordings, two named like the card's.
        const fs::path folder = c.network ? share : local;
        fs::create_directories(folder);
        fs::remove(folder / "a.rec");
        fs::remove(folder / "b.rec");
        recordPictures(folder / "a.rec", 8, 2);
        recordPictures(folder / "b.rec", 7, 2);
        if (c.network)
            fs::copy_file(local / "mine.rec", folder / "mine.rec", fs::copy_options::overwrite_existing);
        const std::string mineA = kdtest::readFile(folder / "a.rec");
        startCard();
        ASSERT_NE(openLocalBrowser(), nullptr);
        browser->cmdLocalRec_Click();
        ASSERT_EQ(lines(browser->lstFile), cardLines());
        prompts.clear();
        answers.clear();
        sim->clearLog();

        c.relist(*this);
        ASSERT_EQ(lines(browser->lstFile), (QStringList{lineOf("b", 7, 2), lineOf("a", 8, 2), lineOf("mine", 9, 2)}));
        EXPECT_FALSE(session().LocalRecMode);
        EXPECT_TRUE(browser->dirRec->isEnabled());
        EXPECT_TRUE(browser->cmbFileName->isEnabled());
        EXPECT_TRUE(browser->optPictMode[0]->isEnabled());

        // Delete on the local b.rec.
        select(browser->lstFile, {0});
        answers.push_back(Answer{Button::Ok, {}});
        browser->mn_Delete_Click();
        EXPECT_FALSE(fs::exists(folder / "b.rec"));
        EXPECT_EQ(cardNames().size(), 30) << "the card keeps its recording of that name";
        EXPECT_EQ(requests(camsim::code::kDelLocalRecFile), 0);

        // OK on the local a.rec: played from the local folder, nothing fetched.
        browser->lstFile->clearSelection();
        select(browser->lstFile, {0});
        ASSERT_EQ(browser->lstFile->currentItem()->text(), lineOf("a", 8, 2));
        browser->cmdOk_Click();
        EXPECT_EQ(requests(camsim::code::kGetLocalRecFile), 0);
        EXPECT_EQ(playback().PlaybackFile, path(folder / "a.rec"));
        EXPECT_TRUE(playback().FetchedRecFiles.empty());
        ASSERT_NE(app::core::forms::loaded(QLatin1String(app::recording::kJpegPlayer)), nullptr);
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        browser->cmdCancel_Click();
        kdtest::pumpEvents(0ms);
        EXPECT_EQ(kdtest::readFile(folder / "a.rec"), mineA) << "the operator's file stays";
        EXPECT_TRUE(fs::exists(folder / "mine.rec"));
        EXPECT_TRUE(programFolderRecordings().empty());
    }
}

// Fetched copies are the program's own, whatever the card and the program
// folder hold: a name with control characters is fetched, played and
// fetched again; an operator's file of the recording's name in the program
// folder (a leftover of a crash, or a recording saved there) is neither in
// the way nor touched. A file where the copies' folders belong stops the
// fetch with a message that names it, and is kept.
TEST_F(CardBrowser, CopiesAreFetchedUnderNamesOfTheProgramsOwn)
{
    struct Case {
        const char* what;
        std::string cardName;                // the card's recording chosen (a.rec's bytes)
        std::function<void(CardBrowser&)> before;
        std::vector<int> messages;           // of each of two OKs
        bool played;
    };
    const Case cases[] = {
        {"a name with control characters", "x\ty\x01.rec", nullptr, {}, true},
        {"an operator's file of that name in the program folder", "a.rec",
         [](CardBrowser& t) { kdtest::writeFile(t.home / "a.rec", "operator's file"); }, {}, true},
        {"a file where the copies' folders belong", "a.rec",
         [](CardBrowser& t) {
             fs::remove_all(t.home / "tmp");
             kdtest::writeFile(t.home / "tmp", "operator's file");
         },
         {328}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeWindowsBetweenCases();
        fs::remove_all(home / "tmp");
        fs::remove(home / "a.rec");
        startCard(20, [&](camsim::CameraState& s) {
            s.cardFiles.erase(s.cardFiles.begin());
            s.cardFiles.insert(s.cardFiles.begin(), camsim::cardFileOf(c.cardName, bytesOf(card / "a.rec")));
        });
        ASSERT_NE(openLocalBrowser(), nullptr);
        browser->cmdLocalRec_Click();
        ASSERT_EQ(lines(browser->lstFile), cardLines());
        if (c.before)
            c.before(*this);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            prompts.clear();
            if (!session().LocalRecMode)
                browser->cmdLocalRec_Click();
            browser->lstFile->clearSelection();
            select(browser->lstFile, {0});
            const auto index = browser->lstFile->item(0)->data(Qt::UserRole).toULongLong();
            browser->cmdOk_Click();
            EXPECT_EQ(messages(), c.messages);
            const auto* shown = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
                QLatin1String(app::recording::kJpegPlayer));
            ASSERT_EQ(shown != nullptr, c.played);
            if (!c.played) {
                EXPECT_TRUE(prompts.back().text.contains(path(home / "tmp"))) << "the message names the file";
                EXPECT_EQ(requests(camsim::code::kGetLocalRecFile), 0);
                EXPECT_TRUE(browser->isVisible());
                continue;
            }
            const QString copy = playback().RecordingList.at(index).FileName;
            EXPECT_EQ(playback().PlaybackFile, copy) << "the line leads to its copy";
            EXPECT_EQ(bytesOf(copy.toStdString()), bytesOf(card / "a.rec"));
            EXPECT_EQ(playback().PlayFrameCount, 3);
            EXPECT_EQ(filesInTheTempFolder().size(), 1u);
            browser->show();
        }
        browser->cmdCancel_Click();
        kdtest::pumpEvents(0ms);
        if (c.played)
            EXPECT_TRUE(filesInTheTempFolder().empty()) << "the copies go with the browser";
        if (c.before)
            EXPECT_EQ(kdtest::readFile(fs::exists(home / "a.rec") ? home / "a.rec" : home / "tmp"), "operator's file");
        EXPECT_TRUE(playback().FetchedRecFiles.empty());
    }
}

// Message 234: the copy that cannot be played is deleted and forgotten, so
// that a recording saved later under any name is never deleted with the
// browser.
TEST_F(CardBrowser, ACopyDeletedAfterAFailedOpeningIsForgotten)
{
    startCard(20, [](camsim::CameraState& s) {
        s.cardFiles[0].content.assign(9000, 'x');
        s.cardFiles[0].size = 9000;
    });
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    select(browser->lstFile, {0});
    browser->cmdOk_Click();
    ASSERT_EQ(messages(), std::vector<int>{234});
    EXPECT_TRUE(playback().FetchedRecFiles.empty());
    EXPECT_TRUE(filesInTheTempFolder().empty());
    // The operator saves recordings under the card's name, in the program
    // folder and elsewhere; closing the browser leaves them.
    recordPictures(home / "a.rec", 12, 2);
    recordPictures(local / "a.rec", 12, 2);
    browser->cmdCancel_Click();
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(fs::exists(home / "a.rec"));
    EXPECT_TRUE(fs::exists(local / "a.rec"));
}

// A refused password: the prompt given up ends the listing in local mode;
// asked again and answered, the card is listed, the local side untouched.
TEST_F(CardBrowser, APasswordPromptCancelledThenAnswered)
{
    startCard();
    sim->setPassword(camsim::kAdministratorLevel, "secret");
    ASSERT_NE(openLocalBrowser(), nullptr);
    session().PasswordEntered = false;
    browser->cmdLocalRec_Click();
    expectLocalMode();
    EXPECT_EQ(requests(camsim::code::kGetLocalRecFileList), 0);
    typed = {"secret"};
    browser->cmdLocalRec_Click();
    EXPECT_TRUE(session().LocalRecMode);
    EXPECT_EQ(lines(browser->lstFile), cardLines());
    EXPECT_TRUE(fs::exists(local / "mine.rec"));
    EXPECT_TRUE(programFolderRecordings().empty());
}

// A card whose list names files outside the program folder: only plain
// names are listed, so nothing outside is fetched or written.
TEST_F(CardBrowser, AHostileCardListsOnlyPlainNames)
{
    startCard(20, [this](camsim::CameraState& s) {
        s.cardFiles.insert(s.cardFiles.begin(), camsim::cardFileOf("../up.rec", bytesOf(card / "a.rec")));
        s.cardFiles.insert(s.cardFiles.begin(), camsim::cardFileOf("/tmp/x.rec", bytesOf(card / "a.rec")));
    });
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    EXPECT_EQ(lines(browser->lstFile), cardLines());
}

// A file picked with Open File while the card is listed is the operator's
// own: closing the player leaves it on disk.
TEST_F(CardBrowser, AFilePickedWhileTheCardIsListedIsNeverTakenForACopy)
{
    startCard();
    ASSERT_NE(openLocalBrowser(), nullptr);
    browser->cmdLocalRec_Click();
    ASSERT_EQ(lines(browser->lstFile), cardLines());
    answers.push_back(Answer{Button::Ok, path(local / "mine.rec")});
    browser->cmdConfer_Click();
    player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(QLatin1String(app::recording::kJpegPlayer));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(playback().PlaybackFile, path(local / "mine.rec"));
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(0ms);
    EXPECT_TRUE(fs::exists(local / "mine.rec"));
    EXPECT_FALSE(session().LocalRecMode);
}

// The list file read record by record: one table of hostile records, and
// the two rules' limits (count 0, 257 records) and a count beyond the file.
TEST(CardList, HostileListsListOnlyPlainRecordingNames)
{
    kdtest::TempDir temp;
    struct Record {
        std::string name;  // at most 27 bytes are written
        std::int32_t count;
    };
    const auto writeList = [&](const std::vector<Record>& records, std::size_t extraBytes = 0) {
        std::string bytes;
        for (const Record& r : records) {
            std::string record(64, '\0');
            std::memcpy(record.data(), r.name.data(), std::min<std::size_t>(27, r.name.size()));
            record[28] = static_cast<char>(0xEA);  // year 2026
            record[29] = 0x07;
            std::memcpy(record.data() + 60, &r.count, 4);
            bytes += record;
        }
        bytes += std::string(extraBytes, 'x');
        const fs::path file = temp.path() / "list.lst";
        kdtest::writeFile(file, bytes);
        return QString::fromStdString(file.string());
    };
    const std::string exact27 = std::string(23, 'x') + ".rec";
    const std::vector<Record> hostile = {
        {"../x.rec", 1},   {"a/b.rec", 1},    {"a\\b.rec", 1}, {exact27, 1},  {std::string(27, 'y'), 1},
        {"CAPS.REC", 1},   {"..", 1},         {".", 1},        {"", 1},       {"ok.rec", 1},
        {std::string("two\0x.rec", 9), 1}, {"/abs.rec", 1},   {"zero.rec", 0}, {"after.rec", 1},
    };
    const app::recording::ListTextParts parts{QStringLiteral("/"), QStringLiteral(":"), QStringLiteral("-")};
    const auto names = [](const app::recording::CardList& list) {
        QStringList result;
        for (const std::size_t i : list.lines)
            result.append(list.entries[i].CardName);
        std::sort(result.begin(), result.end());
        return result;
    };
    const QString listFile = writeList(hostile, 30);
    const QString exact = QString::fromStdString(exact27);
    const QStringList plain = {QStringLiteral("after.rec"), QStringLiteral("ok.rec"), exact,
                               QStringLiteral("zero.rec")};
    using app::recording::CardListRule;
    // A count far beyond the file: the file's end ends the reading (a
    // partial record included).
    const auto listing = app::recording::readCardList(listFile, 1000000, CardListRule::Listing, parts);
    EXPECT_EQ(listing.entries.size(), hostile.size());
    EXPECT_EQ(names(listing), plain);
    // After a deletion: the record with count 0 ends the list (an entry, no line).
    const auto relisting = app::recording::readCardList(listFile, 1000000, CardListRule::AfterDeletion, parts);
    EXPECT_EQ(relisting.entries.size(), 13u);
    EXPECT_EQ(relisting.entries.back().CardName, "zero.rec");
    EXPECT_EQ(names(relisting), (QStringList{QStringLiteral("ok.rec"), exact}));
    // No entry of the card names a local file before it is fetched.
    for (const auto& entry : listing.entries)
        EXPECT_TRUE(entry.FileName.isEmpty()) << entry.CardName.toStdString();
    // A count below the file's records is the bound.
    EXPECT_EQ(app::recording::readCardList(listFile, 4, CardListRule::Listing, parts).entries.size(), 4u);

    // 300 records: a relisting takes 257, a listing all.
    const QString many = writeList(std::vector<Record>(300, Record{"m.rec", 1}));
    EXPECT_EQ(app::recording::readCardList(many, 300, CardListRule::AfterDeletion, parts).lines.size(), 257u);
    EXPECT_EQ(app::recording::readCardList(many, 300, CardListRule::Listing, parts).lines.size(), 300u);
    EXPECT_TRUE(app::recording::readCardList(QString::fromStdString((temp.path() / "missing.lst").string()), 5, CardListRule::Listing, parts)
                    .entries.empty());
}

}  // namespace
}  // namespace apptest

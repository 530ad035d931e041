#pragma once
// The recorded-file browser's tests: the session fixture (main control
// window, simulated camera) with the browser registered, a folder of
// recordings made by the recording engine, and stand-in players that record
// what the browser hands them.

#include "app/recording/frmVideo_Playback.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "app/recording/recorded_list.h"
#include "engine_recordings.h"
#include "session_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace apptest {

// A player form as the players offer it to the browser.
class StandInPlayer : public QWidget, public app::recording::PlayerTimeRedraw {
    Q_OBJECT

public:
    explicit StandInPlayer(const QString& name) { setObjectName(name); }
    void RedrawTime() override { ++redraws; }
    int redraws = 0;
};

class BrowserTest : public SessionTest {
protected:
    // What an opener found when it was called.
    struct Opening {
        QString opener;
        QString playbackFile;
        QStringList files;  // the serial-play list's file names
        int mpegMode = -1;
    };
    std::vector<Opening> openings;
    fs::path recA = dir / "rec A";  // a camera's folder (with a blank in its name)
    fs::path recB = dir / "recB";

    void SetUp() override
    {
        SessionTest::SetUp();
        app::recording::registerRecordingForms();
        app::recording::playback() = app::recording::PlaybackState{};
        app::recording::clearPlayerOpeners();
        fs::create_directories(recA);
        fs::create_directories(recB);
    }

    void TearDown() override
    {
        app::recording::clearPlayerOpeners();
        SessionTest::TearDown();
        app::recording::playback() = app::recording::PlaybackState{};
    }

    void record(const fs::path& file, int h1, int m1, int s1, int h2, int m2, int s2, int frames = 3)
    {
        recordings::record(file, recordings::at(2026, 12, 17, h1, m1, s1), recordings::at(2026, 12, 17, h2, m2, s2),
                           frames, dir / "LUMO.INI");
    }

    // The folder of the listing tests: both kinds, capital extensions,
    // hidden and non-recording files, a recording without frames, two
    // recordings with equal times, a name with "=", a folder named like a
    // recording.
    void fillFolder(const fs::path& folder)
    {
        record(folder / "20261217100000.rec", 10, 0, 0, 10, 4, 59, 5);
        record(folder / "20261217090000.rec", 9, 0, 0, 9, 0, 0, 1);
        record(folder / "door=20261217.rec", 8, 0, 0, 8, 0, 10);
        record(folder / "c.rec", 11, 0, 0, 11, 0, 30);
        record(folder / "b.rec", 11, 0, 0, 11, 0, 30);
        record(folder / "CAPS.REC", 7, 0, 0, 7, 0, 1);
        record(folder / "upper.Rec", 7, 0, 0, 7, 0, 2);
        record(folder / ".hidden.rec", 6, 0, 0, 6, 0, 1);
        record(folder / "20261217120000.m4r", 12, 0, 0, 12, 10, 0);
        record(folder / "SHOUT.M4R", 12, 0, 0, 12, 0, 1);
        record(folder / "empty.rec", 5, 0, 0, 5, 0, 1);
        recordings::patch(folder / "empty.rec", lumo::recfile::kFrameCountOffset, recordings::u32le(0));
        record(folder / "short.rec", 4, 0, 0, 4, 0, 1);
        fs::resize_file(folder / "short.rec", 100);
        kdtest::writeFile(folder / "notes.txt", "not a recording");
        kdtest::writeFile(folder / "text.rec", std::string(9000, 'x'));
        fs::create_directories(folder / "sub.rec");
    }

    static QString line(int h1, int m1, int s1, int h2, int m2, int s2)
    {
        return QString::asprintf("2026/12/17 %02d:%02d:%02d - 2026/12/17 %02d:%02d:%02d", h1, m1, s1, h2, m2, s2);
    }

    // The JPEG lines of fillFolder's folder, in display order.
    static QStringList jpegLines()
    {
        return {line(8, 0, 0, 8, 0, 10), line(9, 0, 0, 9, 0, 0), line(10, 0, 0, 10, 4, 59), line(11, 0, 0, 11, 0, 30),
                line(11, 0, 0, 11, 0, 30)};
    }

    // A camera connection file; no FOLDER key when folder is empty.
    void cameraFile(int number, const std::string& name, const fs::path& folder)
    {
        std::string text = uiText("comment", "1").toStdString() + "\r\n[CAMERA]\r\nNAME=" + name +
                           "\r\nIPAD=127.0.0.1\r\n";
        if (!folder.empty())
            text += "FOLDER=" + folder.string() + "\r\n";
        kdtest::writeFile(home / ("lumo" + std::to_string(number) + ".dat"), text + "[step]\r\npantil=15\r\n");
    }

    // Registers stand-in openers and players for both kinds.
    void registerStandInPlayers()
    {
        using namespace app::recording;
        for (const char* player : {kJpegPlayer, kMpegPlayer})
            app::core::forms::setLoader(QLatin1String(player), [player] { return new StandInPlayer(QLatin1String(player)); });
        for (const char* opener : {kOpenJpegPlaybackWait, kOpenMpegPlaybackWait}) {
            const QString name = QLatin1String(opener);
            setPlayerOpener(name, [this, name] {
                const PlaybackState& pb = playback();
                Opening o{name, pb.PlaybackFile, {}, pb.PlaybackMpegMode};
                for (const RecordingListEntry& entry : pb.SerialPlayList)
                    o.files.append(entry.FileName);
                openings.push_back(o);
                app::core::forms::get(playerOf(pb.PlaybackMpegMode))->show();
            });
        }
    }

    static int redraws(const char* player)
    {
        auto* form = app::core::forms::loaded<StandInPlayer>(QLatin1String(player));
        return form ? form->redraws : 0;
    }

    app::recording::frmVideo_Playback* openBrowser()
    {
        auto* browser = app::core::forms::get<app::recording::frmVideo_Playback>(QStringLiteral("frmVideo_Playback"));
        if (browser)
            browser->show();
        return browser;
    }

    static QStringList lines(const QListWidget* list)
    {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result.append(list->item(i)->text());
        return result;
    }

    static void select(QListWidget* list, const std::vector<int>& rows)
    {
        for (const int row : rows)
            list->setCurrentRow(row, QItemSelectionModel::Select);
    }

    static QString path(const fs::path& p) { return QString::fromStdString(p.string()); }
};

}  // namespace apptest

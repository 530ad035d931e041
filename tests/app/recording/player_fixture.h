#pragma once
// The JPEG player's tests: the browser's fixture with the real player and
// openers registered, recordings of the simulated camera's pictures made by
// the recording engine, and the player opened on a serial-play list with
// its clocks held, so that each tick is stepped by hand.

#include "app/core/form_timer.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "browser_fixture.h"
#include "camera_frames.h"
#include "lumo/recordplay/recording_engine.h"
#include "tools/camsim/jpeg_encoder.h"
#include "tools/camsim/test_pattern.h"

#include <QLabel>
#include <QListWidget>
#include <QSlider>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace apptest {

class PlayerTest : public BrowserTest {
protected:
    app::recording::frmWork_Playback_Jpeg* player = nullptr;

    void SetUp() override
    {
        app::core::FormTimer::holdAll(true);
        BrowserTest::SetUp();
        app::recording::registerJpegPlayer();
        app::core::session().TsEnable = false;  // pictures without the time stamp
        app::core::session().TwipsPerPixelX = 15;
        app::core::session().TwipsPerPixelY = 15;
    }

    void TearDown() override
    {
        BrowserTest::TearDown();
        app::core::FormTimer::holdAll(false);
    }

    // Records `frames` pictures of the simulated camera (frame numbers from
    // `firstNumber`), `width` by `height`, one second apart from h:00:00
    // with `ms` milliseconds; gives the JPEG files recorded, in order.
    std::vector<camsim::Bytes> recordPictures(const fs::path& file, int hour, int frames, int width = 160,
                                              int height = 120, std::uint32_t firstNumber = 0, int ms = 0)
    {
        std::vector<camsim::Bytes> jpegs;
        lumo::recordplay::RecordingEngine engine(dir / "LUMO.INI");
        engine.setFreeSpaceProvider([](const fs::path&) { return 1e12; });
        auto* handle = engine.OpenRecordFile(file);
        EXPECT_NE(handle, nullptr) << file;
        if (!handle)
            return jpegs;
        for (int i = 0; i < frames; ++i) {
            lumo::SystemTime stamp = recordings::at(2026, 12, 17, hour, i / 60, i % 60);
            stamp.milliseconds = static_cast<std::uint16_t>(ms);
            const auto jpeg = cameraFrame(camsim::renderTestPattern(width, height, firstNumber + i), stamp);
            EXPECT_TRUE(jpeg.has_value());
            if (!jpeg)
                return jpegs;
            EXPECT_EQ(engine.WriteRecordFrame(handle, *jpeg, std::string_view(), stamp, 11), jpeg->size());
            jpegs.push_back(*jpeg);
        }
        engine.CloseRecordFile(handle, 11);
        return jpegs;
    }

    // The serial-play list of `files`, each line named by its file, the
    // first to be opened.
    void chooseForPlay(const std::vector<fs::path>& files)
    {
        auto& pb = app::recording::playback();
        pb.SerialPlayList.clear();
        for (const fs::path& file : files) {
            app::recording::RecordingListEntry entry;
            entry.FileName = path(file);
            entry.ListText = QString::fromStdString(file.filename().string());
            pb.SerialPlayList.push_back(entry);
        }
        pb.PlaybackFile = pb.SerialPlayList.empty() ? QString() : pb.SerialPlayList.front().FileName;
    }

    // Opens the list through the opener of local recordings.
    app::recording::frmWork_Playback_Jpeg* openPlayer(const std::vector<fs::path>& files)
    {
        chooseForPlay(files);
        app::recording::callPlayerOpener(QLatin1String(app::recording::kOpenJpegPlaybackWait));
        player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
            QLatin1String(app::recording::kJpegPlayer));
        if (player)
            player->RedrawTime();
        return player;
    }

    // A left click on an image button: press, release, click.
    void click(QLabel* button)
    {
        player->button_MouseDown(button, 1);
        if (button == player->imgStop)
            player->imgStop_MouseUp(1);
        player->button_Click(button);
    }

    // Ticks the play clock while it runs, at most `limit` times; the ticks made.
    int playOut(int limit = 1000)
    {
        int ticks = 0;
        while (player->tmrSlideShow.enabled() && ticks < limit) {
            player->tmrSlideShow.tick();
            ++ticks;
        }
        return ticks;
    }

    // Names for the frames of recordings, by their bytes: `name` followed
    // by the frame's number from 1 ("b1", "b2", ...).
    using FrameNames = std::map<std::string, std::string>;
    static void nameFrames(FrameNames& names, const std::string& name, const std::vector<camsim::Bytes>& jpegs)
    {
        for (std::size_t i = 0; i < jpegs.size(); ++i)
            names[std::string(jpegs[i].begin(), jpegs[i].end())] = name + std::to_string(i + 1);
    }
    static std::set<std::string> frameNames(const std::string& name, int frames)
    {
        std::set<std::string> all;
        for (int i = 1; i <= frames; ++i)
            all.insert(name + std::to_string(i));
        return all;
    }

    // Plays the list from its shown line to its end, the clock ticked by
    // hand; the frames each list line showed, as the names of the frame
    // files the player extracted for it ("?" for a frame of none).
    std::map<int, std::set<std::string>> playShowingFrames(const FrameNames& names)
    {
        std::map<int, std::set<std::string>> shown;
        const auto note = [this, &names, &shown] {
            if (!exists(player->m_FrameTmpFile))
                return;
            const auto name = names.find(kdtest::readFile(player->m_FrameTmpFile.toStdString()));
            shown[player->lstFileList->currentRow()].insert(name == names.end() ? "?" : name->second);
        };
        note();
        const QMetaObject::Connection slider = QObject::connect(player->sldPictBar, &QSlider::valueChanged, note);
        const QMetaObject::Connection line = QObject::connect(player->lstFileList, &QListWidget::currentRowChanged, note);
        click(player->imgPlay);
        EXPECT_LT(playOut(), 1000);
        QObject::disconnect(slider);
        QObject::disconnect(line);
        return shown;
    }

    static int picture(const QWidget* control) { return app::recording::PlayerWindow::pictureOf(control); }

    static bool exists(const QString& file) { return !file.isEmpty() && fs::exists(file.toStdString()); }
};

}  // namespace apptest

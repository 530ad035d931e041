#pragma once
// Shared set-up for the camera session's tests: the program's forms with
// the real camera and streaming controls (loaded by ProgID), the main
// control window on show, camera connection files in a private program
// folder, and simulated cameras on loopback that the tests script. The
// camera windows are aimed at the simulator's ports as they load; prompts
// are kept and answered from `answers`, and the password dialog is typed
// into from `typed` (no entry left: Cancel).

#include "app/workforms/workforms.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/hosted_control.h"
#include "app/core/ui_text.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frmCamW_Mpeg4.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/liveview/liveview_forms.h"
#include "app_core_fixture.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/simulator.h"

#include <QComboBox>
#include <QLineEdit>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace apptest {

using namespace std::chrono_literals;

// The UI text of the delivered file.
inline QString uiText(const char* section, const char* key)
{
    app::core::session().LocalizeFile = deliveredUiTextFile();
    return app::core::GetLangText(QLatin1String(section), QLatin1String(key));
}

class SessionTest : public AppCoreTest {
public:
    // Reached by the scripts of table-driven tests.
    std::unique_ptr<camsim::Simulator> sim;
    std::unique_ptr<camsim::RtspResponder> rtsp;

protected:
    std::deque<QString> typed;   // passwords typed into the password dialog, in turn
    app::liveview::frm_Main_ControlBig* main = nullptr;

    void SetUp() override
    {
        AppCoreTest::SetUp();
        prompts.clear();
        answers.clear();
        typed.clear();
        app::core::SessionState& s = app::core::session();
        s.AppPath = home;
        s.SettingsIni = home / "Lumo.ini";
        s.LocalizeFile = deliveredUiTextFile();
        s.TimeoutLAN = QStringLiteral("200");
        s.TimeoutWAN = 400;
        s.DefaultRecFolder = QString::fromStdString(home.string());
        fs::current_path(home);
        app::workforms::registerWorkForms();
        app::liveview::registerLiveviewForms();
        aimCameraWindowsAtSimulators();
        // A control a procedure asks a loaded form for and does not find
        // fails the test: the form and the procedure disagree.
        app::core::setMissingControlHandler([](const QString& form, const QString& control) {
            ADD_FAILURE() << form.toStdString() << " has no control " << control.toStdString();
        });
        script_.emplace([this](const Prompt& prompt) { return answer(prompt); });
    }

    void TearDown() override
    {
        app::core::setMissingControlHandler({});
        app::core::forms::unloadAll();
        kdtest::pumpEvents(0ms);
        script_.reset();
        rtsp.reset();
        sim.reset();
        AppCoreTest::TearDown();
    }

    // A simulated camera of `type`, answering at once.
    camsim::Simulator& startCamera(int type, std::function<void(camsim::CameraState&)> change = {})
    {
        camsim::SimulatorOptions options;
        options.startFlagSet = false;
        sim = std::make_unique<camsim::Simulator>(options);
        sim->updateState([&](camsim::CameraState& st) {
            st.identity = {12, static_cast<std::int16_t>(type), 110};
            if (change)
                change(st);
        });
        EXPECT_TRUE(sim->start()) << sim->lastError();
        return *sim;
    }

    // The simulated camera's RTSP server, following its picture settings.
    void startRtsp()
    {
        camsim::RtspResponderOptions options;
        options.formatSource = [camera = sim.get()] {
            camsim::StreamFormat format = camsim::streamFormatOf(camera->state());
            format.govFrames = 2;
            return format;
        };
        rtsp = std::make_unique<camsim::RtspResponder>(options);
        EXPECT_TRUE(rtsp->start()) << rtsp->lastError();
    }

    // Writes camera connection file lumo<number>.dat for the simulator.
    fs::path writeCameraFile(int number, const std::string& name, const std::string& extra = {})
    {
        const fs::path file = home / ("lumo" + std::to_string(number) + ".dat");
        kdtest::writeFile(file, uiText("comment", "1").toStdString() + "\r\n[CAMERA]\r\nNAME=" + name
                                    + "\r\nIPAD=127.0.0.1\r\nFOLDER=" + home.string() + "\r\n[step]\r\npantil=15\r\n"
                                    + extra);
        return file;
    }

    // Loads and shows the main control window (which lists the camera files).
    app::liveview::frm_Main_ControlBig* showMainWindow()
    {
        main = app::core::forms::get<app::liveview::frm_Main_ControlBig>("frm_Main_ControlBig");
        main->show();
        return main;
    }

    // Chooses camera list entry `index`, which connects it.
    void choose(int index) { main->cmbCam->setCurrentIndex(index); }

    int requests(std::uint16_t command) const
    {
        int n = 0;
        for (const camsim::LogEntry& entry : sim->log())
            n += entry.command == command ? 1 : 0;
        return n;
    }

    // The numbers of the numbered messages shown, in order, told by their
    // text (two messages of one text give the lower number).
    std::vector<int> messages() const
    {
        static const std::vector<std::pair<QString, int>> texts = [] {
            std::vector<std::pair<QString, int>> all;
            for (const char* section : {"MSG_QUESTION", "MSG_EXCLAMATION", "MSG_CRITICAL", "MSG_INFORMATION"})
                for (int n = 100; n <= 402; ++n)
                    if (const QString text = uiText(section, std::to_string(n).c_str()); !text.isEmpty())
                        all.emplace_back(text, n);
            return all;
        }();
        std::vector<int> numbers;
        for (const Prompt& prompt : prompts) {
            if (prompt.kind != platform::presenter::PromptKind::Message)
                continue;
            // The whole text, else its first line (a text followed by a
            // question), else its last (an extra text before the text).
            const QStringList lines = prompt.text.split(QLatin1Char('\n'));
            for (const QString& candidate : {prompt.text, lines.front(), lines.back()}) {
                const auto match = std::find_if(texts.begin(), texts.end(),
                                                [&](const auto& entry) { return entry.first == candidate; });
                if (match != texts.end()) {
                    numbers.push_back(match->second);
                    break;
                }
            }
        }
        return numbers;
    }

    int dialogsShown(const char* name) const
    {
        int n = 0;
        for (const Prompt& prompt : prompts)
            n += prompt.kind == platform::presenter::PromptKind::Dialog && prompt.text == QLatin1String(name) ? 1 : 0;
        return n;
    }

private:
    Answer answer(const Prompt& prompt)
    {
        prompts.push_back(prompt);
        if (prompt.kind == platform::presenter::PromptKind::Dialog
            && prompt.text == QLatin1String("frmWork_Password_Cport")) {
            if (typed.empty())
                return Answer{Button::Cancel, {}};
            if (QWidget* dialog = app::core::forms::loaded("frmWork_Password_Cport"))
                dialog->findChild<QLineEdit*>("txtPassword")->setText(typed.front());
            typed.pop_front();
            return Answer{Button::Ok, {}};
        }
        if (answers.empty())
            return platform::presenter::defaultAnswer(prompt);
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    void aimCameraWindowsAtSimulators()
    {
        app::core::forms::setLoader("frmCamW_P8", [this] {
            auto* window = new app::liveview::frmCamW_P8();
            if (sim)
                window->Lumo1->put("CameraPort", std::int32_t(sim->port()));
            return window;
        });
        app::core::forms::setLoader("frmCamW_Mpeg4", [this] {
            auto* window = new app::liveview::frmCamW_Mpeg4();
            if (sim)
                window->Quimbrel1->put("CameraPort", std::int32_t(sim->port()));
            window->Quimbrel1->put("RtspPort", std::int32_t(rtsp ? rtsp->port() : 1));
            window->Quimbrel1->put("RtpRecvPort", std::int32_t(0));
            return window;
        });
    }

    std::optional<platform::presenter::ScopedScript> script_;
};

// A child process of the test program, as /proc shows it.
struct ChildOfTest {
    pid_t pid;
    char state;           // 'Z': ended and not yet reaped
    std::string command;  // the program path it was started with
};

// The test program's child processes, the ended ones not yet reaped among
// them.
inline std::vector<ChildOfTest> childrenOfTest()
{
    std::vector<ChildOfTest> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (name) state ppid ...", the name possibly holding blanks and
        // parentheses.
        // A process may end while it is read: its files then read as empty
        // (an ifstream read by iterators would throw on the read error).
        const std::string stat = kdtest::readFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2 || parent != ::getpid())
            continue;
        const std::string cmdline = kdtest::readFile(entry.path() / "cmdline");
        const std::string command = cmdline.substr(0, cmdline.find('\0'));
        children.push_back({static_cast<pid_t>(std::stol(name)), state, command});
    }
    return children;
}

// The test program's children that ended and were not reaped: zombies.
inline std::vector<pid_t> zombieChildren()
{
    std::vector<pid_t> zombies;
    for (const ChildOfTest& child : childrenOfTest())
        if (child.state == 'Z')
            zombies.push_back(child.pid);
    return zombies;
}

// The camera answers the registration with `word` and registers nothing.
inline void answerRegistrationWith(camsim::Simulator& camera, std::int16_t word)
{
    camera.addCommand(camsim::headerCommand(camsim::code::kAlarmRegister, "alarm_register", 14,
                                            [word](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
                                                r.writer().i16(camsim::kReplyResultOffset, word);
                                            }));
}
}  // namespace apptest

#pragma once

// The script interpreter of the automation host: drives one control through
// its dispatch table, line by line, and prints results and events.
//
// Script language (one command a line; see kScriptHelp for the full text):
//
//   # comment
//   set Timeout 500                 property put by name (or by DISPID: set #3 500)
//   get CameraPort                  prints: CameraPort = 4000 (I4)
//   call GetVersion out:I2 out:I2   method by name or #dispid; prints
//                                   GetVersion -> 0 (I2) [TypeNumber=11 (I2), ProgramVersion=300 (I2)]
//   call SetFrameSize 320 240       arguments convert to the declared parameter types
//   call GetMotorTable bytes:36     a zeroed 36-byte buffer passed in place; printed as hex after the call
//   call Foo "text with spaces"     strings in double quotes with \" and \\ escapes
//   wait 1500                       pumps the event loop for 1500 ms (events print as they fire)
//   waitevent NewImage 5000         pumps until that event fired or the time is up
//   list                            prints the dispatch and event tables
//   properties                      opens the control's property pages (its OnProperties())
//   answer Yes "/tmp/a file.rec"    queues answers for the next prompts
//   window                          prints: window at 440 190 (the control's top-left on the screen)
//   screenshot /tmp/shot.png        saves the shown window as a PNG
//   quit
//
// Events print as "event NewImage()" or "event ChangePanTilt(Pan=12 (I4), Tilt=-3 (I4))".
// Every prompt of the control (message box, question, dialog, chooser) is
// answered at once from the queued answers, else with its default button,
// and prints as: prompt: message "caption" "text" -> OK
// A failed line prints "error: line N: <what>" and marks the run failed.

#include "platform/automation/automation_object.h"
#include "platform/presenter/presenter.h"
#include "script_lexer.h"

#include <QMetaObject>
#include <QPoint>

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QEventLoop;

namespace axhost {

extern const char* const kScriptHelp;

// The window a host shows the control in, for the commands `window` and
// `screenshot` (they fail while the host has none).
struct HostWindow {
    // The control's top-left corner on the screen once the window shows;
    // nothing when it did not come on the screen.
    std::function<std::optional<QPoint>()> position;
    // Saves the window as a PNG file; false when it cannot be written.
    std::function<bool(const std::string& file)> screenshot;
};

class ScriptHost {
public:
    // Receives every printed line (without the line break).
    using Output = std::function<void(const std::string& line)>;

    ScriptHost(platform::automation::AutomationObject& control, Output output);
    ~ScriptHost();

    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs one line. False (and an error line printed) when it failed.
    bool runLine(std::string_view line, int lineNumber);
    // Runs lines until the end, `quit` or stop(). True when no line failed.
    bool run(std::istream& in);

    // The window the control is shown in (a host without one sets nothing).
    void setWindow(HostWindow window) { window_ = std::move(window); }

    // Ends a running wait at once and makes run() stop after the current line.
    // Safe to call from a timer or event handler while a wait pumps events.
    void stop();

    bool failed() const { return failed_; }
    bool quitRequested() const { return quit_; }
    bool stopped() const { return stopped_; }

private:

    bool fail(int lineNumber, const std::string& what);
    // One late-bound call as set, get and call make it: the member named by
    // words[1], the arguments built from words[2...].
    struct Invocation {
        std::string name;
        const platform::automation::Member* member = nullptr;
        std::vector<platform::automation::Variant> args;
        platform::automation::Variant result;
    };
    // False (the failure already reported) when the member, an argument or
    // the call fails.
    bool invokeWords(const std::vector<Token>& words, platform::automation::MemberKind kind, int line, Invocation& call);
    bool doSet(const std::vector<Token>& words, int line);
    bool doGet(const std::vector<Token>& words, int line);
    bool doCall(const std::vector<Token>& words, int line);
    bool doWait(const std::vector<Token>& words, int line);
    bool doWaitEvent(const std::vector<Token>& words, int line);
    bool doAnswer(const std::vector<Token>& words, int line);
    bool doWindow(int line);
    bool doScreenshot(const std::vector<Token>& words, int line);
    void doList();
    bool doProperties(int line);
    // The presenter script: the next queued answer (or the default one),
    // printed with the prompt.
    platform::presenter::Answer onPrompt(const platform::presenter::Prompt& prompt);
    void onEvent(std::int32_t dispid, const QString& name, const std::vector<platform::automation::Variant>& args);
    // Runs the event loop for up to `ms` or until `done` (if set) turns true.
    void pump(int ms, const std::function<bool()>& done);

    platform::automation::AutomationObject& control_;
    Output output_;
    HostWindow window_;
    QMetaObject::Connection connection_;
    QEventLoop* loop_ = nullptr;
    std::function<bool()> loopDone_;
    std::map<std::int32_t, int> pendingEvents_;  // fired, not yet taken by waitevent
    std::deque<std::string> answers_;             // queued by `answer`, taken by prompts
    int currentLine_ = 0;                         // the line being run (for prompt errors)
    platform::presenter::Script previousScript_;
    bool failed_ = false;
    bool quit_ = false;
    bool stopped_ = false;
};

}  // namespace axhost

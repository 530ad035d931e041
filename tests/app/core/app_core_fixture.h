#pragma once
// Shared set-up for the application core's tests: a private program folder
// and registry stores, a fresh session record and form registry, the
// current directory put back afterwards, and a presenter script that keeps
// every prompt and answers it from `answers` (else with its default), so no
// prompt ever waits.

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "platform/paths/paths.h"
#include "platform/presenter/presenter.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;
using platform::presenter::Answer;
using platform::presenter::Button;
using platform::presenter::Prompt;

// The UI-text file delivered with the program.
inline fs::path deliveredUiTextFile()
{
    return fs::path(KD_SOURCE_DIR) / "localize" / "Lumo.ini";
}

class AppCoreTest : public ::testing::Test {
protected:
    kdtest::TempDir dir;
    fs::path home = dir / "home";
    fs::path runtime = dir / "run";  // the user's runtime folder
    std::vector<Prompt> prompts;
    std::deque<Answer> answers;
    // When set, sees each prompt first; an answer it gives closes the prompt
    // (which is then neither kept nor taken from `answers`).
    std::function<std::optional<Answer>(const Prompt&)> actFirst;

    void SetUp() override
    {
        savedCwd_ = fs::current_path();
        fs::create_directories(home);
        ::setenv("KDM5U_HOME", home.c_str(), 1);
        // The instance lock of each test's program folder in a runtime
        // folder of the test's own.
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime_ = saved;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("KDM5U_REGISTRY_USER", (dir / "user-registry.ini").c_str(), 1);
        ::setenv("KDM5U_REGISTRY_MACHINE", (dir / "machine-registry.ini").c_str(), 1);
        platform::paths::resetForTests();
        app::core::forms::unloadAll();
        app::core::session() = app::core::SessionState{};
        script_.emplace([this](const Prompt& prompt) {
            if (actFirst)
                if (std::optional<Answer> answer = actFirst(prompt))
                    return *answer;
            prompts.push_back(prompt);
            if (answers.empty())
                return platform::presenter::defaultAnswer(prompt);
            const Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        // A program end the test queued (the main window's close) is
        // dropped: run, it would mark the application as quitting, and every
        // event loop of the later tests would end at once.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        app::core::forms::unloadAll();
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        script_.reset();
        fs::current_path(savedCwd_);
        ::unsetenv("KDM5U_REGISTRY_MACHINE");
        ::unsetenv("KDM5U_REGISTRY_USER");
        ::unsetenv("KDM5U_HOME");
        if (savedRuntime_)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        platform::paths::resetForTests();
        app::core::session() = app::core::SessionState{};
    }

    // Writes a UI-text file and makes it the session's.
    fs::path useUiText(const std::string& content)
    {
        const fs::path file = dir / "localize" / "Lumo.ini";
        fs::create_directories(file.parent_path());
        kdtest::writeFile(file, content);
        app::core::session().LocalizeFile = file;
        return file;
    }

private:
    fs::path savedCwd_;
    std::optional<std::string> savedRuntime_;
    std::optional<platform::presenter::ScopedScript> script_;
};

// The value of section/key of a profile file, nullopt when missing.
std::optional<std::string> iniValue(const fs::path& file, const char* section, const char* key);

// The comment line the program writes first in a camera file.
inline const QString kCameraFileComment = QStringLiteral("; Camera connection file");

}  // namespace apptest

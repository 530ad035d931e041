#pragma once
// Shared set-up for the camera file dialogs' tests: the session set-up with
// the program's forms, a stand-in folder chooser (frmWork_ChoiceDir) that
// gives back `chosenFolder` or is cancelled, registered external
// controllers, and the camera connection files read back with Python's
// configparser, an INI reader independent of the program's own.

#include "app/core/external_controllers.h"
#include "app/core/form_show.h"
#include "session_fixture.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

// The sections of a file as configparser reads them: name to its keys and
// values in file order (key names kept as written).
using IniPairs = std::vector<std::pair<std::string, std::string>>;
using IniSections = std::map<std::string, IniPairs>;

inline std::optional<IniSections> readWithConfigparser(const fs::path& file)
{
    static const char* const kScript =
        "import configparser, json, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "p.optionxform = str\n"
        "with open(sys.argv[1], encoding='latin-1') as f:\n"
        "    p.read_file(f)\n"
        "print(json.dumps([[s, list(p[s].items())] for s in p.sections()]))\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(kScript),
                                             QString::fromStdString(file.string())});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "configparser could not read " << file << ": " << python.readAllStandardError().toStdString();
        return std::nullopt;
    }
    IniSections sections;
    for (const QJsonValue section : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        IniPairs& pairs = sections[section.toArray().at(0).toString().toStdString()];
        for (const QJsonValue pair : section.toArray().at(1).toArray())
            pairs.emplace_back(pair.toArray().at(0).toString().toStdString(), pair.toArray().at(1).toString().toStdString());
    }
    return sections;
}

// The value of one key as configparser reads it; nullopt when missing.
inline std::optional<std::string> configValue(const IniSections& sections, const std::string& section,
                                              const std::string& key)
{
    const auto found = sections.find(section);
    if (found == sections.end())
        return std::nullopt;
    for (const auto& [name, value] : found->second)
        if (name == key)
            return value;
    return std::nullopt;
}

class CameraFileDialogs : public SessionTest {
protected:
    // What the stand-in folder chooser gives back; nullopt: it is cancelled.
    std::optional<QString> chosenFolder;
    int choosersShown = 0;

    void SetUp() override
    {
        SessionTest::SetUp();
        app::core::forms::setLoader(QStringLiteral("frmWork_ChoiceDir"), [] {
            auto* chooser = new QDialog();
            chooser->setObjectName(QStringLiteral("frmWork_ChoiceDir"));
            return chooser;
        });
        chooserScript_.emplace([this](const Prompt& prompt) {
            if (prompt.kind == platform::presenter::PromptKind::Dialog && prompt.text == QLatin1String("frmWork_ChoiceDir")) {
                ++choosersShown;
                app::core::SessionState& s = app::core::session();
                s.FolderDlgCancelled = !chosenFolder;
                if (chosenFolder)
                    s.ChosenFolder = *chosenFolder;
                return Answer{chosenFolder ? Button::Ok : Button::Cancel, {}};
            }
            prompts.push_back(prompt);
            if (answers.empty())
                return platform::presenter::defaultAnswer(prompt);
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        });
    }

    void TearDown() override
    {
        chooserScript_.reset();
        SessionTest::TearDown();
    }

    // Registers an external controller program in the machine-wide store
    // (which the program only reads).
    void registerController(const std::string& name)
    {
        const fs::path store = dir / "machine-registry.ini";
        const std::string before = fs::exists(store) ? kdtest::readFile(store) : std::string();
        kdtest::writeFile(store, before + "[" + app::core::kExternalControlKey + "\\" + name + "]\nexe=s:/opt/" + name + "\n");
    }

    // Opens the page `name` as the main window's menus do (showForm, modal):
    // the real dialogs run their own event loops, the call returns once the
    // page closes, and the page is unloaded then. `steps` act on the pages from those event loops, each once
    // its page is showing; a watchdog closes every page when they stall.
    struct Step {
        const char* page;
        std::function<void(QWidget&)> act;
    };
    void openAndWait(const QString& name, std::vector<Step> steps)
    {
        const platform::presenter::ScopedScript realDialogs({});
        auto remaining = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
        auto next = std::make_shared<std::function<void()>>();
        *next = [remaining, next] {
            if (remaining->empty())
                return;
            QWidget* page = app::core::forms::loaded(QLatin1String(remaining->front().page));
            if (!page || !page->isVisible()) {
                QTimer::singleShot(10, *next);
                return;
            }
            const Step step = remaining->front();
            remaining->pop_front();
            // The next step waits in the event loop this one may open.
            QTimer::singleShot(10, *next);
            step.act(*page);
        };
        QTimer::singleShot(10, *next);
        bool stalled = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            stalled = true;
            for (const QString& form : app::core::forms::registeredNames())
                if (QWidget* page = app::core::forms::loaded(form); page && page->isVisible() && form.startsWith("frmFile_"))
                    page->hide();
        });
        watchdog.start(60000);
        ASSERT_TRUE(app::core::showForm(name, app::core::Showing::Modal));
        watchdog.stop();
        EXPECT_FALSE(stalled) << "the pages stalled";
        EXPECT_TRUE(remaining->empty()) << remaining->size() << " steps not taken";
        *next = {};  // breaks the cycle of the step chain
    }

    static QString path(const fs::path& file) { return QString::fromStdString(file.string()); }

private:
    std::optional<platform::presenter::ScopedScript> chooserScript_;
};

}  // namespace apptest

#pragma once
// Shared set-up for the camera file dialogs' tests: the session set-up with
// the program's forms, a stand-in folder chooser (frmWork_ChoiceDir) that
// gives back `chosenFolder` or is cancelled, registered external
// controllers, and the camera connection files read back with Python's
// configparser, an INI reader independent of the program's own.

#include "app/core/external_controllers.h"
#include "session_fixture.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <map>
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

    static QString path(const fs::path& file) { return QString::fromStdString(file.string()); }

private:
    std::optional<platform::presenter::ScopedScript> chooserScript_;
};

}  // namespace apptest

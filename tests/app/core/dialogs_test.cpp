// The file dialogs and the folder chooser as the presenter sees them (where
// they open, what they filter, what they give back), and the MAC-address
// box with the real camera control.

#include "app/workforms/workforms.h"
#include "app/core/file_dialog.h"
#include "app/workforms/frm_Mac_Address.h"
#include "app/workforms/frmWork_OpeningSplash.h"
#include "app/core/hosted_control.h"
#include "app_core_fixture.h"

#include <QDir>
#include <QLabel>

namespace apptest {
namespace {

using app::core::BrowseForFolder;
using app::core::ShowFileDialog;
using platform::presenter::PromptKind;

// The folder remembered by the file dialogs outlives a single test, so it is reset both before and
// after each one. Otherwise the first dialog of a test would open wherever an earlier test had
// chosen a file.
class FileDialogs : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::core::resetFileDialogFolderForTests();
        // A first dialog opens in the current folder, so that folder is set to a known one.
        fs::current_path(dir.path());
    }
    void TearDown() override
    {
        app::core::resetFileDialogFolderForTests();
        AppCoreTest::TearDown();
    }

    // These build the replies that a test queues in answers; the prompts take them in the order
    // they are listed, and a cancel carries no path.
    static Answer choose(const QString& path) { return Answer{Button::Ok, path}; }
    static Answer cancel() { return Answer{Button::Cancel, {}}; }
};

TEST_F(FileDialogs, TheNextDialogOpensWhereTheLastFileWasChosen)
{
    const QString wav = QString::fromStdString((dir / "sounds" / "bell.wav").string());
    // The filter consists of label and pattern, each ended by a NUL. The NULs are appended as
    // QChar because QString keeps its own length, whereas a plain C string would end at the first
    // one.
    const QString filter = QStringLiteral(" (*.wav)") + QChar(u'\0') + QStringLiteral("*.wav") + QChar(u'\0');

    // The chosen path is given with blanks around it and is expected back without them. Neither
    // the sounds folder nor bell.wav is created here, so the dialog must not insist that the file
    // exists.
    answers = {choose(QStringLiteral("  ") + wav + QStringLiteral("  ")), cancel(),
               choose(QStringLiteral("/tmp/out.bmp"))};
    EXPECT_EQ(ShowFileDialog(app::core::kOpenFile, nullptr, "Choose a File", filter), wav);
    EXPECT_EQ(ShowFileDialog(app::core::kOpenFile, nullptr, "Choose a File", filter), QString());
    EXPECT_EQ(ShowFileDialog(app::core::kSaveFile, nullptr, "Save", QString()), QStringLiteral("/tmp/out.bmp"));

    // The prompts are indexed below, so their number has to be right first.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("Choose a File"));
    EXPECT_EQ(prompts[0].text, QDir::currentPath());                        // the first one: the current folder
    EXPECT_EQ(prompts[0].filter, QStringLiteral("(*.wav)"));
    // The remembered folder goes from the current one to sounds/ after the first answer, stays
    // there through the cancel, and becomes /tmp/ after the save. It is kept with its closing
    // slash.
    EXPECT_EQ(prompts[1].text, QString::fromStdString((dir / "sounds").string()) + "/");  // the chosen file's
    EXPECT_EQ(prompts[2].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts[2].text, prompts[1].text);                              // a cancel keeps it
    EXPECT_EQ(app::core::fileDialogFolder(), QStringLiteral("/tmp/"));
}

TEST_F(FileDialogs, OtherModesShowNothing)
{
    // A mode that is neither open nor save gives an empty path, the same result as a cancel, so
    // the empty prompt list is what shows that no dialog was raised.
    EXPECT_EQ(ShowFileDialog(0, nullptr, "x", QString()), QString());
    EXPECT_EQ(ShowFileDialog(3, nullptr, "x", QString()), QString());
    EXPECT_TRUE(prompts.empty());
}

TEST(FileDialogFilters, PairsBecomeNameFilters)
{
    const QChar nul(u'\0');
    // A label that already contains its pattern is just trimmed, otherwise the patterns are added
    // in brackets with semicolons turned into blanks: "*.exe;*.sh" becomes "(*.exe *.sh)". Several
    // pairs are joined by ";;", the separator Qt expects, and a label without a pattern is
    // dropped.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" (*.wav)") + nul + "*.wav" + nul, QStringLiteral("(*.wav)")},
        {QStringLiteral("Programs") + nul + "*.exe;*.sh" + nul, QStringLiteral("Programs (*.exe *.sh)")},
        {QStringLiteral("Sounds") + nul + "*.wav" + nul + "All" + nul + "*" + nul,
         QStringLiteral("Sounds (*.wav);;All (*)")},
        {QString(), QString()},
        {QStringLiteral("Dangling") + nul, QString()},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(app::core::nameFiltersFrom(filter), expected) << expected.toStdString();
}

TEST_F(FileDialogs, TheFolderChooserStartsAtAnExistingStartElseAtHomeAndGivesOnlyFolders)
{
    const QString existing = QString::fromStdString(dir.path().string());
    const QString file = QString::fromStdString((dir / "a.txt").string());
    kdtest::writeFile(dir / "a.txt", "x");

    // One answer per call below, in the same order. The first three accept the folder, so those
    // calls differ just in their start: an existing folder, none, and one that is missing. The
    // last two test the results for a cancel and for a path that is a file.
    answers = {choose(existing), choose(existing), choose(existing), cancel(), choose(file)};
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a Folder", existing), existing);
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a Folder", QString()), existing);
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a Folder", existing + "/missing"), existing);
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a Folder", existing), QString());
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose a Folder", existing), QString());  // a file is no folder

    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0].kind, PromptKind::Folder);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("Choose a Folder"));
    EXPECT_EQ(prompts[0].text, existing);
    // An empty start and a missing one both fall back to the home folder, while the caller still
    // receives the folder that was chosen.
    EXPECT_EQ(prompts[1].text, QDir::homePath());
    EXPECT_EQ(prompts[2].text, QDir::homePath());
}

class MacAddressBox : public AppCoreTest {};

TEST_F(MacAddressBox, WithoutAConnectedCameraItShowsTheBuiltInFailureText)
{
    app::workforms::registerWorkForms();
    // The camera window is replaced by a bare widget that holds the real control under the name
    // Lumo1. The control is a child of the window, so it is destroyed together with it.
    app::core::forms::setLoader("frmCamW_P8", [] {
        auto* window = new QWidget;
        window->setObjectName("frmCamW_P8");
        new app::core::HostedControl(window, "Lumo1", app::core::kCameraControlProgId,
                                     app::core::kCameraControlLibrary);
        return window;
    });
    // These checks make sure that the control exists and was created, so the failure text below
    // comes from a camera that is not connected and not from a missing control, which is the case
    // of the next test.
    ASSERT_NE(app::core::Lumo1(), nullptr);
    ASSERT_TRUE(app::core::Lumo1()->created());

    auto* box = app::core::forms::get<app::workforms::frm_Mac_Address>("frm_Mac_Address");
    ASSERT_NE(box, nullptr);
    // The expected text is spelled out as UTF-8 bytes instead of using kFailureText, so a change
    // to that constant is noticed here.
    EXPECT_EQ(box->Label1->text(), QString::fromUtf8("\xe5\x8f\x96\xe5\xbe\x97\xe5\xa4\xb1\xe6\x95\x97"));
}

TEST_F(MacAddressBox, WithoutTheCameraWindowItShowsTheFailureTextToo)
{
    app::workforms::registerWorkForms();
    auto* box = app::core::forms::get<app::workforms::frm_Mac_Address>("frm_Mac_Address");
    ASSERT_NE(box, nullptr);
    // Comparing with the constant is enough here, because the test above pins the text itself.
    EXPECT_EQ(box->Label1->text(), app::workforms::frm_Mac_Address::kFailureText);
}

}  // namespace
}  // namespace apptest

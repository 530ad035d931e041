// The settings dialogs ("Property", "Ditails", "Cast") on the offscreen
// platform, scripted through the presenter; the control's settings button;
// the black video child window.

#include "dialog_script.h"
#include "platform/registry/registry.h"
#include "quimbrel_fixture.h"
#include "stream/control/cast_dialog.h"
#include "stream/control/ditails_dialog.h"
#include "stream/control/property_dialog.h"
#include "stream/control/video_child_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace streamtest {
namespace {

using stream::control::CastDialog;
using stream::control::DitailsDialog;
using stream::control::HostAddresses;
using stream::control::PropertyDialog;
using stream::control::StreamSettingsCopy;

// Messages are compared with the dialogs' own constants, so rewording one there needs no change
// here. The out-of-range messages, by contrast, are spelled out in the case tables and must be
// kept in step by hand.
const QString kSamePort = QString::fromLatin1(stream::control::kSamePortMessage);
const QString kClientCount = QString::fromLatin1(stream::control::kClientCountMessage);

// The starting values that the expectations below are worked out from: HTTP port 8080 and RTSP
// port 554 are the two that can collide, 3 clients lies inside the accepted 1 to 10, and zoom 2 is
// the first entry of the zoom box. The two "use specific port" flags are not set here, and the
// tests count on their boxes starting unchecked. Changing a number here means revisiting the
// tables.
StreamSettingsCopy sampleCopy()
{
    StreamSettingsCopy copy;
    copy.defaultServerAddress = "127.0.0.1";
    copy.clientRtspPort = 554;
    copy.clientRtpPort = 5004;
    copy.castHttpPort = 8080;
    copy.maxCastClients = 3;
    copy.captureFolder = "/srv/capture";
    copy.defaultZoom = 2;
    // No test edits these two through a dialog. Their unusual values let the Property test notice
    // if OK failed to carry a field through.
    copy.reserved = 77;
    copy.mute = 1;
    return copy;
}

// Passed to the dialogs as their host resolver, which makes the URL list independent of the
// machine running the tests. It yields three rows: the host name in row 0, then the two addresses
// in rows 1 and 2, in this order.
HostAddresses twoAddresses()
{
    return {"camhost", {"192.0.2.1", "198.51.100.7"}};
}

QStringList listLines(const QListWidget& list)
{
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// Calls the OK handler directly and reads its result as "the dialog may close". The RTSP port is
// tested against the 8080 that sampleCopy holds as the HTTP port, so a collision depends on the
// copy as well as on the typed text.
TEST(SettingsDialogs, DitailsOkChecksThePortsBeforeItStores)
{
    struct Case {
        const char* what;
        bool useRtsp;
        const char* rtspPort;
        const char* rtpPort;
        bool closes;
        QString message;  // empty: none
    };
    // The equal-port rule applies only while the RTSP box is checked, hence the same numbers with
    // both outcomes. Both ends of the range, 0 and 65535, are accepted. The oversized values would
    // look valid if cut to 16 bits: 73090 would become 7554 and 65536 would become 0, so the check
    // has to come before any narrowing.
    const Case cases[] = {
        {"RTSP port equal to the HTTP port, box checked", true, "8080", "5004", false, kSamePort},
        {"RTSP port equal to the HTTP port, box unchecked", false, "8080", "5004", true, {}},
        {"different ports, box checked", true, "1554", "6000", true, {}},
        {"the highest port", true, "65535", "0", true, {}},
        {"an RTSP port beyond 16 bits", true, "73090", "5004", false,
         "Please enter an integer between 0 and 65535 into 'RTSP port'."},
        {"an RTP port beyond 16 bits", false, "554", "65536", false,
         "Please enter an integer between 0 and 65535 into 'RTP port'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script for each row, so the message count below covers this row alone.
        DialogScript script;
        StreamSettingsCopy copy = sampleCopy();
        DitailsDialog dialog(copy, false);
        dialog.chkUseRtspPort->setChecked(c.useRtsp);
        dialog.chkUseRtpPort->setChecked(true);
        dialog.txtRtspPort->setText(QString::fromLatin1(c.rtspPort));
        dialog.txtRtpPort->setText(QString::fromLatin1(c.rtpPort));
        EXPECT_EQ(dialog.cmdOK_Click(), c.closes);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(script.messages().empty());
        } else {
            // Must be an ASSERT: the next lines index element 0, which does not exist if no
            // message was shown.
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0], c.message);
            EXPECT_EQ(script.prompts[0].icon, platform::presenter::Icon::Exclamation);
        }
        if (c.closes) {
            // The port number is stored even when its box is unchecked. In the second row the flag
            // becomes 0 while clientRtspPort still becomes 8080.
            EXPECT_EQ(copy.useSpecificRtspPort, c.useRtsp ? 1u : 0u);
            EXPECT_EQ(copy.clientRtspPort, std::stoul(c.rtspPort));
            EXPECT_EQ(copy.useSpecificRtpPort, 1u);
            EXPECT_EQ(copy.clientRtpPort, std::stoul(c.rtpPort));
        } else {
            // Compares the whole structure, which also catches a partial store. In the last row
            // the RTSP port 554 is valid and only the RTP port is refused, yet nothing may be
            // written, not even the checked RTP flag.
            EXPECT_EQ(copy, sampleCopy()) << "a refused OK stores nothing";
        }
    }
}

TEST(SettingsDialogs, DitailsBoxesEnableTheirEditsAtOnce)
{
    StreamSettingsCopy copy = sampleCopy();
    DitailsDialog dialog(copy, false);
    EXPECT_FALSE(dialog.txtRtspPort->isEnabled()) << "the box starts unchecked";
    EXPECT_FALSE(dialog.txtRtpPort->isEnabled());
    // One box is clicked at a time and both edits are read, so boxes wired to the wrong edit would
    // show. The test ends with RTP on and RTSP off, the reverse of the state after this click.
    dialog.chkUseRtspPort->click();
    EXPECT_TRUE(dialog.txtRtspPort->isEnabled());
    EXPECT_FALSE(dialog.txtRtpPort->isEnabled());
    dialog.chkUseRtpPort->click();
    dialog.chkUseRtspPort->click();
    EXPECT_FALSE(dialog.txtRtspPort->isEnabled());
    EXPECT_TRUE(dialog.txtRtpPort->isEnabled());
}

TEST(SettingsDialogs, CastOkChecksTheClientCountAndThePort)
{
    struct Case {
        const char* what;
        const char* clients;
        const char* httpPort;
        bool useSpecificRtsp;
        bool closes;
        QString message;
    };
    // Counts 1 and 10 are accepted, while 0, 11 and an empty text get the same count message. The
    // HTTP port collides with the stored RTSP port 554 only if that port is in use. 65616 cut to
    // 16 bits would be 80, a plausible port, so it must be refused before narrowing.
    const Case cases[] = {
        {"no clients", "0", "8080", false, false, kClientCount},
        {"one client", "1", "8080", false, true, {}},
        {"ten clients", "10", "8080", false, true, {}},
        {"eleven clients", "11", "8080", false, false, kClientCount},
        {"an empty count", "", "8080", false, false, kClientCount},
        {"HTTP port equal to the RTSP port in use", "3", "554", true, false, kSamePort},
        {"HTTP port equal to an RTSP port not in use", "3", "554", false, true, {}},
        {"an HTTP port beyond 16 bits", "3", "65616", false, false,
         "Please enter an integer between 0 and 65535 into 'HTTP port'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript script;
        StreamSettingsCopy copy = sampleCopy();
        copy.useSpecificRtspPort = c.useSpecificRtsp ? 1 : 0;
        // Taken after the RTSP flag is set, so a refused OK is measured against what the dialog
        // was really given.
        const StreamSettingsCopy before = copy;
        CastDialog dialog(copy, false, twoAddresses);
        dialog.txtMaxClients->setText(QString::fromLatin1(c.clients));
        dialog.txtHttpPort->setText(QString::fromLatin1(c.httpPort));
        EXPECT_EQ(dialog.cmdOK_Click(), c.closes);
        // In this table a row has a message exactly when the dialog stays open, so this one test
        // also separates stored from refused.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(script.messages().empty());
            EXPECT_EQ(copy.maxCastClients, std::stoul(c.clients));
            EXPECT_EQ(copy.castHttpPort, std::stoul(c.httpPort));
        } else {
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0], c.message);
            EXPECT_EQ(copy, before);
        }
    }
}

// The up-down control and the edit follow each other: stepping rewrites the text, and typing 7
// moves the control to 7. A step up from 10 stays at 10.
TEST(SettingsDialogs, TheUpDownStepsTheClientCountFrom1To10)
{
    StreamSettingsCopy copy = sampleCopy();
    CastDialog dialog(copy, false, twoAddresses);
    EXPECT_EQ(dialog.udMaxClients->minimum(), 1);
    EXPECT_EQ(dialog.udMaxClients->maximum(), 10);
    EXPECT_EQ(dialog.udMaxClients->value(), 3);
    dialog.udMaxClients->stepUp();
    EXPECT_EQ(dialog.txtMaxClients->text(), "4");
    dialog.udMaxClients->setValue(10);
    dialog.udMaxClients->stepUp();
    EXPECT_EQ(dialog.txtMaxClients->text(), "10");
    dialog.txtMaxClients->setText("7");
    EXPECT_EQ(dialog.udMaxClients->value(), 7);
}

TEST(SettingsDialogs, TheUrlListNamesTheHostAndEachAddress)
{
    struct Case {
        const char* what;
        std::uint32_t runningCastPort;
        const char* editedPort;  // typed after opening; null: none
        const char* shownPort;
    };
    // The port of a running cast wins over the edit, and 0 means that no cast runs. With 9000
    // running and 8123 typed the list keeps 9000; with nothing running it follows the typed 8123,
    // or the stored 8080 if nothing was typed.
    const Case cases[] = {
        {"no cast runs", 0, nullptr, "8080"},
        {"a changed port", 0, "8123", "8123"},
        {"a running cast on another port", 9000, nullptr, "9000"},
        {"a running cast and a changed port", 9000, "8123", "9000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamSettingsCopy copy = sampleCopy();
        copy.runningCastPort = c.runningCastPort;
        CastDialog dialog(copy, false, twoAddresses);
        // A null must skip the call, because setting an empty text would itself be an edit.
        if (c.editedPort)
            dialog.txtHttpPort->setText(QString::fromLatin1(c.editedPort));
        const QString port = QString::fromLatin1(c.shownPort);
        EXPECT_EQ(listLines(*dialog.lstUrls),
                  QStringList({"http://camhost:" + port, "http://192.0.2.1:" + port, "http://198.51.100.7:" + port}));
    }
}

TEST(SettingsDialogs, TheSystemsHostNameComesFirstInTheList)
{
    const HostAddresses host = stream::control::resolveThisHost();
    ASSERT_FALSE(host.hostName.empty());
    StreamSettingsCopy copy = sampleCopy();
    // The resolver argument is left out, so the dialog looks up the real host. The expected row
    // count comes from the same lookup made by the test, and therefore holds for a machine with no
    // address as well, where the list has one row.
    CastDialog dialog(copy, false);
    ASSERT_EQ(dialog.lstUrls->count(), static_cast<int>(host.ipv4.size()) + 1);
    EXPECT_EQ(dialog.lstUrls->item(0)->text(), QString::fromStdString("http://" + host.hostName + ":8080"));
}

TEST(SettingsDialogs, FindFreePortGivesAPortThatCanBeBound)
{
    DialogScript script;
    StreamSettingsCopy copy = sampleCopy();
    CastDialog dialog(copy, false, twoAddresses);
    dialog.cmdFindFreePort->click();
    EXPECT_TRUE(script.messages().empty());
    bool ok = false;
    const int port = dialog.txtHttpPort->text().toInt(&ok);
    // Stops here unless the text is a number from 1 to 65535, so the narrowing to 16 bits further
    // down loses nothing.
    ASSERT_TRUE(ok && port > 0 && port <= 65535) << dialog.txtHttpPort->text().toStdString();
    EXPECT_EQ(dialog.lstUrls->item(1)->text(), QStringLiteral("http://192.0.2.1:%1").arg(port));

    // Binds the port for real. This also shows that the search has let go of it: a listening
    // socket left open on all addresses would make the bind fail.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(SettingsDialogs, AFailedPortSearchSaysSoAndKeepsThePort)
{
    DialogScript script;
    StreamSettingsCopy copy = sampleCopy();
    CastDialog dialog(copy, false, twoAddresses);
    // Replaces the search with one that finds nothing. An empty optional is the failure signal,
    // which must lead to one message and leave the edit at 8080.
    dialog.setFreePortSearch([] { return std::nullopt; });
    dialog.cmdFindFreePort_Click();
    EXPECT_EQ(script.messages(), std::vector<QString>{"Free port search failed."});
    EXPECT_EQ(dialog.txtHttpPort->text(), "8080");
}

TEST(SettingsDialogs, TheListsContextMenuCopiesTheSelectedLine)
{
    StreamSettingsCopy copy = sampleCopy();
    CastDialog dialog(copy, false, twoAddresses);
    EXPECT_EQ(dialog.listContextMenu(), nullptr) << "no line selected";
    // The dialog is never shown, so isVisible would be false whatever the button's state.
    // isVisibleTo asks whether the button would appear along with the dialog.
    EXPECT_FALSE(dialog.cmdCopy->isVisibleTo(&dialog));

    // A known text goes in first, so that a URL left on the clipboard from elsewhere cannot pass
    // for the copied one.
    QApplication::clipboard()->setText("before");
    dialog.lstUrls->setCurrentRow(2);
    auto menu = dialog.listContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), dialog.cmdCopy->text());
    EXPECT_EQ(menu->actions()[0]->text(), "Copy");
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "http://198.51.100.7:8080");
}

TEST(SettingsDialogs, ReadOnlyDialogsShowTheValuesAndChangeNothing)
{
    DialogScript script;
    StreamSettingsCopy copy = sampleCopy();
    // Gives the 8080 typed into the Ditails dialog below something to collide with, as the RTSP
    // port now counts as in use. It also shows that a checked box does not enable its edit in a
    // read-only dialog.
    copy.useSpecificRtspPort = 1;
    const StreamSettingsCopy before = copy;
    {
        PropertyDialog dialog(copy, true, {}, twoAddresses);
        EXPECT_EQ(dialog.txtFolder->text(), "/srv/capture");
        EXPECT_FALSE(dialog.cboZoom->isEnabled());
        EXPECT_FALSE(dialog.cmdBrowse->isEnabled());
        // Disabling a widget stops the user, not setText, so the edit does take the new text. The
        // copy stays as it was only because OK stores nothing in read-only mode.
        dialog.txtFolder->setText("/elsewhere");
        dialog.cboZoom->setCurrentIndex(1);
        EXPECT_TRUE(dialog.cmdOK_Click());
    }
    {
        DitailsDialog dialog(copy, true);
        EXPECT_EQ(dialog.txtRtspPort->text(), "554");
        EXPECT_FALSE(dialog.txtRtspPort->isEnabled());
        EXPECT_FALSE(dialog.chkUseRtspPort->isEnabled());
        EXPECT_FALSE(dialog.chkUseRtpPort->isEnabled());
        dialog.txtRtspPort->setText("8080");  // would be refused if it were checked
        EXPECT_TRUE(dialog.cmdOK_Click());
    }
    {
        CastDialog dialog(copy, true, twoAddresses);
        // The inputs have different widget classes, and the braced list needs a single element
        // type, hence the casts to QWidget.
        for (QWidget* input : {static_cast<QWidget*>(dialog.txtHttpPort), static_cast<QWidget*>(dialog.txtMaxClients),
                               static_cast<QWidget*>(dialog.udMaxClients),
                               static_cast<QWidget*>(dialog.cmdFindFreePort)})
            EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
        // Eleven clients would be refused in an editable dialog; here OK closes without checking.
        dialog.txtMaxClients->setText("11");
        EXPECT_TRUE(dialog.cmdOK_Click());
    }
    EXPECT_EQ(copy, before);
    EXPECT_TRUE(script.messages().empty());
}

TEST(SettingsDialogs, PropertyOkStoresFolderAndZoom)
{
    struct Case {
        int zoomIndex;
        std::int32_t storedZoom;
    };
    // The zoom box holds positions, not factors: index 0 stands for 2 and index 1 for 4. Since the
    // copy starts at 2, the second row is the one that proves a store.
    for (const Case& c : {Case{0, 2}, Case{1, 4}}) {
        StreamSettingsCopy copy = sampleCopy();
        PropertyDialog dialog(copy, false, {}, twoAddresses);
        dialog.cboZoom->setCurrentIndex(c.zoomIndex);
        dialog.txtFolder->setText("/srv/other");
        ASSERT_TRUE(dialog.cmdOK_Click());
        EXPECT_EQ(copy.defaultZoom, c.storedZoom);
        EXPECT_EQ(copy.captureFolder, "/srv/other");
        EXPECT_EQ(copy.reserved, 77u) << "copied through";
        EXPECT_EQ(copy.mute, 1u) << "copied through";
    }
    StreamSettingsCopy fit = sampleCopy();
    fit.defaultZoom = 4;
    // The opposite direction: a stored 4 must select index 1 on opening. The temporary dialog
    // lives until the end of the full expression, so reading its combo box here is valid.
    EXPECT_EQ(PropertyDialog(fit, false, {}, twoAddresses).cboZoom->currentIndex(), 1);
}

TEST(SettingsDialogs, BrowseAndVersionInfoGoThroughThePresenterAndTheControl)
{
    DialogScript script;
    StreamSettingsCopy copy = sampleCopy();
    int aboutShown = 0;
    PropertyDialog dialog(copy, false, [&] { ++aboutShown; }, twoAddresses);
    script.folderChoice = "/srv/chosen";
    dialog.cmdBrowse->click();
    ASSERT_EQ(script.prompts.size(), 1u);
    EXPECT_EQ(script.prompts[0].kind, PromptKind::Folder);
    EXPECT_EQ(script.prompts[0].caption, "Please select folder.");
    // The folder in the edit is handed to the browser as its starting point.
    EXPECT_EQ(script.prompts[0].text, "/srv/capture");
    EXPECT_EQ(dialog.txtFolder->text(), "/srv/chosen");
    // An empty choice is how the script plays a cancelled folder browser.
    script.folderChoice.clear();
    dialog.cmdBrowse->click();
    EXPECT_EQ(dialog.txtFolder->text(), "/srv/chosen") << "a cancelled browser changes nothing";
    dialog.cmdVersion->click();
    EXPECT_EQ(aboutShown, 1);
}

// The Property dialog's own OK is never pressed here. An accepted sub-dialog thus reaches the copy
// it was opened from at once, while Cancel drops the edits: the RTP port becomes 6100 or stays
// 5004, and the client count becomes 9 or stays 3.
TEST(SettingsDialogs, DetailsAndCastWriteBackOnlyAfterOk)
{
    struct Case {
        Button answer;
        bool changed;
    };
    for (const Case& c : {Case{Button::Ok, true}, Case{Button::Cancel, false}}) {
        DialogScript script;
        StreamSettingsCopy copy = sampleCopy();
        PropertyDialog dialog(copy, false, {}, twoAddresses);
        script.onDialog("Ditails", [&](QDialog& d) {
            // The cast to a reference throws if a dialog of another class turns up under this
            // name, so a mix-up cannot pass silently.
            auto& ditails = dynamic_cast<DitailsDialog&>(d);
            ditails.chkUseRtpPort->setChecked(true);
            ditails.txtRtpPort->setText("6100");
            return c.answer;
        });
        script.onDialog("Cast", [&](QDialog& d) {
            dynamic_cast<CastDialog&>(d).txtMaxClients->setText("9");
            return c.answer;
        });
        dialog.cmdDetails->click();
        dialog.cmdCast->click();
        EXPECT_EQ(copy.useSpecificRtpPort, c.changed ? 1u : 0u);
        EXPECT_EQ(copy.clientRtpPort, c.changed ? 6100u : 5004u);
        EXPECT_EQ(copy.maxCastClients, c.changed ? 9u : 3u);
    }
}

// The scripted Ok still passes through the dialog's own check. A count of 0 brings up the message
// and the stored 3 survives, so scripts cannot store values a user could not.
TEST(SettingsDialogs, AScriptsOkIsRefusedLikeAUsersOk)
{
    DialogScript script;
    StreamSettingsCopy copy = sampleCopy();
    PropertyDialog dialog(copy, false, {}, twoAddresses);
    script.onDialog("Cast", [](QDialog& d) {
        dynamic_cast<CastDialog&>(d).txtMaxClients->setText("0");
        return Button::Ok;
    });
    dialog.cmdCast->click();
    EXPECT_EQ(script.messages(), std::vector<QString>{kClientCount});
    EXPECT_EQ(copy.maxCastClients, 3u);
}

TEST_F(QuimbrelTest, TheSettingsButtonEditsAndSavesTheSettings)
{
    namespace reg = platform::registry;
    const auto hive = platform::RegistryHive::CurrentUser;
    const char* key = stream::control::kSettingsKey;
    CQuimbrelCtrl& control = makeControl();
    control.setHostResolver(twoAddresses);
    DialogScript script;
    script.onDialog("Property", [](QDialog& d) {
        auto& property = dynamic_cast<PropertyDialog&>(d);
        property.txtFolder->setText("/srv/new-capture");
        property.cboZoom->setCurrentIndex(1);
        // Opens the Ditails dialog from inside the Property handler, so both handlers have to be
        // registered before OnSettings runs. The RTSP port entered there is saved together with
        // the folder and zoom.
        property.cmdDetails->click();
        return Button::Ok;
    });
    script.onDialog("Ditails", [](QDialog& d) {
        auto& ditails = dynamic_cast<DitailsDialog&>(d);
        ditails.chkUseRtspPort->setChecked(true);
        ditails.txtRtspPort->setText("1554");
        return Button::Ok;
    });
    ASSERT_TRUE(control.OnSettings());
    EXPECT_EQ(control.settings().captureFolder, "/srv/new-capture");
    EXPECT_EQ(control.settings().defaultZoom, 4);
    EXPECT_EQ(control.settings().clientRtspPort, 1554u);
    // Reads the registry directly, since the control's settings in memory could be right without
    // having been saved.
    EXPECT_EQ(reg::readString(hive, key, "CAPTURE_FOLDER"), "/srv/new-capture");
    EXPECT_EQ(reg::readNumber(hive, key, "USE_SPECIFIC_RTSP_PORT"), 1u);
    EXPECT_EQ(reg::readNumber(hive, key, "CLIENT_RTSP_PORT"), 1554u);
    EXPECT_EQ(control.debugLog().path(), "/srv/new-capture/Log.txt") << "the log follows the capture folder";

    // While the view runs, the same answers change nothing.
    control.setViewRunning(true);
    script.onDialog("Property", [](QDialog& d) {
        dynamic_cast<PropertyDialog&>(d).txtFolder->setText("/srv/ignored");
        return Button::Ok;
    });
    // The call still succeeds while the view runs; what changes is that the accepted answer is
    // neither taken over nor saved.
    EXPECT_TRUE(control.OnSettings());
    EXPECT_EQ(control.settings().captureFolder, "/srv/new-capture");
    EXPECT_EQ(reg::readString(hive, key, "CAPTURE_FOLDER"), "/srv/new-capture");
}

TEST(VideoChildWindow, PaintsItsWholeAreaBlack)
{
    stream::control::VideoChildWindow window;
    window.resize(64, 48);
    // grab renders the widget into a pixmap without the window having to be shown.
    const QImage picture = window.grab().toImage();
    // Needed before the loops, which would check nothing and pass if the picture were empty.
    ASSERT_EQ(picture.size(), QSize(64, 48));
    // The mask drops the alpha byte, because pixel returns opaque black as 0xFF000000. ASSERT
    // stops at the first wrong pixel instead of reporting up to 3072 of them.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
}

}  // namespace
}  // namespace streamtest

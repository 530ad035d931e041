/*
 * Takes the user through two pages to a new camera connection file: the first collects address,
 * name and recording choices, the second shows them for approval and writes the file. OK on the
 * input page checks the entries, asks the camera at the new address for its type and version, and
 * hands the result as one NewCameraEntries value to the confirm page. That page keeps its own
 * copy, and its OK creates the file before it touches the camera count, settings or list. Both
 * pages come with or without a list of external controllers, and otherPage keeps a pair of the
 * same sort together.
 */
#include "app/camerafiles/frmFile_New.h"

#include "app/core/camera_file.h"
#include "app/core/external_controllers.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/camerafiles/new_camera_entries.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/text_helpers.h"
#include "app/core/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/stat.h>

namespace app::core {

namespace {

using platform::automation::Variant;

// Wide enough for the longest camera model text beside its caption.
constexpr int kPageWidth = 6480;
// The frames, and the rows beside them, fill the page but for its margins.
constexpr int kFrameWidth = kPageWidth - 240;
// Refused as typed keys in the name box. Pasted text does not pass the key filter and is cleaned
// in txtFileName_Change instead.
constexpr QStringView kNameRefused = u"/\\:,;*?\"<>|";

// Asks the camera Lumo1 is aimed at for its type and program version; the
// status goes to the session's Result.
std::pair<std::int16_t, std::int16_t> askVersion(std::int16_t type, std::int16_t version)
{
    // The type and version given in are also what the caller gets back if the call leaves the
    // arguments alone, so passing 0 and 0 makes a missing answer recognisable.
    std::vector<Variant> args{Variant(type), Variant(version)};
    session().Result = CallLumo1("GetVersion", args);
    return {I2Of(args[0]), I2Of(args[1])};
}

// The hidden connection-kind group of both pages, with its captions; LAN
// chosen, the dial-up controls disabled.
ConnectionGroup buildConnectionGroup(QWidget* page, const char* destinationName)
{
    ConnectionGroup g;
    // The group stands at 8000, below the lower edge of even the tallest page (5085), and is
    // hidden as well. Its controls still hold the connection kind, which both pages read from
    // them.
    g.fraConnectionType = CameraFilePage::frame(page, QStringLiteral("fraConnectionType"), QRect(120, 8000, 5160, 1500));
    g.optLAN = CameraFilePage::option(g.fraConnectionType, QStringLiteral("optLAN"), QRect(120, 240, 1200, 300));
    g.optDialUp = CameraFilePage::option(g.fraConnectionType, QStringLiteral("optDialUp"), QRect(1440, 240, 1200, 300));
    g.Frame3 = CameraFilePage::frame(g.fraConnectionType, QLatin1String(destinationName), QRect(120, 600, 4920, 500));
    g.ComboConnect = CameraFilePage::list(g.Frame3, QStringLiteral("ComboConnect"), QRect(120, 180, 2400, 300));
    g.cmdNew = CameraFilePage::button(g.Frame3, QStringLiteral("cmdNew"), QRect(2640, 160, 1000, 330));
    g.cmdEdit = CameraFilePage::button(g.Frame3, QStringLiteral("cmdEdit"), QRect(3760, 160, 1000, 330));
    g.chkAutoDialUp = CameraFilePage::checkBox(g.fraConnectionType, QStringLiteral("chkAutoDialUp"), QRect(120, 1140, 3000, 300));
    g.fraConnectionType->setTitle(pageText("FILE_CAMINFO_A", 11));
    g.optLAN->setText(pageText("FILE_CAMINFO_A", 12));
    g.optDialUp->setText(pageText("FILE_CAMINFO_A", 13));
    g.Frame3->setTitle(pageText("FILE_CAMINFO_A", 14));
    g.cmdNew->setText(pageText("FILE_CAMINFO_A", 15));
    g.cmdEdit->setText(pageText("FILE_CAMINFO_A", 16));
    g.chkAutoDialUp->setText(pageText("FILE_CAMINFO_A", 17));
    g.fraConnectionType->hide();
    // LAN is the starting choice, so a page whose kind is never changed produces a LAN file.
    g.optLAN->setChecked(true);
    return g;
}

// The dial-up controls follow the chosen kind (the input page's rule).
void followConnectionKind(const ConnectionGroup& g)
{
    // Connected to the clicked signals, which setChecked in code does not send; Form_Load
    // therefore calls this once itself to bring the controls into line.
    const bool dialup = g.optDialUp->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(g.Frame3), static_cast<QWidget*>(g.chkAutoDialUp),
                             static_cast<QWidget*>(g.ComboConnect)})
        control->setEnabled(dialup);
}

// Names what kept the new file from being made: the recording folder (a
// folder name the file cannot hold), the camera's name, another of its
// values, or the program folder that takes no new file.
void reportNotCreated(camera_file::CreateError error, const QString& recordingFolder)
{
    constexpr int kMessageNoCameraName = 220;
    constexpr int kMessageNotMade = 302;
    // The two cases that break out share the message about the program folder. The switch has no
    // default branch, so a compiler that warns about unhandled values can point out a newly added
    // error.
    switch (error) {
    case camera_file::CreateError::BadFolder:
        ShowMessage(kMessageUnusableFolder, recordingFolder);
        return;
    case camera_file::CreateError::BadName:
        ShowMessage(kMessageNoCameraName);
        return;
    case camera_file::CreateError::BadValue:
        ShowMessage(kMessageNotMade);
        return;
    case camera_file::CreateError::NoFreeNumber:
    case camera_file::CreateError::CannotCreate:
        break;
    }
    ShowMessage(kMessageUnusableProgramFolder, pathText(session().AppPath));
}

bool isTypedCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    // Backspace, the arrows and Ctrl combinations give an empty or unprintable text, so they are
    // not held to be typed characters and keep working in the filtered boxes.
    return text.size() == 1 && text[0].isPrint();
}

}  // namespace

QString newCameraInputForm()
{
    QStringList names;
    // One controller key in the registry is enough for the form with the controller list; with
    // none, or when the enumeration gives nothing above 0, the plain form is named.
    const bool controllers = RegEnumSubKeys(platform::RegistryHive::LocalMachine, kExternalControlKey, names) > 0;
    return QLatin1String(controllers ? kNewInputFormP8 : kNewInputForm);
}

// ---- Both pages ----

NewCameraPage::NewCameraPage(const char* name, const char* nameWithControllers, int height,
                             int heightWithControllers, bool withControllers)
    : CameraFilePage(QLatin1String(withControllers ? nameWithControllers : name), kPageWidth,
                     withControllers ? heightWithControllers : height),
      withControllers_(withControllers)
{
    // The heights are the form's, title bar and borders included.
    setOuterHeight(withControllers ? heightWithControllers : height);
}

// Builds what the two pages have in common below their own controls. It reads withControllers_,
// which the base constructor has set by then, and the controller frame and its list are created
// only when that is true. Without controllers exApparatusTop is not used.
void NewCameraPage::buildLowerPart(int recTop, int exApparatusTop, int buttonsTop, const char* destinationName)
{
    // Ends above the confirm page's buttons, which stand 720 below its top.
    fraRec = frame(this, QStringLiteral("fraRec"), QRect(120, recTop, kFrameWidth, 660));
    optRec[0] = option(fraRec, arrayName("optRec", 0), QRect(120, 300, 2400, 300));
    optRec[1] = option(fraRec, arrayName("optRec", 1), QRect(2640, 300, 2400, 300));
    fraRec->setTitle(pageText("FILE_RECINFO_A", 2));
    optRec[0]->setText(pageText("FILE_RECINFO_A", 3));
    optRec[1]->setText(pageText("FILE_RECINFO_A", 4));
    if (withControllers_) {
        fraExApparatus = frame(this, QStringLiteral("fraExApparatus"), QRect(120, exApparatusTop, kFrameWidth, 820));
        cmbExApparatus = list(fraExApparatus, QStringLiteral("cmbExApparatus"), QRect(120, 330, kFrameWidth - 240, 330));
        fraExApparatus->setTitle(pageText("FILE_CAMINFO_A", 18));
    }
    connection = buildConnectionGroup(this, destinationName);
    addOkCancel(1800, 3240, buttonsTop);
}

QString NewCameraPage::otherPage(const char* name, const char* nameWithControllers) const
{
    // Gives the name of the partner page in the same variety, so a page with controllers finds the
    // partner with controllers.
    return QLatin1String(withControllers_ ? nameWithControllers : name);
}

// ---- Input page ----

frmFile_New_Input::frmFile_New_Input(bool withControllers)
    : NewCameraPage(kNewInputForm, kNewInputFormP8, 4185, 5080, withControllers)
{
    LabIPAdr = label(this, QStringLiteral("LabIPAdr"), QRect(120, 180, 1500, 300));
    for (int i = 0; i < 4; ++i) {
        // The boxes start 720 apart and are 600 wide, leaving gaps of 120: they begin at 1680,
        // 2400, 3120 and 3840.
        QLineEdit* box = textBox(this, arrayName("txtIP", i), QRect(1680 + i * 720, 120, 600, 330));
        box->setMaxLength(3);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this, i] { txtIP_Change(i); });
        txtIP[static_cast<std::size_t>(i)] = box;
    }
    LabKdM3Name = label(this, QStringLiteral("LabKdM3Name"), QRect(120, 600, 1500, 300));
    // The width is 6240 - 1560 = 4680, so the box ends at 6360, level with the right edge of the
    // frames below it.
    txtFileName = textBox(this, QStringLiteral("txtFileName"), QRect(1680, 540, kFrameWidth - 1560, 330));
    txtFileName->setMaxLength(camera_file::kNameMaxLength);
    txtFileName->installEventFilter(this);
    connect(txtFileName, &QLineEdit::textChanged, this, [this] { txtFileName_Change(); });
    FrameSaveDir = frame(this, QStringLiteral("FrameSaveDir"), QRect(120, 1020, kFrameWidth, 900));
    txtRecDir = textBox(FrameSaveDir, QStringLiteral("txtRecDir"), QRect(120, 360, kFrameWidth - 1440, 330));
    txtRecDir->setReadOnly(true);  // shows what the folder chooser gave
    cmdConfer = button(FrameSaveDir, QStringLiteral("cmdConfer"), QRect(kFrameWidth - 1200, 330, 1080, 390));
    connect(cmdConfer, &QPushButton::clicked, this, [this] { cmdConfer_Click(); });
    buildLowerPart(2220, 3120, withControllers_ ? 4200 : 3240, "Frame3");
    connect(connection.optLAN, &QRadioButton::clicked, this, [this] { followConnectionKind(connection); });
    connect(connection.optDialUp, &QRadioButton::clicked, this, [this] { followConnectionKind(connection); });

    // The tab chain follows the order of filling in. The read-only folder box is left out, and so
    // is the controller list.
    QWidget* order[] = {txtIP[0], txtIP[1], txtIP[2], txtIP[3], txtFileName, cmdConfer, optRec[0], optRec[1], cmdOk, cmdCancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Comes last because Form_Load sets texts and states on controls that must all exist by then.
    Form_Load();
}

void frmFile_New_Input::Form_Load()
{
    setWindowTitle(pageText("FILE_NEW_A", 1));
    LabIPAdr->setText(pageText("FILE_CAMINFO_A", 2, true));
    LabKdM3Name->setText(pageText("FILE_CAMINFO_A", 3, true));
    FrameSaveDir->setTitle(pageText("FILE_RECINFO_A", 1));
    cmdConfer->setText(pageText("BUTTON_A", 9));
    centreOnScreen();
    txtRecDir->setText(session().DefaultRecFolder);
    optRec[0]->setChecked(true);
    followConnectionKind(connection);
    if (withControllers_) {
        fillControllerList(cmbExApparatus);
        cmbExApparatus->setCurrentIndex(0);
    }
}

bool frmFile_New_Input::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the address boxes and the name box only, so a line edit other
    // than txtFileName is taken to be an address box below.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return CameraFilePage::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Entering a box selects its whole text (after the box placed its
        // cursor), unless keys typed at once already changed it: those are
        // kept, not selected and overwritten by the next key.
        QTimer::singleShot(0, box, [box, before = box->text()] {
            if (box->text() == before)
                box->selectAll();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isTypedCharacter(key)) {
            const QChar c = key->text()[0];
            // The name box refuses a set of characters, while the address boxes accept only the
            // digits 0 to 9. The plain range also keeps out digits of other scripts, which a
            // general digit test would let in.
            const bool refused = box == txtFileName ? kNameRefused.contains(c) : !(c >= u'0' && c <= u'9');
            if (refused)
                return true;
        }
    }
    return CameraFilePage::eventFilter(watched, event);
}

void frmFile_New_Input::txtIP_Change(int index)
{
    QLineEdit* box = txtIP[static_cast<std::size_t>(index)];
    // Text that did not come through the keys (pasted) holds a non-digit.
    if (!IsAllDigits(box->text()))
        box->clear();
    // Three digits complete a box, so typing "192" moves on to the next one and the fourth box
    // leads to the name. A shorter part such as "10" needs the Tab key. Clearing the box above
    // runs this method again with an empty text, which moves nothing.
    if (box->text().size() == 3)
        (index < 3 ? txtIP[static_cast<std::size_t>(index + 1)] : txtFileName)->setFocus();
}

void frmFile_New_Input::txtFileName_Change()
{
    // Pasted text loses what a typed key could not enter.
    const QString kept = camera_file::cleanCameraName(txtFileName->text());
    // Setting the text runs this method again. It comes to rest because the text is replaced only
    // when cleaning changes it, so cleanCameraName must leave a name it has already cleaned as it
    // is.
    if (kept != txtFileName->text())
        txtFileName->setText(kept);
}

void frmFile_New_Input::cmdConfer_Click()
{
    // A cancelled chooser gives no value, and the folder shown before stays.
    if (const std::optional<QString> folder = chooseRecordingFolder(txtRecDir->text()))
        txtRecDir->setText(*folder);
}

void frmFile_New_Input::cmdOk_Click()
{
    SessionState& s = session();
    // The live camera goes first, whatever the entries turn out to be.
    if (s.CurrentCamera != 0) {
        // Read before the session is closed, so that the window to unload is picked by the mode
        // the camera was running in.
        const bool mpeg = s.MpegMode != 0;
        CloseCameraSession(kCloseOrdinary);
        forms::unload(QLatin1String(mpeg ? "frmCamW_Mpeg4" : "frmCamW_P8"));
    }
    new_camera::AddressBoxes boxes;
    for (std::size_t i = 0; i < 4; ++i)
        boxes[i] = txtIP[i]->text();
    // A negative result means that all four boxes are good; otherwise it is the index of the box
    // that gets the focus. Nothing has been asked of the new camera at this point.
    if (const int bad = new_camera::firstBadOctet(boxes); bad >= 0) {
        ShowMessage(219);
        txtIP[static_cast<std::size_t>(bad)]->setFocus();
        return;
    }
    // "." and ".." would make the recording folder another one.
    if (!camera_file::isValidCameraName(txtFileName->text())) {
        ShowMessage(220);
        txtFileName->setFocus();
        return;
    }
    const QString address = new_camera::dottedAddress(boxes);

    // The camera at the new address only; a camera that does not answer
    // leaves its information unknown.
    if (HostedControl* control = Lumo1())
        control->put("RemoteIPAddress", address.toStdString());
    // Starting from 0 and 0 rather than the session's values keeps the previous camera's type from
    // being taken for the new one's.
    const auto [type, version] = askVersion(0, 0);

    NewCameraEntries e;
    e.NewIpAddress = address;
    e.NewCamName = txtFileName->text();
    // With controllers, only status 0 counts as an answer. Without them a type other than 0 is
    // accepted even with a failing status: status 3 with type 20 gives "20" here, but an empty
    // text on the page with controllers. Status 0 with type 0 gives "0" on both, which is not the
    // same as unknown.
    const bool typeLearned = withControllers_ ? s.Result == 0 : !(s.Result != 0 && type == 0);
    e.NewCamType = typeLearned ? QString::number(type) : QString();
    e.NewCamVer = QString::number(version);
    e.NewConnectionType = connection.optDialUp->isChecked() ? 1 : 0;
    e.NewDestination = connection.ComboConnect->currentText();
    e.NewAutoDialUp = connection.chkAutoDialUp->isChecked() ? 1 : 0;
    e.NewRecDir = new_camera::recordingPath(txtRecDir->text(), txtFileName->text());
    e.NewRecStartMode = optRec[1]->isChecked() ? 1 : 0;

    auto* confirm = forms::get<frmFile_New_Confirm>(otherPage(kNewConfirmForm, kNewConfirmFormP8));
    if (!confirm)
        return;
    // Entries go in before the page is shown, because the confirm page fills its labels and fixes
    // its options from them.
    confirm->setEntries(e);
    if (withControllers_ && confirm->cmbExApparatus) {
        confirm->cmbExApparatus->clear();
        // Copied in the same order, so the index chosen here points to the same controller there.
        for (int i = 0; i < cmbExApparatus->count(); ++i)
            confirm->cmbExApparatus->addItem(cmbExApparatus->itemText(i));
        confirm->cmbExApparatus->setCurrentIndex(cmbExApparatus->currentIndex());
    }
    showNextPage(*confirm);
}

void frmFile_New_Input::cmdCancel_Click()
{
    // Nothing has been written by this page, so leaving it needs no undoing.
    forms::unload(objectName());
}

// ---- Confirm page ----

frmFile_New_Confirm::frmFile_New_Confirm(bool withControllers)
    : NewCameraPage(kNewConfirmForm, kNewConfirmFormP8, 4005, 5085, withControllers)
{
    lblLabel = label(this, QStringLiteral("lblLabel"), QRect(120, 120, kFrameWidth, 300));
    fraCamInfo = frame(this, QStringLiteral("fraCamInfo"), QRect(120, 420, kFrameWidth, 1380));
    labelPairs(fraCamInfo,
               {{&lblLabel_IPAddress, "lblLabel_IPAddress", &lblIP, "lblIP"},
                {&lblLabel_FileName, "lblLabel_FileName", &lblFileName, "lblFileName"},
                {&lblLabel_CamID, "lblLabel_CamID", &lblCameraID, "lblCameraID"},
                {&lblLabel_CamType, "lblLabel_CamType", &lblCamType, "lblCamType"},
                {&lblLabel_CamVer, "lblLabel_CamVer", &lblCamVer, "lblCamVer"}},
               300, 210, 120, 2100, kFrameWidth - 120);
    fraDir = frame(this, QStringLiteral("fraDir"), QRect(120, 1820, kFrameWidth, 560));
    txtRecDir = textBox(fraDir, QStringLiteral("txtRecDir"), QRect(120, 220, kFrameWidth - 240, 300));
    txtRecDir->setReadOnly(true);
    // The group's frame bears another object name on this page than on the input page, though the
    // code reaches both through connection.Frame3.
    buildLowerPart(2400, 3240, withControllers_ ? 4200 : 3120, "fraDestination");
    connect(connection.chkAutoDialUp, &QCheckBox::clicked, this, [this] { chkAutoDialUp_Click(); });
    Form_Load();
}

void frmFile_New_Confirm::Form_Load()
{
    setWindowTitle(pageText("FILE_NEW_A", 4));
    lblLabel->setText(pageText("FILE_NEW_A", 2));
    fraCamInfo->setTitle(pageText("FILE_CAMINFO_A", 1, true));
    lblLabel_IPAddress->setText(pageText("FILE_CAMINFO_A", 2, true));
    lblLabel_FileName->setText(pageText("FILE_CAMINFO_A", 3, true));
    lblLabel_CamID->setText(pageText("FILE_CAMINFO_A", 10, true));
    lblLabel_CamType->setText(pageText("FILE_CAMINFO_A", 4, true));
    lblLabel_CamVer->setText(pageText("FILE_CAMINFO_A", 5, true));
    fraDir->setTitle(pageText("FILE_RECINFO_A", 1));
    centreOnScreen();
}

void frmFile_New_Confirm::setEntries(const NewCameraEntries& entries)
{
    // The page works from its own copy, which cmdOk_Click reads again, so the file gets the values
    // that were shown.
    entries_ = entries;
    const NewCameraEntries& e = entries_;
    lblIP->setText(e.NewIpAddress);
    lblFileName->setText(e.NewCamName);
    // One known item is enough. An empty type, version "0" and an empty id make the camera
    // unknown, whereas type "20" alone, or a version other than 0, makes it known.
    cameraInfoKnown_ = !e.NewCamType.isEmpty() || settings::leadingNumber(e.NewCamVer) != 0 || !e.NewCamID.isEmpty();
    if (cameraInfoKnown_) {
        SessionState& s = session();
        // The camera is asked once more, this time from the session's values, so that the session
        // holds the new camera's type when the model text is looked up. The call also sets the
        // session's Result.
        const auto [type, version] = askVersion(s.CameraType, s.FirmwareVersion);
        s.CameraType = type;
        s.FirmwareVersion = version;
        lblCamType->setText(pageText("PROP_A", new_camera::modelTextKey(s.CameraType)));
        lblCamVer->setText(e.NewCamVer);
        lblCameraID->setText(e.NewCamID);
    } else {
        const QString unknown = pageText("FILE_NEW_A", 3);
        for (QLabel* value : {lblCamType, lblCamVer, lblCameraID})
            value->setText(unknown);
    }
    txtRecDir->setText(e.NewRecDir);
    // The choice is shown but cannot be changed: with mode 1, optRec[1] is checked and optRec[0]
    // disabled. Nothing in this method enables an option again, so a page is meant to receive its
    // entries once.
    if (e.NewRecStartMode == 0 || e.NewRecStartMode == 1) {
        const std::size_t chosen = static_cast<std::size_t>(e.NewRecStartMode);
        optRec[chosen]->setChecked(true);
        optRec[1 - chosen]->setEnabled(false);
    }
    const ConnectionGroup& g = connection;
    g.ComboConnect->clear();
    if (e.NewConnectionType == 1) {
        g.optDialUp->setChecked(true);
        g.optLAN->setEnabled(false);
        // The list holds just the chosen destination, which cmdOk_Click later takes from it as the
        // dial-up entry. With a LAN connection it stays empty.
        g.ComboConnect->addItem(e.NewDestination);
        g.ComboConnect->setCurrentIndex(0);
        g.chkAutoDialUp->setChecked(e.NewAutoDialUp == 1);
    } else {
        g.optLAN->setChecked(true);
        for (QWidget* control : {static_cast<QWidget*>(g.optDialUp), static_cast<QWidget*>(g.ComboConnect),
                                 static_cast<QWidget*>(g.chkAutoDialUp)})
            control->setEnabled(false);
    }
    // Disabled for both kinds, since a destination cannot be made, edited or picked on this page.
    for (QWidget* control : {static_cast<QWidget*>(g.cmdNew), static_cast<QWidget*>(g.cmdEdit),
                             static_cast<QWidget*>(g.ComboConnect)})
        control->setEnabled(false);
}

void frmFile_New_Confirm::chkAutoDialUp_Click()
{
    // A click has already switched the box when this runs, so the entered value is put back.
    // setChecked sends no clicked signal, so the method does not call itself.
    connection.chkAutoDialUp->setChecked(entries_.NewAutoDialUp == 1);
}

void frmFile_New_Confirm::cmdOk_Click()
{
    SessionState& s = session();
    const NewCameraEntries& e = entries_;
    camera_file::NewCamera camera;
    camera.name = e.NewCamName;
    camera.address = e.NewIpAddress;
    // An unknown type is empty and is not converted, since toInt would turn it into 0, a type
    // number like any other. The camera record keeps its own initial type instead.
    if (!e.NewCamType.isEmpty())
        camera.type = e.NewCamType.toInt();
    camera.informationKnown = cameraInfoKnown_;
    camera.version = e.NewCamVer.toInt();
    camera.id = e.NewCamID;
    camera.recordingFolder = e.NewRecDir;
    camera.recordOnConnect = e.NewRecStartMode == 1;
    camera.externalControlFirstEntry = pageText("FILE_CAMINFO_A", 19);
    // On the plain page there is no list, and the record's controller text keeps its initial
    // value.
    if (cmbExApparatus)
        camera.externalControl = cmbExApparatus->currentText();
    // The kind is read from the option that setEntries checked, not from the entries directly.
    camera.dialup = connection.optDialUp->isChecked();
    camera.dialupEntry = connection.ComboConnect->currentText();
    camera.autoConnect = e.NewAutoDialUp == 1;

    // The file first: when it cannot be made, nothing else is written and
    // the count and the camera list stay as they are.
    const camera_file::CreateResult created = camera_file::createCameraFile(
        s.AppPath, s.CameraFileCount, GetLangText(QStringLiteral("comment"), QStringLiteral("1")), camera,
        withControllers_ ? camera_file::WriterForm::ExternalControllerWizard : camera_file::WriterForm::PlainWizard);
    if (!created.created) {
        reportNotCreated(created.error.value_or(camera_file::CreateError::CannotCreate), e.NewRecDir);
        return;
    }
    // Raised only after the file exists, then stored, so that the count in the settings matches
    // the one in the session.
    s.CameraFileCount = static_cast<std::int16_t>(s.CameraFileCount + 1);
    settings::writeValue(s.SettingsIni, "App", "Cnt", QString::number(s.CameraFileCount));
    // One level, private to the user; an existing folder or a failure is no
    // matter here (the recording reports a folder it cannot use).
    if (!e.NewRecDir.isEmpty())
        ::mkdir(e.NewRecDir.toLocal8Bit().constData(), 0700);
    rebuildCameraList();
    // The input page is told to close only now. After a failed creation it stays loaded, so Cancel
    // here can still lead back to it.
    if (auto* input = forms::loaded<CameraFilePage>(otherPage(kNewInputForm, kNewInputFormP8)))
        input->closeAfterNextPage();
    updateFileInfoItem();
    // Last of all, because e refers to this page's own entries and the steps above still use the
    // page.
    forms::unload(objectName());
}

void frmFile_New_Confirm::cmdCancel_Click()
{
    forms::unload(objectName());
    // Brings the input page back if it is still loaded, so that the entries can be corrected; no
    // camera file has been made on this path.
    if (auto* input = forms::loaded<CameraFilePage>(otherPage(kNewInputForm, kNewInputFormP8)))
        input->showAgain();
}

}  // namespace app::core

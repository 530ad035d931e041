// The recorded-file browser: its load, its controls (one table of names,
// kinds and twips rectangles), the camera and folder choice and the listing.

#include "app/recording/frmVideo_Playback.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/frmWork_Playback_Mpeg.h"

#include "app/core/file_dialog.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/recording/folder_list.h"
#include "app/recording/frmAlarmMsg.h"
#include "app/recording/frmAlarmW.h"
#include "app/recording/frmWork_ChoiceDir.h"
#include "app/recording/player_link.h"
#include "app/recording/recorded_list.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

namespace app::recording {

namespace {

namespace fs = std::filesystem;

// Builds the browser window from the control table, fills the camera list and turns a chosen
// camera, drive or folder into lines of recordings. The folder view holds the current path, and a
// listing reads the recordings of the checked kind from it into the shared playback state. Each
// line then carries the index of its entry there, through which the card code finds the recording
// again. Two flags keep the handlers quiet while code changes the controls: m_SettingFolder for
// the folder view and listing_ for the file list. The constructor must build the controls before
// it connects them, and connect them before it loads.
const QString kFormName = QStringLiteral("frmVideo_Playback");
constexpr int kMessageFolderUnusable = 304;

// Selects the widget class in buildControls. A new value needs a case in its switch: without one
// the control pointer stays null and is then used for the name and geometry.
enum class Kind { Frame, Combo, Button, Label, TextBox, Folders, Option, List };

// One control to create. The name and index together make the object name by which buildControls
// finds the widget again, so they must match the lookups there.
struct ControlRow {
    const char* name;
    int index;  // element of a control array; -1 for a single control
    Kind kind;
    QRect twips;
};

// The form's inner size in twips, 1440 to the inch, so 8640 is 6 inches. The rightmost controls
// end at 7380 + 1140 = 8520, which leaves the same margin of 120 as on the left.
constexpr int kFormWidth = 8640;
constexpr int kFormHeight = 6600;

// Frames first: they lie under the controls drawn on them.
const ControlRow kControls[] = {
    {"fraCam", -1, Kind::Frame, {120, 60, 3360, 1260}},
    {"fraPictMode", -1, Kind::Frame, {120, 5160, 3360, 720}},
    {"fraFileList", -1, Kind::Frame, {3600, 60, 4920, 5820}},
    {"cmbFileName", -1, Kind::Combo, {240, 360, 3120, 330}},
    {"cmdLocalRec", -1, Kind::Button, {240, 810, 3120, 375}},
    {"lblLabel_CurrentDir", -1, Kind::Label, {120, 1410, 3360, 240}},
    {"txtCurrentDir", -1, Kind::TextBox, {120, 1680, 3360, 315}},
    {"drvRec", -1, Kind::Combo, {120, 2070, 3360, 330}},
    {"dirRec", -1, Kind::Folders, {120, 2460, 3360, 2130}},
    {"cmdNetwork", -1, Kind::Button, {120, 4680, 3360, 375}},
    {"optPictMode", 0, Kind::Option, {240, 5460, 1500, 300}},
    {"optPictMode", 1, Kind::Option, {1860, 5460, 1500, 300}},
    {"lblLabel", -1, Kind::Label, {3720, 330, 4680, 240}},
    {"lstFile", -1, Kind::List, {3720, 600, 4680, 5160}},
    {"cmdConfer", -1, Kind::Button, {120, 6060, 2280, 375}},
    {"cmdOk", -1, Kind::Button, {6120, 6060, 1140, 375}},
    {"cmdCancel", -1, Kind::Button, {7380, 6060, 1140, 375}},
};

QString caption(const char* section, const char* key)
{
    return core::GetLangText(QLatin1String(section), QLatin1String(key));
}

}  // namespace

frmVideo_Playback::frmVideo_Playback() : QWidget(nullptr, Qt::Window)
{
    setObjectName(kFormName);
    core::forms::registerLoading(kFormName, this);
    buildControls();
    connectHandlers();
    Form_Load();
}

frmVideo_Playback::~frmVideo_Playback()
{
    // The program's end unloads forms without their unload procedures: the
    // browser still deletes what it fetched and stops counting as open.
    unloadByCode();
}

// Creates the widgets in table order, which is also their stacking order, and then points the
// public members at them by object name. The window is the parent of each control and deletes it.
void frmVideo_Playback::buildControls()
{
    setFixedSize(core::twipsToPixels(QSize(kFormWidth, kFormHeight)));
    for (const ControlRow& row : kControls) {
        QWidget* control = nullptr;
        switch (row.kind) {
        case Kind::Frame:
            control = new QGroupBox(this);
            break;
        case Kind::Combo:
            control = new QComboBox(this);
            break;
        case Kind::Button:
            control = new QPushButton(this);
            break;
        case Kind::Label: {
            auto* label = new QLabel(this);
            // Caption texts come from outside the code; plain text shows any markup characters in
            // them as they are.
            label->setTextFormat(Qt::PlainText);
            control = label;
            break;
        }
        case Kind::TextBox: {
            auto* box = new QLineEdit(this);
            box->setReadOnly(true);
            control = box;
            break;
        }
        case Kind::Folders:
            control = new FolderList(this);
            break;
        case Kind::Option:
            // Both option buttons have the window as parent, not the frame, so Qt treats them as
            // one exclusive group: checking one unchecks the other. MakeFileList relies on this
            // when it tests only optPictMode[1].
            control = new QRadioButton(this);
            break;
        case Kind::List: {
            auto* list = new QListWidget(this);
            // Several recordings can be selected at once; opening, deleting and saving go through
            // all selected lines.
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setUniformItemSizes(true);  // one line each: no per-item measuring of long lists
            control = list;
            break;
        }
        }
        const QString name = QLatin1String(row.name);
        // An array element gets its index in brackets: row optPictMode with index 1 becomes
        // "optPictMode(1)", while -1 leaves the bare name.
        control->setObjectName(row.index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(row.index));
        control->setGeometry(core::twipsToPixels(row.twips));
    }
    // A name missing from the table, or a row whose kind does not fit the member's type, gives a
    // null member here and no error. Keep names and kinds in step with the casts below.
    const auto child = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    fraCam = qobject_cast<QGroupBox*>(child("fraCam"));
    cmbFileName = qobject_cast<QComboBox*>(child("cmbFileName"));
    cmdLocalRec = qobject_cast<QPushButton*>(child("cmdLocalRec"));
    lblLabel_CurrentDir = qobject_cast<QLabel*>(child("lblLabel_CurrentDir"));
    txtCurrentDir = qobject_cast<QLineEdit*>(child("txtCurrentDir"));
    drvRec = qobject_cast<QComboBox*>(child("drvRec"));
    dirRec = qobject_cast<FolderList*>(child("dirRec"));
    cmdNetwork = qobject_cast<QPushButton*>(child("cmdNetwork"));
    fraPictMode = qobject_cast<QGroupBox*>(child("fraPictMode"));
    optPictMode = {qobject_cast<QRadioButton*>(child("optPictMode(0)")),
                   qobject_cast<QRadioButton*>(child("optPictMode(1)"))};
    fraFileList = qobject_cast<QGroupBox*>(child("fraFileList"));
    lblLabel = qobject_cast<QLabel*>(child("lblLabel"));
    lstFile = qobject_cast<QListWidget*>(child("lstFile"));
    cmdOk = qobject_cast<QPushButton*>(child("cmdOk"));
    cmdCancel = qobject_cast<QPushButton*>(child("cmdCancel"));
    cmdConfer = qobject_cast<QPushButton*>(child("cmdConfer"));

    Mn_Popup = new QMenu(this);
    Mn_Popup->setObjectName(QStringLiteral("Mn_Popup"));
    // The actions start without text; setCaptions supplies it during the load.
    mn_Open = Mn_Popup->addAction(QString());
    mn_Open->setObjectName(QStringLiteral("mn_Open"));
    mn_Delete = Mn_Popup->addAction(QString());
    mn_Delete->setObjectName(QStringLiteral("mn_Delete"));
    Mn_SaveAs = Mn_Popup->addAction(QString());
    Mn_SaveAs->setObjectName(QStringLiteral("Mn_SaveAs"));

    // The places a drive list offered: the mounted file systems.
    drvRec->addItems(mountedFolders());
}

void frmVideo_Playback::setCaptions()
{
    setWindowTitle(caption("VIDEO_PLAYBACK_A", "1"));
    fraCam->setTitle(caption("VIDEO_PLAYBACK_A", "5"));
    cmdLocalRec->setText(caption("BUTTON_A", "13"));
    lblLabel_CurrentDir->setText(caption("VIDEO_PLAYBACK_A", "6"));
    cmdNetwork->setText(caption("BUTTON_A", "10"));
    fraPictMode->setTitle(caption("VIDEO_PLAYBACK_A", "2"));
    optPictMode[0]->setText(caption("VIDEO_PLAYBACK_A", "3"));
    optPictMode[1]->setText(caption("VIDEO_PLAYBACK_A", "4"));
    lblLabel->setText(caption("VIDEO_PLAYBACK_A", "7"));
    cmdOk->setText(caption("BUTTON_A", "1"));
    cmdCancel->setText(caption("BUTTON_A", "2"));
    cmdConfer->setText(caption("BUTTON_A", "12"));
    mn_Open->setText(caption("VIDEO_PLAYBACK_A", "9"));
    mn_Delete->setText(caption("VIDEO_PLAYBACK_A", "8"));
    Mn_SaveAs->setText(caption("VIDEO_PLAYBACK_A", "10"));
}

// The combo boxes use activated and the options use clicked, signals that Qt sends for the user's
// actions and not for setCurrentIndex or setChecked. Code can therefore set these controls without
// starting a listing.
void frmVideo_Playback::connectHandlers()
{
    connect(cmbFileName, &QComboBox::activated, this, [this] { cmbFileName_Click(); });
    connect(dirRec, &FolderList::changed, this, [this] { dirRec_Change(); });
    connect(drvRec, &QComboBox::activated, this, [this] { drvRec_Change(); });
    connect(cmdNetwork, &QPushButton::clicked, this, [this] { cmdNetwork_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(optPictMode[i], &QRadioButton::clicked, this, [this, i] { optPictMode_Click(i); });
    connect(lstFile, &QListWidget::itemSelectionChanged, this, [this] {
        if (!listing_ && lstFile->count() > 0)
            lstFile_Click();
    });
    connect(lstFile, &QListWidget::itemDoubleClicked, this, [this] { cmdOk_Click(); });
    // Mouse presses on a list widget arrive at its viewport, so the filter has to sit there and
    // not on the list.
    lstFile->viewport()->installEventFilter(this);
    connect(mn_Open, &QAction::triggered, this, [this] { cmdOk_Click(); });
    connect(mn_Delete, &QAction::triggered, this, [this] { mn_Delete_Click(); });
    connect(Mn_SaveAs, &QAction::triggered, this, [this] { Mn_SaveAs_Click(); });
    connect(cmdLocalRec, &QPushButton::clicked, this, [this] { cmdLocalRec_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdConfer, &QPushButton::clicked, this, [this] { cmdConfer_Click(); });
    // OK is the default button and Cancel the cancel button.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            if (cmdOk->isEnabled())
                cmdOk_Click();
        });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { cmdCancel_Click(); });
}

// Chooses the start folder and kind first and lists once at the end. m_SettingFolder stays set
// throughout, so that moving the folder view does not run dirRec_Change, which would clear the
// camera choice.
void frmVideo_Playback::Form_Load()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    m_SettingFolder = true;  // the load sets the folder itself: no listing on the way
    s.BrowserOpen = true;
    s.LocalRecMode = false;  // the browser always starts with the files of this computer
    if (s.JpegPlayerOpen)
        core::forms::unload(QLatin1String(kJpegPlayer));
    if (s.MpegPlayerOpen)
        core::forms::unload(QLatin1String(kMpegPlayer));
    setCaptions();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the whole primary screen. With a screen 1920 pixels wide starting at 0 and a
        // window of 576, x becomes (1920 - 576) / 2 = 672.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // JPEG first; the kind last played is chosen below, before the one listing.
    optPictMode[1]->setChecked(true);
    pb.BrowserPictMode = 1;
    // Gives the view a folder to stay in should the one chosen below not open.
    dirRec->setPath(QDir::currentPath());
    AddCameraName();

    // The current camera, else the camera last chosen, else the last folder.
    if (s.CurrentCamera > 0) {
        cmbFileName->setCurrentIndex(s.CurrentCamera - 1 < cmbFileName->count() ? s.CurrentCamera - 1 : -1);
        s.BrowserCameraIndex = cmbFileName->currentIndex();
    } else {
        // The remembered line may lie beyond the end of the list just read; then no camera is
        // selected.
        cmbFileName->setCurrentIndex(s.BrowserCameraIndex < cmbFileName->count() ? s.BrowserCameraIndex : -1);
    }
    const int line = cmbFileName->currentIndex();
    if (s.BrowserCameraIndex < 0 || line < 0) {
        txtCurrentDir->setText(pb.BrowserLastFolder);
    } else {
        txtCurrentDir->setText(cameraFolder(line));
        // Valid only after cameraFolder, which sets m_CameraFile as a side effect.
        s.CameraFilePath = m_CameraFile;
    }

    pointAt(txtCurrentDir->text());
    // Mode 1 selects option 0, MPEG-4; any other value selects option 1, JPEG.
    const int kind = pb.PlaybackMpegMode == 1 ? 0 : 1;
    optPictMode[kind]->setChecked(true);
    pb.BrowserPictMode = static_cast<std::int16_t>(kind);
    MakeFileList();
    // A new button is enabled and a listing without recordings does not change that, so the load
    // disables OK itself.
    cmdOk->setEnabled(false);
    pb.PlaybackFile.clear();
    m_SettingFolder = false;
}

// Fills the combo and cameras_ in the same order, so that a combo line is also the index into
// cameras_. Qt selects the first item added to an empty combo; a caller that wants another line,
// or none, must set it afterwards, as Form_Load does.
void frmVideo_Playback::AddCameraName()
{
    cmbFileName->clear();
    cameras_ = core::camera_index::read(core::session().AppPath / core::kCameraIndexFileName);
    if (cameras_.size() > static_cast<std::size_t>(core::kMaxCameraFiles))
        cameras_.resize(core::kMaxCameraFiles);
    for (const core::camera_index::Entry& camera : cameras_)
        cmbFileName->addItem(camera.name);
}

// Returns the recording folder stored in the camera's file and leaves that file's path in
// m_CameraFile. The line must be a valid index into cameras_, otherwise at() throws.
QString frmVideo_Playback::cameraFolder(int line)
{
    const fs::path& home = core::session().AppPath;
    const std::string file = QFile::encodeName(cameras_.at(static_cast<std::size_t>(line)).file).toStdString();
    // The name in the index may differ in case from the file on disk, which matters on a
    // case-sensitive file system. Without a match the name is used as written.
    const fs::path path = platform::paths::findIgnoringCase(home, file).value_or(home / file);
    m_CameraFile = QFile::decodeName(QByteArray::fromStdString(path.string()));
    return QString::fromStdString(platform::profile::readString(path, "CAMERA", "FOLDER"));
}

// Moves the view and brings the drive list into line with it. The drive is taken from the view's
// own path, not from the argument, so it stays right when the folder was refused. A mount that is
// not in the list gives -1 and an empty drive box.
void frmVideo_Playback::pointAt(const QString& folder)
{
    dirRec->setPath(folder);  // a folder that cannot be opened leaves the view where it was
    m_LastDrive = mountOf(dirRec->path());
    drvRec->setCurrentIndex(drvRec->findText(m_LastDrive));
}

void frmVideo_Playback::cmbFileName_Click()
{
    const int line = cmbFileName->currentIndex();
    // The upper bound protects the at() in cameraFolder.
    if (!cmbFileName->isVisible() || line < 0 || static_cast<std::size_t>(line) >= cameras_.size())
        return;
    // Keeps dirRec_Change from running while pointAt moves the view; it would deselect the camera
    // just chosen.
    m_SettingFolder = true;
    core::session().BrowserCameraIndex = line;
    const QString folder = cameraFolder(line);
    txtCurrentDir->setText(folder);
    // A camera without a recording folder keeps the list as it is.
    if (!folder.isEmpty()) {
        pointAt(folder);
        MakeFileList();
    }
    m_SettingFolder = false;
}

// Handles a folder change that did not come from a camera choice or the load. The folder no longer
// stands for a camera, so the camera box is emptied before the listing.
void frmVideo_Playback::dirRec_Change()
{
    if (m_SettingFolder)
        return;
    txtCurrentDir->setText(dirRec->path());
    m_LastDrive = mountOf(dirRec->path());
    drvRec->setCurrentIndex(drvRec->findText(m_LastDrive));
    cmbFileName->setCurrentIndex(-1);  // the camera last chosen is still remembered
    MakeFileList();
}

void frmVideo_Playback::drvRec_Change()
{
    const QString drive = drvRec->currentText();
    // Choosing the drive already shown does nothing, so the view is not thrown back from a
    // subfolder to the top of the mount.
    if (drive == m_LastDrive)
        return;
    // There is no listing call here: dirRec_Change does it when the view reports its new folder.
    // If the drive cannot be opened, the box goes back to the last one that could.
    if (dirRec->setPath(drive))
        m_LastDrive = drive;
    else
        drvRec->setCurrentIndex(drvRec->findText(m_LastDrive));
}

void frmVideo_Playback::cmdNetwork_Click()
{
    const QString folder = core::BrowseForFolder(this, caption("DIALOG_A", "5"), QString());
    // An empty result means that no folder was chosen; everything stays as it was.
    if (folder.isEmpty())
        return;
    if (!dirRec->setPath(folder)) {
        core::session().Result = static_cast<std::int16_t>(core::ShowMessage(kMessageFolderUnusable));
        return;
    }
    m_LastDrive = mountOf(dirRec->path());
    drvRec->setCurrentIndex(drvRec->findText(m_LastDrive));
    // Shows the folder as the dialog returned it, in place of the path taken from the view.
    txtCurrentDir->setText(folder);
    cmbFileName->setCurrentIndex(-1);
}

void frmVideo_Playback::optPictMode_Click(int index)
{
    playback().BrowserPictMode = static_cast<std::int16_t>(index);
    MakeFileList();
}

// Empties the list, reads the current folder's recordings of the checked kind and adds one line
// for each in display order. It works from the view and the option button, not from txtCurrentDir
// or BrowserPictMode, so those controls must be set before the call.
void frmVideo_Playback::MakeFileList()
{
    PlaybackState& pb = playback();
    // The list shows a local folder from now on: whatever clicked for it (the
    // kind option, a folder chosen with the network button, a relisting),
    // camera-side mode ends, so that no local line is taken for a card's.
    endCameraSide();
    listing_ = true;  // clearing the list is no click
    lstFile->clear();
    listing_ = false;
    pb.RecListFolder = listFolder(dirRec->path());
    const QString extension = QLatin1String(optPictMode[1]->isChecked() ? kJpegExtension : kMpegExtension);
    const std::optional<std::vector<QString>> names = recordingNames(pb.RecListFolder, extension);
    // A folder that gave no names and one without recordings end alike, with an empty list.
    // RecordingList is not replaced then, but no line is left that refers to it.
    if (!names || names->empty())
        return;
    pb.RecordingList = readRecordings(pb.RecListFolder, *names);
    // Each line keeps the index of its own entry: two recordings with equal
    // times stay two recordings.
    for (const std::size_t index : displayOrder(pb.RecordingList)) {
        auto* item = new QListWidgetItem(pb.RecordingList[index].ListText);
        // Lines follow displayOrder while the entries stay where they were read. With the order 2,
        // 0, 1 the first line stores 2 and leads to RecordingList[2].
        item->setData(Qt::UserRole, static_cast<qulonglong>(index));
        lstFile->addItem(item);
    }
    // New lines start unselected, so OK waits for the next selection.
    cmdOk->setEnabled(false);
}

void frmVideo_Playback::lstFile_Click()
{
    cmdOk->setEnabled(true);
}

bool frmVideo_Playback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstFile->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The 2 is the value lstFile_MouseDown expects for the right button. The position is
            // in screen coordinates, as QMenu::popup needs.
            lstFile_MouseDown(2, mouse->globalPosition().toPoint());
            return true;  // a right click does not change the selection
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmVideo_Playback::lstFile_MouseDown(int button, const QPoint& globalPosition)
{
    if (button != 2 || lstFile->selectedItems().isEmpty())
        return;
    // Saving under another name applies to recordings on the card only; Mn_SaveAs_Click also
    // returns at once outside camera-side mode.
    Mn_SaveAs->setEnabled(core::session().LocalRecMode);
    // popup returns without waiting for a choice; the chosen action runs later through its
    // triggered signal.
    Mn_Popup->popup(globalPosition);
}

// Registers the loaders of the recording windows in one call. The browser itself is constructed,
// and so loaded, only when its loader runs.
void registerRecordingForms()
{
    core::forms::setLoader(kFormName, [] { return new frmVideo_Playback(); });
    registerJpegPlayer();
    registerFolderForms();
    registerAlarmMessageForms();
    registerAlarmSettingsForm();
    registerMpegPlayer();
}

}  // namespace app::recording

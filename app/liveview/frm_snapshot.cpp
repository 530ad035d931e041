/*
 * Runs one snapshot window from construction to close. The constructor builds the controls,
 * registers the window and loads it in a single pass: find the slot from the object name, place
 * the window, show the still, enter the slot in the session's opening order, set the caption. The
 * session's slot arrays, shared by the snapshot windows, decide both the temporary file and the
 * window this one cascades from. Menu commands, the close button, unloading by code and a failed
 * load all end in Form_Unload, which does its work once and gives the slot back.
 */
#include "app/liveview/frm_snapshot.h"

#include "app/core/control_table.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/snapshot_arrangement.h"
#include "app/liveview/snapshot_files.h"
#include "app/liveview/snapshot_slots.h"
#include "app/liveview/snapshot_taking.h"
#include "app/liveview/snapshot_time.h"
#include "platform/presenter/presenter.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <vector>

namespace app::liveview {

namespace fs = std::filesystem;

namespace {

// The picture area below the menu bar, and the two picture controls on it.
constexpr QSize kClientTwips(2400, 1815);
// Positions and sizes in twips. At 15 twips per pixel the client area is 160 by 121 pixels and the
// viewer 161 by 121, so the viewer's last column is clipped by its parent.
const core::ControlRow kControls[] = {
    {"Lumo1", -1, core::ControlKind::Hosted, {0, 0, 2415, 1815}},
    {"picCrt", -1, core::ControlKind::Image, {0, 0, 2400, 1800}},
};

// 204 and 226 end the load through closeWhileLoading; 302 follows a failed save and leaves the
// window open.
constexpr int kMessageCannotShow = 204;
constexpr int kMessageNotWritten = 226;
constexpr int kMessageNotMoved = 302;

QRect rowPixels(const char* name)
{
    return core::rowPixels(kControls, name);
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The session's MpegMode picks which of the two camera forms is looked up. The result can be null,
// and placeWindow checks for that.
QWidget* cameraWindow()
{
    return core::forms::loaded(QLatin1String(core::session().MpegMode == 1 ? "frmCamW_Mpeg4" : "frmCamW_P8"));
}

// How much the window manager's frame adds to a window's size. A window
// that is not shown yet has no frame to measure, so the frame of a shown
// window of the program stands for it: the main control window's, else the
// camera window's.
QSize frameExtent(const QWidget* camera)
{
    const QWidget* main = core::forms::loaded<frm_Main_ControlBig>();
    // The first visible window wins. A frame geometry of 816 by 639 around a client of 800 by 600
    // gives an extent of 16 by 39 pixels.
    for (const QWidget* shown : {main, camera})
        if (shown && shown->isVisible())
            return shown->frameGeometry().size() - shown->geometry().size();
    return {};
}

// The filter of the save dialog, kept from one save to the next as the
// program's one dialog keeps it.
QString& saveFilter()
{
    // One string shared by all snapshot windows until the program ends, returned by reference so
    // that the save dialog can update it.
    static QString filter;
    return filter;
}

}  // namespace

frmSnap::frmSnap(const QString& formName)
    : Lumo1(new core::HostedControl(this, QStringLiteral("Lumo1"), core::kCameraControlProgId,
                                    core::kCameraControlLibrary)),
      picCrt(new QLabel()),
      menuBar(new QMenuBar(this)),
      Mn_Save(new QMenu(menuBar)),
      Mn_SaveEnd(Mn_Save->addAction(QString())),
      Mn_NoSaveEnd(Mn_Save->addAction(QString()))
{
    // Must come before Form_Load, which reads the slot number out of the object name.
    setObjectName(formName);
    // Fixed border, no minimise or maximise button, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // close() must not make Qt delete the object, because closeEvent passes the unloading on to
    // forms::unload.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    // Registered before the load under the same name that closeEvent later looks up.
    core::forms::registerLoading(formName, this);
    Form_Load();
}

void frmSnap::buildControls()
{
    menuBar->setObjectName(QStringLiteral("menuBar"));
    Mn_Save->setObjectName(QStringLiteral("Mn_Save"));
    Mn_Save->menuAction()->setObjectName(QStringLiteral("Mn_Save"));
    menuBar->addMenu(Mn_Save);
    Mn_SaveEnd->setObjectName(QStringLiteral("Mn_SaveEnd"));
    Mn_NoSaveEnd->setObjectName(QStringLiteral("Mn_NoSaveEnd"));
    connect(Mn_SaveEnd, &QAction::triggered, this, [this] { Mn_SaveEnd_Click(); });
    connect(Mn_NoSaveEnd, &QAction::triggered, this, [this] { Mn_NoSaveEnd_Click(); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(core::twipsToPixels(kClientTwips));
    // The viewer fits the still, whatever its size, into its small area.
    Lumo1->put("Stretch", true);
    // The hosted control may have no widget; the window is then built without it, and Form_Load
    // makes the same check.
    if (QWidget* viewer = Lumo1->widget()) {
        viewer->setParent(client);
        viewer->setGeometry(rowPixels("Lumo1"));
    }
    picCrt->setObjectName(QStringLiteral("picCrt"));
    // picCrt was created without a parent; from here the client widget owns it and deletes it.
    picCrt->setParent(client);
    picCrt->setGeometry(rowPixels("picCrt"));
    // The label stretches the bitmap to its own size without keeping the proportions.
    picCrt->setScaledContents(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    // The window follows the layout's size hint and cannot be resized, so adjustSize in
    // placeWindow yields the final size, menu bar included.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSnap::Form_Load()
{
    core::SessionState& s = core::session();
    slot_ = slotOfFormName(objectName());
    const bool bitmapView = s.MpegMode == 1;
    picCrt->setVisible(bitmapView);
    if (QWidget* viewer = Lumo1->widget())
        viewer->setVisible(!bitmapView);

    // The menu's captions come first: the menu bar's height is part of the
    // outer size that the placement works with.
    const QString section = QStringLiteral("SNAP_SHOT");
    Mn_Save->setTitle(core::GetLangText(section, QStringLiteral("2")));
    Mn_SaveEnd->setText(core::GetLangText(section, QStringLiteral("3")));
    Mn_NoSaveEnd->setText(core::GetLangText(section, QStringLiteral("4")));

    // The position is only looked up here and recorded after the still is shown, so a failed load
    // leaves no entry. With position 3, the window is placed relative to the slot in SnapOrder[2],
    // then SnapOrder[3] takes this slot. Below 1 nothing is recorded and the window is placed like
    // a first one.
    const int position = firstFreeOrderPosition(s.SnapOrder);
    placeWindow(position);
    if (!showStill())
        return;
    if (position >= 1)
        s.SnapOrder[static_cast<std::size_t>(position)] = static_cast<std::int16_t>(slot_);
    setCaption();
}

// Works in twips throughout: pixel sizes and edges are multiplied by the screen's twips per pixel
// on the way in and divided again for the final move.
void frmSnap::placeWindow(int orderPosition)
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const core::TwipsPerPixel tpp = core::twipsPerPixel(screen);
    const QRect screenPixels = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const SnapshotScreen screenTwips{double(screenPixels.width()) * tpp.x, double(screenPixels.height()) * tpp.y,
                                     double(tpp.x), double(tpp.y)};
    const QWidget* camera = cameraWindow();
    // size() leaves out the title bar and border, and this window has not been shown yet, so the
    // frame is added from another window.
    const QSize outer = size() + frameExtent(camera);
    const double width = double(outer.width()) * tpp.x;
    const double height = double(outer.height()) * tpp.y;

    SnapshotPlace place;
    // A minimised camera window has no edges to place beside.
    if (!camera || !camera->isMinimized()) {
        const QRect frame = camera ? camera->frameGeometry() : QRect();
        const CameraWindowEdges edges{double(frame.x()) * tpp.x, double(frame.y()) * tpp.y,
                                      double(frame.width()) * tpp.x};
        if (orderPosition <= 1) {
            place = firstSnapshotPlace(edges, screenTwips, width);
        } else {
            const core::SessionState& s = core::session();
            const int previousSlot = s.SnapOrder[static_cast<std::size_t>(orderPosition - 1)];
            std::optional<SnapshotPlace> previous;
            // The previous window may have been closed or its slot number may be out of range;
            // `previous` then stays empty and ArrangeSnapshotWindows is told there is none.
            if (const QWidget* before = core::forms::loaded(snapshotFormName(previousSlot));
                before && previousSlot >= 1 && previousSlot <= kSnapshotSlotCount) {
                const QPoint corner = before->frameGeometry().topLeft();
                previous = SnapshotPlace{corner.x() * tpp.x, corner.y() * tpp.y};
            }
            ArrangeSnapshotWindows(previous, edges, screenTwips, width, height, place);
        }
    }
    // move() sets the corner of the frame, matching the frameGeometry corners used above. 1500
    // twips at 15 per pixel becomes pixel 100.
    move(qRound(double(place.x) / tpp.x), qRound(double(place.y) / tpp.y));
}

// Returns false only after closeWhileLoading has run, so the caller must stop without touching the
// slot again. The bitmap branch reads the file already in the slot; the other has the live control
// write the file, then gives it to the viewer.
bool frmSnap::showStill()
{
    const core::SessionState& s = core::session();
    const fs::path file = snapshotTempFile(slot_);
    if (file.empty()) {
        closeWhileLoading(kMessageCannotShow);
        return false;
    }
    if (s.CameraType == 11 && s.MpegMode == 1) {
        QImage still;
        if (!still.load(QString::fromStdString(file.string()), "BMP")) {
            closeWhileLoading(kMessageCannotShow);
            return false;
        }
        picCrt->setPixmap(QPixmap::fromImage(still));
        return true;
    }
    // The still as the camera control holds it now (the button wrote it once).
    core::HostedControl* live = core::Lumo1();
    // A missing live control and a nonzero result are both reported as a still that was not
    // written.
    if (!live || live->call("SaveImage", {file.string()}) != 0) {
        closeWhileLoading(kMessageNotWritten);
        return false;
    }
    if (Lumo1->call("ShowJpegFile", {file.string(), std::int16_t(1)}) != 0) {
        closeWhileLoading(kMessageCannotShow);
        return false;
    }
    return true;
}

// For camera type 20 the time comes from the JPEG's comment if one can be read; otherwise the
// computer's clock is used. Slot 3 gives the language text, then "3", two spaces and the time.
void frmSnap::setCaption()
{
    const core::SessionState& s = core::session();
    std::optional<ClockTime> taken;
    if (s.CameraType == 20) {
        const std::vector<std::uint8_t> still = readWholeFile(snapshotTempFile(slot_));
        taken = jpegCommentTime(still);
    }
    const ClockTime time = taken ? *taken : localClockNow();
    setWindowTitle(core::GetLangText(QStringLiteral("SNAP_SHOT"), QStringLiteral("1")) + QString::number(slot_)
                   + QStringLiteral("  ") + snapshotTimeText(time));
}

// The constructor still finishes normally after this, so the flag is how the loading code learns
// that the slot has already been given up.
void frmSnap::closeWhileLoading(int message)
{
    core::ShowMessage(message);
    closedWhileLoading_ = true;
    Form_Unload();
}

void frmSnap::Mn_SaveEnd_Click()
{
    core::SessionState& s = core::session();
    const QString tempName = s.SnapFileNames[static_cast<std::size_t>(slot_)];
    // A temporary name of neither kind leaves the filter of the previous save in place.
    if (tempName.startsWith(QLatin1Char('K')))
        saveFilter() = QStringLiteral("JPEG(*.jpg)");
    else if (isBitmapTempName(tempName))
        saveFilter() = QStringLiteral("BITMAP(*.bmp)");
    // The window asks its own overwrite question below.
    const std::optional<QString> chosen = platform::presenter::chooseSaveFile(
        this, QString(), QString::fromStdString(s.AppPath.string()), saveFilter(), false);
    // Cancelling keeps the window, its still and its slot, so the operator can save again.
    if (!chosen || chosen->isEmpty())
        return;
    const fs::path from = snapshotTempFile(slot_);
    const fs::path to = fs::path(chosen->toStdString());
    // The overwrite question is passed as a callback, and anything but OK counts as a refusal.
    const SaveResult result = saveSnapshotFile(from, to, [this] {
        return platform::presenter::question(
                   this, core::GetLangText(QStringLiteral("MSG_EXCLAMATION"), QStringLiteral("201")),
                   core::GetLangText(QStringLiteral("MAIN_CONTROL_B_A"), QStringLiteral("1")),
                   platform::presenter::Buttons::OkCancel)
            == platform::presenter::Button::Ok;
    });
    if (result == SaveResult::Declined)
        return;
    if (result == SaveResult::Failed) {
        // The still stays in its window and its file.
        core::ShowMessage(kMessageNotMoved);
        return;
    }
    // Reached only after a successful save. From here on only the session and local variables are
    // used, no members of the window, since closing also unloads it.
    close();
    // The camera control reads its settings file from the current folder.
    std::error_code ignored;
    if (!s.AppPath.empty())
        fs::current_path(s.AppPath, ignored);
}

void frmSnap::Mn_NoSaveEnd_Click()
{
    close();
}

void frmSnap::unloadByCode()
{
    Form_Unload();
}

void frmSnap::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Read before Form_Unload sets the flag. If the close handling has already run, the window is
    // not unloaded a second time; the comparison with `this` spares another window registered
    // under the same name.
    const bool wasOpen = !unloaded_;
    Form_Unload();
    if (wasOpen && core::forms::loaded(objectName()) == this)
        core::forms::unload(objectName());
}

// The guard matters because closeEvent calls this and then forms::unload, which can come back
// through unloadByCode. By then the slot may belong to a newer snapshot, and a second run would
// delete its file and free its slot.
void frmSnap::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    core::SessionState& s = core::session();
    if (const fs::path file = snapshotTempFile(slot_); !file.empty())
        removeSnapshotTempFile(file);
    // The slot arrays are used from index 1; a slot number out of range changes none of them.
    if (slot_ >= 1 && slot_ <= kSnapshotSlotCount) {
        s.SnapSlotUsed[static_cast<std::size_t>(slot_)] = 0;
        s.SnapFileNames[static_cast<std::size_t>(slot_)].clear();
        removeFromOrder(s.SnapOrder, slot_);
    }
    // Every first close enables the snapshot button again, including the one that ends a failed
    // load, provided the large window is loaded.
    if (auto* main = core::forms::loaded<frm_Main_ControlBig>())
        main->imgButton_Snap->setEnabled(true);
}

}  // namespace app::liveview

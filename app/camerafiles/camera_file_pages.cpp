/*
 * Gives the camera file dialogs their common page behaviour and the helpers they call. A page
 * hands over with showNextPage, which blocks until the next page is closed; meanwhile that page
 * reports back through closeAfterNextPage or showAgain. The flags waitingForNext_ and
 * closeWhenBack_ put off unloading a page while its own showNextPage is still running. The helpers
 * exchange results with other forms through the session, so the order in which session fields are
 * set and read matters.
 */
#include "app/core/window_calls.h"
#include "app/camerafiles/camera_file_pages.h"

#include "app/core/camera_index.h"
#include "app/core/external_controllers.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/outer_height.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "platform/presenter/presenter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace app::core {

namespace {

// The parent owns the control and deletes it. The object name is set so that the control can be
// found by name, and the rectangle is converted from twips to pixels.
template <typename Control>
Control* place(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(twipsToPixels(twips));
    return control;
}

}  // namespace

CameraFilePage::CameraFilePage(const QString& name, int twipsWidth, int twipsHeight)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(name);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(twipsToPixels(QSize(twipsWidth, twipsHeight)));
}

void CameraFilePage::reject()
{
    // QDialog's own reject would only hide the page and leave it loaded; the Cancel handler
    // decides what happens to it.
    cmdCancel_Click();
}

void CameraFilePage::showNextPage(QDialog& next)
{
    // Handlers run while the next page is up and may destroy this page, so no member may be
    // touched after showDialog until the guard has been checked.
    const QPointer<CameraFilePage> guard(this);
    waitingForNext_ = true;
    closeWhenBack_ = false;
    hide();
    platform::presenter::showDialog(next);
    if (!guard)
        return;
    waitingForNext_ = false;
    // The object name is the form name the page was registered under, which is why it serves as
    // the key for unloading.
    if (closeWhenBack_)
        forms::unload(objectName());
}

void CameraFilePage::closeAfterNextPage()
{
    // While showNextPage is waiting further up the call stack, unloading here would take the page
    // away beneath it. The flag leaves the unload to showNextPage; without a wait it happens at
    // once.
    if (waitingForNext_)
        closeWhenBack_ = true;
    else
        forms::unload(objectName());
}

void CameraFilePage::showAgain()
{
    // closeWhenBack_ stays false on this path, so a showNextPage that is still waiting returns
    // without unloading the page.
    if (!isVisible())
        showPage(this);
    activateWindow();
}

void CameraFilePage::closeEvent(QCloseEvent* event)
{
    // The page decides itself whether it goes (Cancel unloads it).
    event->ignore();
    // Comes last because the handler may unload this page.
    cmdCancel_Click();
}

void CameraFilePage::setOuterHeight(int twipsHeight)
{
    // Qt's fixed height excludes the title bar and borders, so they are taken off the outer height
    // first.
    setFixedHeight(twipsToPixelsY(insideHeightTwips(twipsHeight)));
}

void CameraFilePage::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The area's origin is added because a primary screen need not start at 0,0. On a 1920 by
        // 1080 screen at 0,0 a page of 400 by 300 goes to 760,390.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void CameraFilePage::addOkCancel(int okLeft, int cancelLeft, int top)
{
    cmdOk = button(this, QStringLiteral("cmdOk"), QRect(okLeft, top, 1200, 390));
    cmdCancel = button(this, QStringLiteral("cmdCancel"), QRect(cancelLeft, top, 1200, 390));
    cmdOk->setDefault(true);
    cmdOk->setText(pageText("BUTTON_A", 1));
    cmdCancel->setText(pageText("BUTTON_A", 2));
    // Derived constructors call this, but the virtual handlers are looked up only at the click,
    // when the object is complete.
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void CameraFilePage::labelPairs(QWidget* parent, std::initializer_list<LabelPair> pairs, int top, int rowHeight,
                                int captionLeft, int valueLeft, int rightEdge)
{
    // Captions stop 120 twips short of the value column. With captionLeft 120, valueLeft 2040 and
    // rightEdge 5040 the caption is 1800 wide and the value 3000; from top 510 with rows of 240
    // the second row sits at 750.
    for (const LabelPair& pair : pairs) {
        *pair.caption = label(parent, QLatin1String(pair.captionName),
                              QRect(captionLeft, top, valueLeft - captionLeft - 120, rowHeight));
        *pair.value = label(parent, QLatin1String(pair.valueName), QRect(valueLeft, top, rightEdge - valueLeft, rowHeight));
        top += rowHeight;
    }
}

QLabel* CameraFilePage::label(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = place<QLabel>(parent, name, twips);
    control->setTextFormat(Qt::PlainText);  // file values are shown as they are
    return control;
}

QLineEdit* CameraFilePage::textBox(QWidget* parent, const QString& name, const QRect& twips)
{
    return place<QLineEdit>(parent, name, twips);
}

QPushButton* CameraFilePage::button(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = place<QPushButton>(parent, name, twips);
    // In a QDialog a push button is auto-default unless told otherwise and would take Enter while
    // focused. Turned off, Enter stays with the default button.
    control->setAutoDefault(false);
    return control;
}

QGroupBox* CameraFilePage::frame(QWidget* parent, const QString& name, const QRect& twips)
{
    return place<QGroupBox>(parent, name, twips);
}

QRadioButton* CameraFilePage::option(QWidget* parent, const QString& name, const QRect& twips)
{
    return place<QRadioButton>(parent, name, twips);
}

QComboBox* CameraFilePage::list(QWidget* parent, const QString& name, const QRect& twips)
{
    return place<QComboBox>(parent, name, twips);
}

QCheckBox* CameraFilePage::checkBox(QWidget* parent, const QString& name, const QRect& twips)
{
    return place<QCheckBox>(parent, name, twips);
}

QString arrayName(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QString pageText(const char* section, int key, bool colon)
{
    const QString text = GetLangText(QLatin1String(section), QString::number(key));
    return colon ? text + QLatin1Char(':') : text;
}

void showPage(QWidget* page)
{
    if (!page)
        return;
    // Set before show, since Qt applies a changed modality only when the window is next shown.
    page->setWindowModality(Qt::ApplicationModal);
    page->show();
    page->activateWindow();
}

std::optional<QString> chooseRecordingFolder(const QString& folder)
{
    SessionState& s = session();
    // The chooser gets its starting folder and returns its result through the session, so this is
    // set before the form is fetched and read back only after the modal call returns.
    s.ChosenFolder = folder;
    auto* chooser = qobject_cast<QDialog*>(forms::get(QStringLiteral("frmWork_ChoiceDir")));
    if (!chooser)
        return std::nullopt;
    platform::presenter::showDialog(*chooser);
    if (s.FolderDlgCancelled)
        return std::nullopt;
    return s.ChosenFolder;
}

int fillControllerList(QComboBox* list)
{
    list->clear();
    // Entry 0 is the "no controller" text, so controller i stands at entry i + 1: two controllers
    // give three entries and a return value of 2.
    list->addItem(pageText("FILE_CAMINFO_A", 19));
    QStringList names;
    const int count = RegEnumSubKeys(platform::RegistryHive::LocalMachine, kExternalControlKey, names);
    list->setEnabled(count != 0);
    for (int i = 0; i < count; ++i)
        list->addItem(names.value(i));
    session().ExtCtrlCount = count;
    return count;
}

void rebuildCameraList()
{
    if (auto* big = callsOf<MainControlWindowCalls>(forms::loaded(kBigPanel))) {
        big->AddCameraFile();
        return;
    }
    camera_index::rebuildProgramIndex();
}

void updateFileInfoItem()
{
    // Reads the count as it stands, so callers bring CameraFileCount up to date first.
    if (auto* item = formControl<QAction>(kBigPanel, "Mn_FileInfo"))
        item->setEnabled(session().CameraFileCount != 0);
}

std::optional<std::filesystem::path> cameraFileInProgramFolder(const QString& fileField)
{
    // A path joined with an absolute right side drops the left side, so a separator could lead out
    // of the folder, as "..” would; an embedded null would cut the name short. "cam1.ini" passes,
    // "../cam1.ini" gives nullopt.
    if (fileField.isEmpty() || fileField == QLatin1String(".") || fileField == QLatin1String("..")
        || fileField.contains(QLatin1Char('/')) || fileField.contains(QChar::Null))
        return std::nullopt;
    return session().AppPath / fileField.toStdString();
}

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

bool isConnectedCameraFile(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    const QString connected = session().ConnectedCameraFile;
    if (connected.isEmpty() || file.empty())
        return false;
    const fs::path other = connected.toStdString();
    std::error_code error;
    // Compares the files themselves, so links and relative spellings match; it needs both to
    // exist.
    const bool same = fs::equivalent(file, other, error);
    if (!error)
        return same;
    // One of them is gone: compare the spellings made absolute instead.
    const fs::path a = fs::absolute(file, error).lexically_normal();
    // Only the text is normalised here, without following links: "/data/./cam1.ini" and
    // "/data/x/../cam1.ini" both become "/data/cam1.ini".
    const fs::path b = fs::absolute(other, error).lexically_normal();
    return !error && a == b;
}

}  // namespace app::core

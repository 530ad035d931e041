/*
 * Lets the operator edit what happens on motion, on the two alarm inputs and on the relay, one
 * page for each. Loading asks the camera which pages apply, fills the controls from the session
 * state and leaves OK disabled until something changes. OK gathers the controls into a copy of the
 * session state, writes the copy to the camera file noted at load time, and copies the alarm
 * fields back to the session only if the same camera is still current. The table kKinds ties a
 * page to its file keys and session fields, so page numbers and table rows must stay in step.
 */
#include "app/recording/frmAlarmW.h"

#include "app/core/alarm_keys.h"
#include "app/core/camera_file.h"
#include "app/core/file_dialog.h"
#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "platform/automation/variant.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>

#include <filesystem>
#include <type_traits>

namespace app::recording {

namespace {

using core::SessionState;
using platform::automation::Variant;

const QString kFormName = QStringLiteral("frmAlarmW");
// The pages in order are motion, alarm input 1, alarm input 2 and relay. The relay page has no
// message or recording controls, so the arrays for those are filled for the first three pages
// only.
constexpr int kPages = 4;
constexpr int kPagesWithMessage = 3;
constexpr int kRelayPage = 3;

const auto& kKinds = core::kAlarmKinds;

// Rows of one page, in twips inside its frame.
const QRect kMsgBox{120, 240, 3000, 300};
const QRect kMsgText{360, 570, 5280, 330};
const QRect kRecBox{120, 1020, 3000, 300};
const QRect kRecNonStop{360, 1350, 2400, 300};
const QRect kRecStop{2880, 1350, 2760, 300};
const QRect kWaveBox{120, 1800, 3000, 300};
const QRect kWavePath{360, 2130, 4080, 330};
const QRect kWaveRef{4560, 2130, 1080, 330};
const QRect kExeBox{120, 2580, 3000, 300};
const QRect kExePath{360, 2910, 4080, 330};
const QRect kExeRef{4560, 2910, 1080, 330};
const QRect kTabs{105, 75, 5880, 360};
const QRect kPage{105, 435, 5880, 3900};
const QRect kOk{3600, 4500, 1140, 375};
const QRect kCancel{4845, 4500, 1140, 375};

// The style's tabs with half its padding beside the caption, so that the
// four captions stand side by side in the strip.
class NarrowTabs : public QProxyStyle {
public:
    // A proxy style takes ownership of its base style, so it gets a newly created one of the same
    // name and not the application's own object. A widget does not own the style set on it, hence
    // the parent: the style goes when the tab bar goes.
    explicit NarrowTabs(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        setParent(owner);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only the horizontal tab padding changes, for example from 24 to 12 pixels; other metrics
        // pass through as they are.
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

QString caption(const char* section, const char* key)
{
    return core::GetLangText(QLatin1String(section), QLatin1String(key));
}

template <typename Control>
Control* place(QWidget* parent, const QString& name, int index, const QRect& twips)
{
    auto* control = new Control(parent);
    // The page number becomes part of the object name, as in "ckAlarmMsg(2)", which keeps the
    // names of equal controls on different pages apart.
    control->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    control->setGeometry(core::twipsToPixels(twips));
    return control;
}

// Line breaks and NUL never enter a text that goes into the camera file: they
// would end its line there.
void keepOneLine(QLineEdit* box)
{
    // The setText() inside makes the signal fire again. That second pass finds nothing to remove
    // and ends there, so there is no endless loop.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
        QString clean = text;
        clean.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QChar(u'\0'));
        if (clean != text) {
            // setText() moves the cursor to the end, so its place is worked out beforehand.
            // Pasting "ab", a line break and "cd" leaves the cursor at 5; one character is
            // removed, so it goes to 4. The lower limit of 0 covers a cursor that stood before the
            // removed characters.
            const int cursor = box->cursorPosition() - static_cast<int>(text.size() - clean.size());
            box->setText(clean);
            box->setCursorPosition(std::max(0, cursor));
        }
    });
}

std::int16_t flagOf(const QCheckBox* box)
{
    // A set flag is stored as -1, and showValues() treats exactly that value as checked.
    return box->isChecked() ? -1 : 0;
}

}  // namespace

// Decides page by page whether the camera supports it. A field is two bytes and counts as set when
// either is non-zero. The relay page needs the field at 24 and also the one at 8. With setup[8] =
// 1, all other bytes 0 and motionDetect 0, the result is {false, false, true, false}.
std::array<bool, 4> availableAlarmPages(const std::array<std::uint8_t, 36>& setup, std::int16_t motionDetect)
{
    const auto field = [&setup](std::size_t offset) { return setup[offset] != 0 || setup[offset + 1] != 0; };
    return {motionDetect != 0, field(0), field(8), field(24) && field(8)};
}

// The order matters: the handlers connect to controls that buildControls() creates, and
// Form_Load() fills those controls and finally resets the OK button that the connected handlers
// switch on meanwhile.
frmAlarmW::frmAlarmW()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(kFormName);
    core::forms::registerLoading(kFormName, this);
    buildControls();
    connectHandlers();
    Form_Load();
}

void frmAlarmW::buildControls()
{
    // 6175 x 5500 twips outside, title bar and borders included.
    const SessionState& s = core::session();
    const QSize outer = core::twipsToPixels(QSize(6175, 5500));
    setFixedSize(outer.width() - 2 * s.FrameWidth, outer.height() - s.CaptionHeight - 2 * s.FrameWidth);
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setStyle(new NarrowTabs(TabStrip1));
    TabStrip1->setGeometry(core::twipsToPixels(kTabs));
    for (int page = 0; page < kPages; ++page) {
        TabStrip1->addTab(QString());
        QGroupBox* frame = place<QGroupBox>(this, QStringLiteral("frAlarm"), page, kPage);
        frAlarm[page] = frame;
        if (page < kPagesWithMessage) {
            ckAlarmMsg[page] = place<QCheckBox>(frame, QStringLiteral("ckAlarmMsg"), page, kMsgBox);
            txtAlarmMsg[page] = place<QLineEdit>(frame, QStringLiteral("txtAlarmMsg"), page, kMsgText);
            ckAlarmRec[page] = place<QCheckBox>(frame, QStringLiteral("ckAlarmRec"), page, kRecBox);
            // The two radio buttons share the page's frame as parent, so checking one unchecks the
            // other without touching the other pages.
            opAlarm_RecNonStop[page] =
                place<QRadioButton>(frame, QStringLiteral("opAlarm_RecNonStop"), page, kRecNonStop);
            opAlarm_RecStop[page] = place<QRadioButton>(frame, QStringLiteral("opAlarm_RecStop"), page, kRecStop);
            // The filter marks typing as a change and enforces the length limit; see
            // eventFilter().
            txtAlarmMsg[page]->installEventFilter(this);
            keepOneLine(txtAlarmMsg[page]);
        }
        ckAlarmWave[page] = place<QCheckBox>(frame, QStringLiteral("ckAlarmWave"), page, kWaveBox);
        txtAlarmWave[page] = place<QLineEdit>(frame, QStringLiteral("txtAlarmWave"), page, kWavePath);
        cmdRefWave[page] = place<QPushButton>(frame, QStringLiteral("cmdRefWave"), page, kWaveRef);
        ckAlarmExe[page] = place<QCheckBox>(frame, QStringLiteral("ckAlarmExe"), page, kExeBox);
        txtAlarmExe[page] = place<QLineEdit>(frame, QStringLiteral("txtAlarmExe"), page, kExePath);
        cmdRefExe[page] = place<QPushButton>(frame, QStringLiteral("cmdRefExe"), page, kExeRef);
        keepOneLine(txtAlarmWave[page]);
        keepOneLine(txtAlarmExe[page]);
    }
    cmd_Ok = new QPushButton(this);
    cmd_Ok->setObjectName(QStringLiteral("cmd_Ok"));
    cmd_Ok->setGeometry(core::twipsToPixels(kOk));
    cmd_Cancel = new QPushButton(this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    cmd_Cancel->setGeometry(core::twipsToPixels(kCancel));
}

void frmAlarmW::connectHandlers()
{
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int tab) {
        // A click on the strip beside the tabs reports -1, which must not reach frAlarm as an
        // index.
        if (tab >= 0)
            TabStrip1_Click(tab);
    });
    for (int page = 0; page < kPages; ++page) {
        if (page < kPagesWithMessage) {
            connect(ckAlarmMsg[page], &QCheckBox::clicked, this, [this] { changed(); });
            // clicked() fires for the operator's clicks and not for setChecked(), so showValues()
            // has to set the state of the two radio buttons itself.
            connect(ckAlarmRec[page], &QCheckBox::clicked, this, [this, page](bool on) {
                opAlarm_RecNonStop[page]->setEnabled(on);
                opAlarm_RecStop[page]->setEnabled(on);
                changed();
            });
            connect(opAlarm_RecNonStop[page], &QRadioButton::clicked, this, [this] { changed(); });
            connect(opAlarm_RecStop[page], &QRadioButton::clicked, this, [this] { changed(); });
        }
        connect(ckAlarmWave[page], &QCheckBox::clicked, this, [this, page](bool on) {
            txtAlarmWave[page]->setEnabled(on);
            changed();
        });
        connect(ckAlarmExe[page], &QCheckBox::clicked, this, [this, page](bool on) {
            txtAlarmExe[page]->setEnabled(on);
            changed();
        });
        // textChanged() also fires when code sets the text. That way a path chosen in the file
        // dialog counts as a change, but so does the filling at load time.
        connect(txtAlarmWave[page], &QLineEdit::textChanged, this, [this] { changed(); });
        connect(txtAlarmExe[page], &QLineEdit::textChanged, this, [this] { changed(); });
        connect(cmdRefWave[page], &QPushButton::clicked, this, [this, page] { cmdRef_Click(txtAlarmWave[page], true); });
        connect(cmdRefExe[page], &QPushButton::clicked, this, [this, page] { cmdRef_Click(txtAlarmExe[page], false); });
    }
    connect(cmd_Ok, &QPushButton::clicked, this, [this] { cmd_Ok_Click(); });
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
}

void frmAlarmW::setCaptions()
{
    const SessionState& s = core::session();
    setWindowTitle(caption("SET_ALARM_A", "1"));
    TabStrip1->setTabText(0, caption("SET_ALARM_A", "12"));
    // Tabs 1 to 3 take the text keys "2" to "4"; tab 0 has the separate key "12".
    for (int tab = 1; tab < kPages; ++tab)
        TabStrip1->setTabText(tab, caption("SET_ALARM_A", std::to_string(tab + 1).c_str()));
    // With RecStopMinute at 5 this gives " 5 " followed by the text of key 11. The number is read
    // when the captions are set, so a later change does not show in an open window.
    const QString withStop = QStringLiteral(" %1 %2").arg(s.RecStopMinute).arg(caption("SET_ALARM_A", "11"));
    for (int page = 0; page < kPages; ++page) {
        if (page < kPagesWithMessage) {
            ckAlarmMsg[page]->setText(caption("SET_ALARM_A", "5"));
            ckAlarmRec[page]->setText(caption("SET_ALARM_A", "6"));
            opAlarm_RecNonStop[page]->setText(caption("SET_ALARM_A", "10"));
            opAlarm_RecStop[page]->setText(withStop);
        }
        ckAlarmWave[page]->setText(caption("SET_ALARM_A", "7"));
        ckAlarmExe[page]->setText(caption("SET_ALARM_A", "8"));
        cmdRefWave[page]->setText(caption("SET_ALARM_A", "9"));
        cmdRefExe[page]->setText(caption("SET_ALARM_A", "9"));
    }
    cmd_Ok->setText(caption("BUTTON_A", "1"));
    cmd_Cancel->setText(caption("BUTTON_A", "2"));
}

void frmAlarmW::Form_Load()
{
    SessionState& s = core::session();
    // File and camera are noted now because the current camera may change while the window is
    // open. OK writes to this file and compares with this camera.
    m_CameraFile = s.CameraFilePath;
    m_Camera = s.CurrentCamera;
    setCaptions();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    s.WaitMessageNo = 1;
    QWidget* wait = core::forms::get(QStringLiteral("frmWait"));
    if (wait) {
        wait->show();
        // Paints the wait window at once. The camera calls below run before control returns to the
        // event loop, so an ordinary update would come too late.
        wait->repaint();
    }
    const std::array<bool, 4> available = askCamera();
    showValues(available);
    if (wait) {
        wait->hide();
        core::forms::unload(QStringLiteral("frmWait"));
    }
    TabStrip1->setCurrentIndex(0);
    // setCurrentIndex() does not emit tabBarClicked(), so the page is switched by a direct call.
    TabStrip1_Click(0);
    // Must stay last: filling the path boxes in showValues() triggers changed(), which enables OK
    // although the operator has edited nothing.
    cmd_Ok->setEnabled(false);
}

// Asks the camera for its alarm setup and its motion settings. If the first call fails, the setup
// stays all zero and the input and relay pages are unavailable. If the second fails, the motion
// values already in the session state decide about the motion page.
std::array<bool, 4> frmAlarmW::askCamera()
{
    SessionState& s = core::session();
    std::array<std::uint8_t, 36> setup{};
    std::vector<Variant> init{Variant::buffer(setup.size())};
    if (core::CallLumo1("AlarmGetInit", init) == 0) {
        // The call may hand back something other than the buffer passed in, so type and length are
        // checked before 36 bytes are copied.
        if (init[0].type() == platform::automation::VarType::Bytes && init[0].asBytes().size() >= setup.size())
            std::copy_n(init[0].asBytes().begin(), setup.size(), setup.begin());
    }
    std::vector<Variant> motion{Variant(s.MotionDetect), Variant(s.MotionUpdateSec), Variant(s.MotionDetectSec),
                                Variant(s.MotionMask)};
    if (core::CallLumo1("GetMotionDetectInformation", motion) == 0) {
        s.MotionDetect = core::I2Of(motion[0]);
        s.MotionUpdateSec = core::I2Of(motion[1]);
        s.MotionDetectSec = core::I2Of(motion[2]);
        s.MotionMask = core::I2Of(motion[3]);
    }
    return availableAlarmPages(setup, s.MotionDetect);
}

// Fills every page from the session state, including unavailable ones, because OK later reads all
// pages back. An unavailable page thus keeps its stored settings even though its controls are
// disabled.
void frmAlarmW::showValues(const std::array<bool, 4>& available)
{
    const SessionState& s = core::session();
    for (int page = 0; page < kPages; ++page) {
        const core::AlarmKeys& kind = kKinds[page];
        const bool on = available[page];
        for (QWidget* control : std::initializer_list<QWidget*>{ckAlarmWave[page], txtAlarmWave[page], cmdRefWave[page],
                                                                ckAlarmExe[page], txtAlarmExe[page], cmdRefExe[page]})
            control->setEnabled(on);
        if (page < kPagesWithMessage) {
            for (QWidget* control : std::initializer_list<QWidget*>{ckAlarmMsg[page], txtAlarmMsg[page], ckAlarmRec[page],
                                                                    opAlarm_RecNonStop[page], opAlarm_RecStop[page]})
                control->setEnabled(on);
            ckAlarmMsg[page]->setChecked(s.*kind.msgFlag == -1);
            const QString& text = s.*kind.msgTextField;
            // An empty stored text appears as "Message". Since OK reads the box, that word is then
            // saved as the text.
            txtAlarmMsg[page]->setText(text.isEmpty() ? QStringLiteral("Message") : text);
            ckAlarmRec[page]->setChecked(s.*kind.recFlag == -1);
            // An unavailable page keeps every control disabled.
            opAlarm_RecNonStop[page]->setEnabled(on && ckAlarmRec[page]->isChecked());
            opAlarm_RecStop[page]->setEnabled(on && ckAlarmRec[page]->isChecked());
            (s.*kind.recTypeField != 0 ? opAlarm_RecStop : opAlarm_RecNonStop)[page]->setChecked(true);
        }
        ckAlarmWave[page]->setChecked(s.*kind.waveFlag == -1);
        txtAlarmWave[page]->setText(s.*kind.wavePathField);
        ckAlarmExe[page]->setChecked(s.*kind.exeFlag == -1);
        txtAlarmExe[page]->setText(s.*kind.exePathField);
    }
}

void frmAlarmW::changed()
{
    cmd_Ok->setEnabled(true);
}

void frmAlarmW::TabStrip1_Click(int tab)
{
    // The frames all occupy the same rectangle, so just the chosen one may be visible.
    for (int page = 0; page < kPages; ++page)
        frAlarm[page]->setVisible(page == tab);
    frAlarm[tab]->raise();
}

// Sees key presses before a message box does. Returning true drops the key, anything else goes on
// to the box.
bool frmAlarmW::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* box : txtAlarmMsg) {
            if (watched != box)
                continue;
            // Any key pressed in a message box enables OK, even one that leaves the text as it
            // was.
            changed();
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool character = !key->text().isEmpty() && key->key() != Qt::Key_Backspace &&
                                   key->key() != Qt::Key_Delete;
            // Typing stops at the limit; keys that make no character (Delete,
            // the arrows) and Backspace still work.
            if (character && box->text().size() >= kMaxAlarmMessage)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAlarmW::cmdRef_Click(QLineEdit* path, bool wave)
{
    // Pressing the button already counts as a change, even if the file dialog is then cancelled
    // and the path stays the same.
    changed();
    // The filter is a description and a pattern, each ended by a NUL. The NULs are appended as
    // single characters because a NUL inside the literal would be easy to lose.
    const QString filter = wave ? QStringLiteral(" (*.wav)") + QChar(u'\0') + QStringLiteral("*.wav") + QChar(u'\0')
                                : QStringLiteral(" (*)") + QChar(u'\0') + QStringLiteral("*") + QChar(u'\0');
    const QString chosen = core::ShowFileDialog(core::kOpenFile, this, caption("frmAlarmW", "21"), filter);
    if (!chosen.isEmpty())
        path->setText(chosen);
}

// Works in three steps: controls into a copy, copy into the camera file, copy into the session.
// The session itself stays untouched until the camera has been compared, while the file is written
// in either case.
void frmAlarmW::cmd_Ok_Click()
{
    // Read every page, available or not.
    SessionState values = core::session();
    for (int page = 0; page < kPages; ++page) {
        const core::AlarmKeys& kind = kKinds[page];
        // This test has to be false for the relay row, because its page has no message or
        // recording controls to read.
        if (kind.msg) {
            values.*kind.msgFlag = flagOf(ckAlarmMsg[page]);
            values.*kind.msgTextField = txtAlarmMsg[page]->text();
            values.*kind.recFlag = flagOf(ckAlarmRec[page]);
            // 0 means recording without a stop and 1 recording with one; on loading, any non-zero
            // value selects the second button.
            values.*kind.recTypeField = opAlarm_RecNonStop[page]->isChecked() ? 0 : 1;
        }
        values.*kind.waveFlag = flagOf(ckAlarmWave[page]);
        values.*kind.wavePathField = txtAlarmWave[page]->text();
        values.*kind.exeFlag = flagOf(ckAlarmExe[page]);
        values.*kind.exePathField = txtAlarmExe[page]->text();
    }

    // The 28 keys: each setting for motion, input 1 and input 2 in turn,
    // then the relay's four.
    const std::filesystem::path file = QFile::encodeName(m_CameraFile).toStdString();
    const auto write = [&file](const char* key, const QString& value) {
        core::camera_file::writeValue(file, core::camera_file::kAlarmSection, key, value);
    };
    const auto writeOne = [&](const core::AlarmKeys& kind, auto key, auto field) {
        // Two steps of member pointers: kind.*field gives the session field for this kind, and
        // values.* then reads it from the copy. Texts are written as they are and numbers in
        // decimal, so a set flag becomes "-1".
        const auto& value = values.*(kind.*field);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QString>)
            write(kind.*key, value);
        else
            write(kind.*key, QString::number(value));
    };
    const auto forKindsWithMessage = [&](auto key, auto field) {
        for (int page = 0; page < kPagesWithMessage; ++page)
            writeOne(kKinds[page], key, field);
    };
    using K = core::AlarmKeys;
    // Eight settings for three kinds make 24 keys, and the relay's four bring the total to 28. A
    // new setting needs its line here, in the reading loop above and in the copying loop below.
    forKindsWithMessage(&K::msg, &K::msgFlag);
    forKindsWithMessage(&K::msgText, &K::msgTextField);
    forKindsWithMessage(&K::rec, &K::recFlag);
    forKindsWithMessage(&K::recType, &K::recTypeField);
    forKindsWithMessage(&K::wave, &K::waveFlag);
    forKindsWithMessage(&K::wavePath, &K::wavePathField);
    forKindsWithMessage(&K::exe, &K::exeFlag);
    forKindsWithMessage(&K::exePath, &K::exePathField);
    const core::AlarmKeys& relay = kKinds[kRelayPage];
    writeOne(relay, &K::wave, &K::waveFlag);
    writeOne(relay, &K::wavePath, &K::wavePathField);
    writeOne(relay, &K::exe, &K::exeFlag);
    writeOne(relay, &K::exePath, &K::exePathField);

    // The alarm handler reads the variables: they change only for the
    // camera the dialog was opened for.
    SessionState& s = core::session();
    if (s.CurrentCamera == m_Camera) {
        for (const core::AlarmKeys& kind : kKinds) {
            // Copies just the alarm fields. Assigning the whole copy would also put back old
            // values of unrelated session fields.
            if (kind.msg) {
                s.*kind.msgFlag = values.*kind.msgFlag;
                s.*kind.msgTextField = values.*kind.msgTextField;
                s.*kind.recFlag = values.*kind.recFlag;
                s.*kind.recTypeField = values.*kind.recTypeField;
            }
            s.*kind.waveFlag = values.*kind.waveFlag;
            s.*kind.wavePathField = values.*kind.wavePathField;
            s.*kind.exeFlag = values.*kind.exeFlag;
            s.*kind.exePathField = values.*kind.exePathField;
        }
    }
    // Set before the unload, so that a close event it causes is accepted and not turned into a
    // Cancel.
    m_Closing = true;
    core::forms::unload(kFormName);
}

void frmAlarmW::cmd_Cancel_Click()
{
    m_Closing = true;
    core::forms::unload(kFormName);
}

void frmAlarmW::closeEvent(QCloseEvent* event)
{
    // The close box arrives here with m_Closing still false. That event is refused and the Cancel
    // procedure runs in its place, so the form leaves through the same unload as with the button.
    if (!m_Closing) {
        event->ignore();
        cmd_Cancel_Click();
        return;
    }
    QWidget::closeEvent(event);
}

void registerAlarmSettingsForm()
{
    // Every load builds a new window, so the camera is asked and the session values are read
    // afresh each time.
    core::forms::setLoader(kFormName, [] { return new frmAlarmW(); });
}

}  // namespace app::recording

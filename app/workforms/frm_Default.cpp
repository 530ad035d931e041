/*
 * Writes a fixed set of factory values to the camera through CallLumo1 and logs each result in a
 * list. Form_Load arms the timer, whose tick calls SetDefault; that runs runSteps once and shows
 * the failure box if it returns false. Every call reports through a status where 0 means success,
 * and step turns that status into a list line and a go-on or stop answer. Settings written before
 * a failing step stay in the camera.
 */
#include "app/workforms/frm_Default.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "platform/presenter/presenter.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>

#include <optional>

namespace app::workforms {

using namespace app::core;
using platform::automation::Variant;
using platform::automation::VarType;

namespace {

const QString kFormName = QStringLiteral("frm_Default");

// The box's caption and the failure box's title.
constexpr const char* kCaption = "工場出荷設定";
constexpr const char* kFailureBox = "★★★★★★失敗★★★★★★";

// Step lines: success, failure. The frame-size success line is spelt as the
// factory's instructions have it.
constexpr const char* kFrameSizeOk = "画像サイズフォルト設定成功";
constexpr const char* kFrameSizeFailed = "★★★画像サイズデフォルト設定失敗★★★";
constexpr const char* kOrientationOk = "上下反転デフォルト設定成功";
constexpr const char* kOrientationFailed = "★★★上下反転デフォルト設定失敗★★★";
constexpr const char* kCompressionOk = "圧縮率デフォルト設定成功";
constexpr const char* kCompressionFailed = "★★★圧縮率デフォルト設定失敗★★★";
constexpr const char* kPictureOk = "画質デフォルト設定成功";
constexpr const char* kPictureFailed = "★★★画質デフォルト設定失敗★★★";
constexpr const char* kIrisOk = "DCアイリス　デフォルト設定成功";
constexpr const char* kIrisFailed = "★★★DCアイリス　デフォルト設定失敗★★★";
constexpr const char* kRegistersOk = "画質デフォルト値取得成功";
constexpr const char* kRegistersFailed = "★★★画質デフォルト値取得失敗★★★";
constexpr const char* kFrameRateOk = "フレームレート設定成功";
constexpr const char* kFrameRateFailed = "★★★フレームレート設定失敗★★★";
constexpr const char* kNormalEnd = "正常終了！！！";

// The register lines: eleven dashes or asterisks, the name, the outcome.
constexpr const char* kRegisterOkPrefix = "-----------";
constexpr const char* kRegisterNgPrefix = "***********";

constexpr std::int16_t kFactoryWidth = 320;
constexpr std::int16_t kFactoryHeight = 240;
constexpr std::int16_t kFactoryCompression = 2;
constexpr std::int16_t kIrisRegister = 30;
constexpr std::int16_t kFactoryIris = 150;
constexpr std::int16_t kFactoryFrameRate = 15;
// The camera type with adjustable picture registers.
constexpr std::int16_t kRegisterCameraType = 11;
constexpr int kLeftGapTwips = 500;

// A register read back and its factory value; no register number: the
// compression rate.
struct FactoryRegister {
    const char* name;
    std::optional<std::int16_t> number;
    std::int16_t expected;
};

// The compression and iris entries use the same constants that runSteps writes, so changing a
// factory value there changes the comparison too. The remaining values are compared with what the
// camera holds after SetCCDDefault.
constexpr FactoryRegister kFactoryRegisters[] = {
    {"Comp", std::nullopt, kFactoryCompression},
    {"AGC", 5, 1},
    {"AWB", 8, 1},
    {"BLC", 9, 0},
    {"RYGAIN", 20, 25},
    {"BYGAIN", 21, 25},
    {"ShutterSpeed", 22, 60},
    {"WBR", 23, 30},
    {"WBG", 24, 24},
    {"BLC Value", 25, 5},
    {"DC Iris", kIrisRegister, kFactoryIris},
};

// True when the register reads back with status 0 and its factory value.
bool matchesFactoryValue(const FactoryRegister& reg)
{
    // The last argument is the slot the answer comes back in, preset to 0 as a 16-bit value. AGC
    // sends 5 and the slot to GetCameraInformation and matches on 1; Comp sends the slot alone to
    // GetCompressionRate and matches on 2.
    std::vector<Variant> args;
    if (reg.number)
        args.emplace_back(*reg.number);
    args.emplace_back(std::int16_t(0));
    const std::int16_t status = CallLumo1(reg.number ? "GetCameraInformation" : "GetCompressionRate", args);
    const Variant& value = args.back();
    // The status test matters because BLC expects 0, which is also the preset: a failed read could
    // otherwise pass as a match. The type is tested before asI2 reads the value.
    return status == 0 && value.type() == VarType::I2 && value.asI2() == reg.expected;
}

}  // namespace

frm_Default::frm_Default()
    : lst_D(new QListWidget(this)), cmdOK_D(new QPushButton(this)), tmr_D(this, QStringLiteral("tmr_D"), true, 0)
{
    setObjectName(kFormName);
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(twipsToPixels(QSize(5400, 5400)));
    lst_D->setObjectName(QStringLiteral("lst_D"));
    lst_D->setGeometry(twipsToPixels(QRect(120, 120, 5160, 4500)));
    cmdOK_D->setObjectName(QStringLiteral("cmdOK_D"));
    cmdOK_D->setText(QStringLiteral("OK"));
    cmdOK_D->setGeometry(twipsToPixels(QRect(2100, 4740, 1200, 390)));
    connect(cmdOK_D, &QPushButton::clicked, this, &frm_Default::cmdOK_D_Click);
    tmr_D.setHandler([this] { SetDefault(); });
    Form_Load();
}

void frm_Default::Form_Load()
{
    lst_D->clear();
    // The timer is created enabled with interval 0; this gives it the one-second delay before the
    // run.
    tmr_D.setInterval(1000);
    // To the right of the camera window.
    const QWidget* camera = forms::get(QStringLiteral("frmCamW_P8"));
    // If the camera window is not available its width counts as 0, and the box stands 500 twips
    // from the left edge.
    move((camera ? camera->width() : 0) + twipsToPixelsX(kLeftGapTwips), 0);
}

void frm_Default::SetDefault()
{
    // The interval stays 0 afterwards, so the timer gives one run for each load.
    tmr_D.setInterval(0);
    // OK stays disabled through the run and the failure box, so the button cannot unload the form
    // while its steps are still using it.
    cmdOK_D->setEnabled(false);
    if (!runSteps())
        platform::presenter::messageBox(this, QString::fromUtf8(kFailureBox), QString::fromUtf8(kCaption),
                                        platform::presenter::Buttons::Ok, platform::presenter::Icon::Critical);
    cmdOK_D->setEnabled(true);
}

bool frm_Default::step(std::int16_t status, const char* success, const char* failure)
{
    // The texts are UTF-8 bytes, so they need fromUtf8; QLatin1String would garble the Japanese.
    lst_D->addItem(QString::fromUtf8(status == 0 ? success : failure));
    return status == 0;
}

bool frm_Default::runSteps()
{
    // Each step returns at once on failure, so later settings are not sent and the closing line is
    // not added. A full run lists 5 lines, or 19 on a type-11 camera: the two extra writes, eleven
    // registers and their summary come on top.
    if (!step(CallLumo1("SetFrameSize", {Variant(kFactoryWidth), Variant(kFactoryHeight)}), kFrameSizeOk,
              kFrameSizeFailed))
        return false;
    if (!step(CallLumo1("SetCameraUpsideDown", {Variant(false)}), kOrientationOk, kOrientationFailed))
        return false;
    if (!step(CallLumo1("SetCompressionRate", {Variant(kFactoryCompression)}), kCompressionOk, kCompressionFailed))
        return false;
    if (session().CameraType == kRegisterCameraType) {
        if (!step(CallLumo1("SetCCDDefault", std::vector<Variant>{}), kPictureOk, kPictureFailed))
            return false;
        if (!step(CallLumo1("SetCameraInformation", {Variant(kIrisRegister), Variant(kFactoryIris)}), kIrisOk,
                  kIrisFailed))
            return false;
        // Comes after both writes, since it expects their results, such as 150 in the iris
        // register. The bool is turned into a status, 0 for a match, to fit step.
        if (!step(checkRegisters() ? 0 : 1, kRegistersOk, kRegistersFailed))
            return false;
    }
    if (!step(CallLumo1("SetCameraFrameRate", {Variant(kFactoryFrameRate)}), kFrameRateOk, kFrameRateFailed))
        return false;
    lst_D->addItem(QString::fromUtf8(kNormalEnd));
    return true;
}

bool frm_Default::checkRegisters()
{
    // Every register is read and listed, whatever the ones before gave.
    bool pass = true;
    for (const FactoryRegister& reg : kFactoryRegisters) {
        const bool match = matchesFactoryValue(reg);
        // Gives lines such as "-----------AGC OK!" or "***********AGC NG!".
        lst_D->addItem(QLatin1String(match ? kRegisterOkPrefix : kRegisterNgPrefix) + QLatin1String(reg.name)
                       + QLatin1String(match ? " OK!" : " NG!"));
        // One mismatch keeps pass false for the rest of the loop, even when later registers match.
        pass = pass && match;
    }
    return pass;
}

void frm_Default::cmdOK_D_Click()
{
    // Unloads by name instead of calling accept, the same way out as the close box.
    forms::unload(kFormName);
}

void frm_Default::closeEvent(QCloseEvent* event)
{
    // Accepted here without calling QDialog::closeEvent, which would go through reject(); that is
    // empty in this class, so the box would stay open.
    event->accept();
    forms::unload(kFormName);
}

}  // namespace app::workforms

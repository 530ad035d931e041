#include "app/settings/lens_frame.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace app::settings {

namespace {

using platform::automation::Variant;

constexpr int kLensMaximum = 100;
// The iris slider's range while the iris is automatic.
constexpr int kAutoIrisMaximum = 15;
// The automatic iris level the frame sets: 50 on a type-13 camera.
constexpr std::int16_t kAutoIrisLevelType13 = 50;
constexpr std::int16_t kAutoIrisLevelOther = 15;
constexpr std::int16_t kAutomatic = 0;
constexpr std::int16_t kManual = 1;

template <typename Control>
Control* place(QWidget* parent, const char* name, const QRect& twips, const char* text = nullptr)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(core::twipsToPixels(twips));
    if (text)
        control->setProperty("text", QLatin1String(text));
    return control;
}

QSlider* lensSlider(QWidget* parent, const char* name, const QRect& twips, int maximum)
{
    auto* slider = place<QSlider>(parent, name, twips);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, maximum);
    return slider;
}

}  // namespace

std::int16_t setZoomPosition(std::int16_t position, std::int16_t speed)
{
    return core::CallLumo1("SetZoomPosition", {Variant(position), Variant(speed)});
}

std::int16_t setFocusPosition(std::int16_t mode, std::int16_t level)
{
    return core::CallLumo1("SetFocusPosition", {Variant(mode), Variant(level)});
}

std::int16_t setIrisLevel(std::int16_t mode, std::int16_t autoLevel, std::int16_t manualLevel)
{
    return core::CallLumo1("SetIrisLevel", {Variant(mode), Variant(autoLevel), Variant(manualLevel)});
}

LensFrame::LensFrame(QGroupBox* fraLens, LensValues& values, Host host)
    : QObject(fraLens), values_(values), host_(std::move(host))
{
    // Iris, focus and zoom side by side; the mode options lie below each
    // frame's visible area.
    fraIris = place<QGroupBox>(fraLens, "fraIris", {120, 240, 1080, 1800});
    chk_AutoIris = place<QCheckBox>(fraIris, "chk_AutoIris", {120, 300, 840, 300}, "Auto");
    sldIris = lensSlider(fraIris, "sldIris", {60, 720, 960, 420}, kAutoIrisMaximum);
    lblIris_Close = place<QLabel>(fraIris, "lblIris_Close", {60, 1200, 480, 240}, "Close");
    lblIris_Open = place<QLabel>(fraIris, "lblIris_Open", {600, 1200, 420, 240}, "Open");
    optAutoIris = place<QRadioButton>(fraIris, "optAutoIris", {120, 2000, 840, 300}, "Auto");
    optManualIris = place<QRadioButton>(fraIris, "optManualIris", {120, 2360, 840, 300}, "Manual");

    fraFocus = place<QGroupBox>(fraLens, "fraFocus", {1260, 240, 1080, 1800});
    chk_AutoFocus = place<QCheckBox>(fraFocus, "chk_AutoFocus", {120, 300, 840, 300}, "Auto");
    sldFocus = lensSlider(fraFocus, "sldFocus", {60, 720, 960, 420}, kLensMaximum);
    // The left end is "Far", the right end "Near", whatever the names say.
    lblFocus_Near = place<QLabel>(fraFocus, "lblFocus_Near", {60, 1200, 480, 240}, "Far");
    lblFocus_Far = place<QLabel>(fraFocus, "lblFocus_Far", {600, 1200, 420, 240}, "Near");
    optAutoFocus = place<QRadioButton>(fraFocus, "optAutoFocus", {120, 2000, 840, 300}, "Auto");
    optManualFocus = place<QRadioButton>(fraFocus, "optManualFocus", {120, 2360, 840, 300}, "Manual");

    fraZoom = place<QGroupBox>(fraLens, "fraZoom", {2400, 240, 1080, 1800});
    sldZoom = lensSlider(fraZoom, "sldZoom", {60, 720, 960, 420}, kLensMaximum);
    lblZoom_Tele = place<QLabel>(fraZoom, "lblZoom_Tele", {60, 1200, 480, 240}, "Tele");
    lblZoom_Wide = place<QLabel>(fraZoom, "lblZoom_Wide", {600, 1200, 420, 240}, "Wide");

    cmdDefault_lens = place<QPushButton>(fraLens, "cmdDefault_lens", {120, 2100, 1080, 360}, "Default");
    cmdDefault_lens->setVisible(false);

    connect(chk_AutoFocus, &QCheckBox::toggled, this, [this] { chk_AutoFocus_Click(); });
    connect(chk_AutoIris, &QCheckBox::toggled, this, [this] { chk_AutoIris_Click(); });
    const auto onSelect = [this](QRadioButton* option, void (LensFrame::*procedure)()) {
        connect(option, &QRadioButton::toggled, this, [this, procedure](bool on) {
            if (on)
                (this->*procedure)();
        });
    };
    onSelect(optAutoFocus, &LensFrame::optAutoFocus_Click);
    onSelect(optManualFocus, &LensFrame::optManualFocus_Click);
    onSelect(optAutoIris, &LensFrame::optAutoIris_Click);
    onSelect(optManualIris, &LensFrame::optManualIris_Click);
    connect(sldZoom, &QSlider::valueChanged, this, [this] { sldZoom_Change(); });
    connect(sldFocus, &QSlider::valueChanged, this, [this] { sldFocus_Change(); });
    connect(sldIris, &QSlider::valueChanged, this, [this] { sldIris_Change(); });
}

void LensFrame::chk_AutoFocus_Click()
{
    (chk_AutoFocus->isChecked() ? optAutoFocus : optManualFocus)->setChecked(true);
}

void LensFrame::chk_AutoIris_Click()
{
    (chk_AutoIris->isChecked() ? optAutoIris : optManualIris)->setChecked(true);
}

void LensFrame::setFocusShown(bool shown)
{
    sldFocus->setVisible(shown);
    lblFocus_Near->setVisible(shown);
    lblFocus_Far->setVisible(shown);
}

void LensFrame::setIrisShown(bool shown)
{
    sldIris->setVisible(shown);
    lblIris_Close->setVisible(shown);
    lblIris_Open->setVisible(shown);
}

void LensFrame::optAutoFocus_Click()
{
    chk_AutoFocus->setChecked(true);
    if (updating())
        return;
    values_.focusMode.working = kAutomatic;
    setFocusPosition(values_.focusMode.working, values_.focusLevel.working);
    host_.changed();
    setFocusShown(false);
}

void LensFrame::optManualFocus_Click()
{
    chk_AutoFocus->setChecked(false);
    if (updating())
        return;
    values_.focusMode.working = kManual;
    setFocusPosition(values_.focusMode.working, values_.focusLevel.working);
    setFocusShown(true);
    host_.changed();
}

void LensFrame::optAutoIris_Click()
{
    chk_AutoIris->setChecked(true);
    if (updating())
        return;
    values_.irisMode.working = kAutomatic;
    values_.irisAuto.working = core::session().CameraType == 13 ? kAutoIrisLevelType13 : kAutoIrisLevelOther;
    setIrisLevel(values_.irisMode.working, values_.irisAuto.working, values_.irisManual.working);
    sldIris->setMaximum(kAutoIrisMaximum);
    host_.changed();
    setIrisShown(false);
}

void LensFrame::optManualIris_Click()
{
    chk_AutoIris->setChecked(false);
    if (updating())
        return;
    values_.irisMode.working = kManual;
    setIrisLevel(values_.irisMode.working, values_.irisAuto.working, values_.irisManual.working);
    sldIris->setMaximum(kLensMaximum);
    host_.changed();
    // The slider takes the manual level without sending it again.
    *host_.updating = true;
    sldIris->setVisible(true);
    sldIris->setValue(values_.irisManual.working);
    lblIris_Close->setVisible(true);
    lblIris_Open->setVisible(true);
    *host_.updating = false;
}

void LensFrame::sldZoom_Change()
{
    core::SessionState& s = core::session();
    if (!sldZoom->isVisibleTo(sldZoom->window()) || updating() || !s.Connected)
        return;
    s.ZoomPos = static_cast<std::int16_t>(sldZoom->value());
    values_.zoom.working = s.ZoomPos;
    setZoomPosition(values_.zoom.working, 0);
    host_.changed();
}

void LensFrame::sldFocus_Change()
{
    if (!sldFocus->isVisibleTo(sldFocus->window()) || updating())
        return;
    values_.focusLevel.working = static_cast<std::int16_t>(sldFocus->value());
    setFocusPosition(values_.focusMode.working, values_.focusLevel.working);
    host_.changed();
}

void LensFrame::sldIris_Change()
{
    if (!sldIris->isVisibleTo(sldIris->window()) || updating())
        return;
    values_.irisManual.working = static_cast<std::int16_t>(sldIris->value());
    setIrisLevel(values_.irisMode.working, values_.irisAuto.working, values_.irisManual.working);
    host_.changed();
}

bool LensFrame::fill()
{
    bool allRead = true;
    std::vector<Variant> iris{Variant(std::int16_t(0)), Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetIrisLevel", iris)) == 0) {
        values_.irisMode.take(iris[0].asI2());
        values_.irisAuto.take(iris[1].asI2());
        values_.irisManual.take(iris[2].asI2());
        if (values_.irisMode.working != kAutomatic) {
            optManualIris->setChecked(true);
            sldIris->setMaximum(kLensMaximum);
            setIrisShown(true);
        } else {
            optAutoIris->setChecked(true);
            setIrisShown(false);
        }
        sldIris->setValue(values_.irisManual.working);
    } else {
        allRead = false;
        for (KeptValue* value : {&values_.irisMode, &values_.irisAuto, &values_.irisManual})
            value->forget();
    }

    std::vector<Variant> focus{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetFocusPosition", focus)) == 0) {
        values_.focusMode.take(focus[0].asI2());
        values_.focusLevel.take(focus[1].asI2());
        (values_.focusMode.working != kAutomatic ? optManualFocus : optAutoFocus)->setChecked(true);
        setFocusShown(values_.focusMode.working != kAutomatic);
        sldFocus->setValue(values_.focusLevel.working);
    } else {
        allRead = false;
        values_.focusMode.forget();
        values_.focusLevel.forget();
    }

    std::vector<Variant> zoom{Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetZoomPositon", zoom)) == 0) {
        values_.zoom.take(zoom[0].asI2());
        sldZoom->setValue(values_.zoom.working);
    } else {
        allRead = false;
        values_.zoom.forget();
    }
    return allRead;
}

bool LensFrame::restore()
{
    bool allWritten = true;
    const LensValues& v = values_;
    if (v.irisMode.known && v.irisAuto.known && v.irisManual.known)
        allWritten = setIrisLevel(v.irisMode.kept, v.irisAuto.kept, v.irisManual.kept) == 0 && allWritten;
    if (v.focusMode.known && v.focusLevel.known)
        allWritten = setFocusPosition(v.focusMode.kept, v.focusLevel.kept) == 0 && allWritten;
    if (v.zoom.known)
        allWritten = setZoomPosition(v.zoom.kept, 0) == 0 && allWritten;
    return allWritten;
}

void LensFrame::disable()
{
    for (QWidget* control : std::initializer_list<QWidget*>{optAutoIris, optManualIris, optAutoFocus, optManualFocus,
                                                            sldIris, sldFocus, sldZoom, chk_AutoFocus,
                                                            chk_AutoIris})
        control->setEnabled(false);
    core::forms::unload(QStringLiteral("frmWait"));
}

}  // namespace app::settings

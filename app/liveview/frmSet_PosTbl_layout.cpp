// The position-table editor's controls: the camera's position, the pad with
// the angle step and the zoom bar, the table's rows, the lens frame and the
// two buttons. Rectangles are twips inside the control's frame.

#include "app/core/twips.h"
#include "app/liveview/frmSet_PosTbl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace app::liveview {

namespace {

// The outer width is the same for every camera type, so buildControls fixes it once. Only the
// height varies, set through setWindowHeightTwips.
constexpr int kFormWidth = 11700;
// The outer height as designed, that of the ten-position pulse form; the
// buttons end 90 above the lower edge of its inside.
constexpr int kFormHeight = 7275;
// Row i of the table starts at kRowTop + i * kRowPitch, so row 0 is at 540, row 5 at 2865 and row
// 9 at 4725. buildControls and fitMemoryFrame both use these three values, which keeps the frame's
// height in step with its rows.
constexpr int kRowTop = 540;
constexpr int kRowPitch = 465;
constexpr int kBelowRows = 150;
// A pad picture is 450 wide and high, so a pitch of 480 leaves 30 twips between neighbours.
constexpr int kPadCell = 480;

// Qt's parent owns the new control and deletes it, so the members that hold the result are plain
// pointers and must not be deleted by hand. The rectangle is relative to the parent and is turned
// into pixels here, so callers pass twips only.
template <typename T>
T* make(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(core::twipsToPixels(twips));
    return control;
}

// Builds the object name of an array element: "cmdMem" with index 3 gives "cmdMem(3)". Indexes in
// names start at 0, while the numbers shown to the operator start at 1.
QString element(const char* name, std::size_t index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// The label stretches its picture to its own rectangle, so a picture of another size still fills
// the button.
QLabel* image(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* label = make<QLabel>(parent, name, twips);
    label->setScaledContents(true);
    return label;
}

// Without a design text the label starts empty and shows nothing until other code sets its text.
QLabel* caption(QWidget* parent, const char* name, const QRect& twips, const QString& design = {})
{
    auto* label = make<QLabel>(parent, QLatin1String(name), twips);
    label->setText(design);
    return label;
}

// `low` is the lowest value the operator can choose: 0 for focus and iris, 1 for zoom. QSlider
// starts at 0, so a low of 1 moves the value to 1 as the range is set. Nothing is connected to the
// new slider yet, so no change procedure runs.
QSlider* levelSlider(QWidget* parent, const char* name, const QRect& twips, int low)
{
    auto* slider = make<QSlider>(parent, QLatin1String(name), twips);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(low, 100);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    // The value changes at the end of a drag (and on a click or a key),
    // not at each step of the thumb: a drag sends once.
    slider->setTracking(false);
    return slider;
}

// The cell of pad button `index` (clockwise from down-left) in the 3 x 3 pad.
QPoint padCell(int index)
{
    // Column and row of each button: 0 is down-left, 1 left, 2 up-left, 3 up, and so on round to
    // 7, down. The middle cell (1, 1) is left out because imgCurCenter stands there. The index is
    // not checked, so it must be 0 to 7.
    static constexpr QPoint cells[] = {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}};
    return cells[index];
}

}  // namespace

// Creates the controls and sets their starting state, but connects no signals. wireControls and
// fitMemoryFrame use the pointers filled here, so this has to run before them.
void frmSet_PosTbl::buildControls()
{
    setFixedWidth(core::twipsToPixelsX(kFormWidth));
    setWindowHeightTwips(kFormHeight);

    fraCamInfo = make<QGroupBox>(this, QStringLiteral("fraCamInfo"), {120, 60, 3600, 660});
    lblCamCurrentPos = caption(fraCamInfo, "lblCamCurrentPos", {120, 270, 3360, 300});

    FramePanTilt = make<QGroupBox>(this, QStringLiteral("FramePanTilt"), {120, 780, 3600, 3300});
    // For button 0, cell (0, 2) gives x = 240 and y = 360 + 2 * 480 = 1320. The loop runs over the
    // array's size, so padCell needs an entry for each element.
    for (std::size_t i = 0; i < imgButton_Cur.size(); ++i) {
        const QPoint cell = padCell(static_cast<int>(i));
        imgButton_Cur[i] = image(FramePanTilt, element("imgButton_Cur", i),
                                 {240 + cell.x() * kPadCell, 360 + cell.y() * kPadCell, 450, 450});
    }
    // Placed by the same formula for cell (1, 1), at 720, 840. It is not one of the buttons, and
    // no event filter is put on it.
    imgCurCenter = image(FramePanTilt, QStringLiteral("imgCurCenter"), {240 + kPadCell, 360 + kPadCell, 450, 450});
    LabelAngleStep = caption(FramePanTilt, "LabelAngleStep", {240, 1920, 2100, 255});
    imgButton_AnglePre = image(FramePanTilt, QStringLiteral("imgButton_AnglePre"), {240, 2220, 570, 390});
    // The label and the text box txtAngle share one rectangle. The box starts hidden, so the step
    // is first shown as plain text; a click on the label goes to openAngleBox with both controls.
    lblAngle = caption(FramePanTilt, "lblAngle", {870, 2280, 870, 285});
    lblAngle->setAlignment(Qt::AlignCenter);
    txtAngle = make<QLineEdit>(FramePanTilt, QStringLiteral("txtAngle"), {870, 2280, 870, 285});
    txtAngle->setMaxLength(3);
    txtAngle->setVisible(false);
    imgButton_AngleNext = image(FramePanTilt, QStringLiteral("imgButton_AngleNext"), {1800, 2220, 570, 390});
    imgZoomIn = image(FramePanTilt, QStringLiteral("imgZoomIn"), {2580, 300, 570, 390});
    // The bar is two labels on the same rectangle: this one draws the box, and imgZoomBack above
    // it takes the mouse. The knob's position is measured from this one's top.
    pictZoomBack = make<QLabel>(FramePanTilt, QStringLiteral("pictZoomBack"), {2760, 750, 210, 1500});
    pictZoomBack->setFrameShape(QFrame::Box);
    imgZoomBack = make<QLabel>(FramePanTilt, QStringLiteral("imgZoomBack"), {2760, 750, 210, 1500});
    pictZoomPos = image(FramePanTilt, QStringLiteral("pictZoomPos"), {2730, 750, 270, 105});
    VScrollZoom = make<QSlider>(FramePanTilt, QStringLiteral("VScrollZoom"), {3240, 750, 210, 1500});
    VScrollZoom->setOrientation(Qt::Vertical);
    VScrollZoom->setRange(0, 100);
    // Qt draws the minimum of a vertical slider at the bottom. Inverted, 0 is at the top, beside
    // the zoom-in button, and 100 at the bottom, beside the zoom-out button.
    VScrollZoom->setInvertedAppearance(true);
    imgZoomOut = image(FramePanTilt, QStringLiteral("imgZoomOut"), {2580, 2310, 570, 390});
    // The order matters: first the mouse layer goes above the drawn bar, then the knob above both.
    // The other way round, the mouse layer would lie over the knob.
    imgZoomBack->raise();
    pictZoomPos->raise();
    // Presses on the knob fall through to imgZoomBack, which handles the whole drag. Without this
    // the knob would take the press and could not be dragged.
    pictZoomPos->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    // Sized for ten rows: 540 + 10 * 465 + 150 = 5340 twips. fitMemoryFrame changes the height
    // when fewer rows are shown.
    fraMemory =
        make<QGroupBox>(this, QStringLiteral("fraMemory"), {3840, 60, 4440, kRowTop + 10 * kRowPitch + kBelowRows});
    LabelPosMem = caption(fraMemory, "LabelPosMem", {120, 240, 4200, 255});
    for (std::size_t i = 0; i < 10; ++i) {
        const int y = kRowTop + static_cast<int>(i) * kRowPitch;
        lblNum[i] = make<QLabel>(fraMemory, element("lblNum", i), {120, y + 60, 360, 285});
        lblNum[i]->setText(QStringLiteral("%1.").arg(i + 1));
        // The position button and its lamp lie in a small frame of their own, so their rectangles
        // are relative to it, and hiding the frame hides both.
        fraPosMem[i] = make<QFrame>(fraMemory, element("fraPosMem", i), {480, y, 900, 420});
        imgButton_Pos[i] = image(fraPosMem[i], element("imgButton_Pos", i), {0, 15, 585, 390});
        led[i] = image(fraPosMem[i], element("led", i), {645, 135, 150, 150});
        // Each row has two separators, numbered through the whole table: row 0 has 0 and 1, row 3
        // has 6 and 7, row 9 has 18 and 19. The array therefore needs twice as many elements as
        // there are rows.
        lblSeparater[2 * i] = make<QLabel>(fraMemory, element("lblSeparater", 2 * i), {1440, y + 60, 60, 285});
        lblPan[i] = make<QLabel>(fraMemory, element("lblPan", i), {1530, y + 60, 720, 285});
        lblSeparater[2 * i + 1] = make<QLabel>(fraMemory, element("lblSeparater", 2 * i + 1), {2280, y + 60, 60, 285});
        lblTilt[i] = make<QLabel>(fraMemory, element("lblTilt", i), {2370, y + 60, 720, 285});
        lblZoom[i] = make<QLabel>(fraMemory, element("lblZoom", i), {3120, y + 60, 600, 285});
        for (QLabel* value : {lblPan[i], lblTilt[i], lblZoom[i]})
            value->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        cmdMem[i] = make<QPushButton>(fraMemory, element("cmdMem", i), {3780, y + 15, 570, 390});
        // Numbered from 1 for the operator, while cmdMem_Click gets the index from 0. For camera
        // types from 13 on, cmdMem_Click replaces the first button's text after a successful
        // memorise.
        cmdMem[i]->setText(QString::number(i + 1));
        // Starts 450 below the row's top and is 15 high, so it ends exactly where the next row
        // begins, 465 further down.
        linSeparater[i] = make<QFrame>(fraMemory, element("linSeparater", i), {120, y + 450, 4200, 15});
        linSeparater[i]->setFrameShape(QFrame::HLine);
    }
    // Rows 7 to 10 show only for the ten-position tables.
    showRowsSevenToTen(false);

    // As high as the ten-row table frame, 5340 twips, so the two frames end level when all rows
    // are shown.
    fraLensInfo = make<QGroupBox>(this, QStringLiteral("fraLensInfo"), {8400, 60, 3180, 5340});
    // Each frame's two mode options lie below its visible area.
    fraFocus = make<QGroupBox>(fraLensInfo, QStringLiteral("fraFocus"), {120, 300, 2940, 1500});
    chk_AutoFocus = make<QCheckBox>(fraFocus, QStringLiteral("chk_AutoFocus"), {120, 300, 1200, 285});
    chk_AutoFocus->setText(QStringLiteral("Auto"));
    // Low levels, at the left, are captioned Far and high ones, at the right, Near. The captions
    // are shown and hidden together with the slider.
    lblFocus_Near = caption(fraFocus, "lblFocus_Near", {120, 690, 600, 255}, QStringLiteral("Far"));
    lblFocus_Far = caption(fraFocus, "lblFocus_Far", {2220, 690, 600, 255}, QStringLiteral("Near"));
    sldFocus = levelSlider(fraFocus, "sldFocus", {120, 960, 2700, 300}, 0);
    // Its top of 1800 lies below the frame's height of 1500, so the parent clips it away. It is
    // still a working radio button: when code checks it, its toggled signal runs the mode
    // procedure.
    optAutoFocus = make<QRadioButton>(fraFocus, QStringLiteral("optAutoFocus"), {120, 1800, 1200, 285});
    optManualFocus = make<QRadioButton>(fraFocus, QStringLiteral("optManualFocus"), {1440, 1800, 1200, 285});
    fraIris = make<QGroupBox>(fraLensInfo, QStringLiteral("fraIris"), {120, 1920, 2940, 1500});
    chk_AutoIris = make<QCheckBox>(fraIris, QStringLiteral("chk_AutoIris"), {120, 300, 1200, 285});
    chk_AutoIris->setText(QStringLiteral("Auto"));
    lblIris_Close = caption(fraIris, "lblIris_Close", {120, 690, 600, 255}, QStringLiteral("Close"));
    lblIris_Open = caption(fraIris, "lblIris_Open", {2220, 690, 600, 255}, QStringLiteral("Open"));
    sldIris = levelSlider(fraIris, "sldIris", {120, 960, 2700, 300}, 0);
    optAutoIris = make<QRadioButton>(fraIris, QStringLiteral("optAutoIris"), {120, 1800, 1200, 285});
    optManualIris = make<QRadioButton>(fraIris, QStringLiteral("optManualIris"), {1440, 1800, 1200, 285});
    // By default Qt keeps the radio buttons of one parent exclusive and refuses to uncheck the one
    // that is checked. setModeOption unchecks options explicitly, so that behaviour has to be off
    // and the pairing is done there.
    for (QRadioButton* option : {optAutoFocus, optManualFocus, optAutoIris, optManualIris})
        option->setAutoExclusive(false);
    fraZoom = make<QGroupBox>(fraLensInfo, QStringLiteral("fraZoom"), {120, 3540, 2940, 1200});
    lblZoom_Tele = caption(fraZoom, "lblZoom_Tele", {120, 300, 600, 255}, QStringLiteral("Tele"));
    lblZoom_Wide = caption(fraZoom, "lblZoom_Wide", {2220, 300, 600, 255}, QStringLiteral("Wide"));
    // The range starts at 1, so this slider never sends position 0. The vertical bar VScrollZoom
    // does go down to 0.
    sldZoom = levelSlider(fraZoom, "sldZoom", {120, 600, 2700, 300}, 1);

    cmdOk = make<QPushButton>(this, QStringLiteral("cmdOk"), {8640, 6420, 1200, 390});
    cmdCancel = make<QPushButton>(this, QStringLiteral("cmdCancel"), {10080, 6420, 1200, 390});
}

// Changes only the height: six rows give 540 + 2790 + 150 = 3480 twips, ten give 5340. Rows below
// the new edge are clipped, not hidden.
void frmSet_PosTbl::fitMemoryFrame(int rows)
{
    fraMemory->resize(fraMemory->width(), core::twipsToPixelsY(kRowTop + rows * kRowPitch + kBelowRows));
}

}  // namespace app::liveview

// The main control window's panel input: the image controls (pad, step
// buttons, position buttons, zoom buttons and bar, the record, snapshot,
// browser, panel-switch and resize buttons) are pictures, so their
// press, release and click come from mouse events seen here; the angle
// entry box's keys go through its key-press procedure.

#include "app/core/image_button_input.h"
#include "app/core/key_ascii.h"
#include "app/core/twips.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace app::liveview {

namespace {

// Looks the sender up by address and returns its place in the control array, which the caller
// hands on as the index of the button. The array size is deduced, so the same search serves both
// the pad and the position buttons. An object that is not in the array gives -1, because 0 is a
// valid index.
template <std::size_t N>
int indexIn(const std::array<QLabel*, N>& controls, QObject* watched)
{
    for (std::size_t i = 0; i < N; ++i)
        if (controls[i] == watched)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Needs the control pointers that buildControls sets, so it has to run after it. Each control
// listed here sends its events to eventFilter first, which asks panelInput whether to consume
// them.
void frm_Main_ControlBig::watchPanelInput()
{
    for (QLabel* control : imgButton_Cur)
        control->installEventFilter(this);
    for (QLabel* control : imgButton_Pos)
        control->installEventFilter(this);
    for (QWidget* control : std::initializer_list<QWidget*>{imgButton_AngleNext, imgButton_AnglePre, lblAngle,
                                                            txtAngle, imgZoomIn, imgZoomOut, imgZoomBack, pictZoomBack,
                                                            imgButton_RecStart, imgButton_RecStop, imgButton_Snap,
                                                            imgButton_PlayBack, imgButton_ShowCtrlS, imgButton_Resize})
        control->installEventFilter(this);
    // Without tracking, Qt reports moves only while a mouse button is held, so a move reaching the
    // bar is part of a drag.
    imgZoomBack->setMouseTracking(false);
    // The knob lets the drag through to the bar under it.
    pictZoomPos->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // textChanged also fires when code sets the text, not only when the operator types, so
    // txtAngle_Change runs in both cases.
    connect(txtAngle, &QLineEdit::textChanged, this, [this] { txtAngle_Change(); });
}

// True consumes the event, so the control never sees it; false lets normal handling go on. The
// order of the checks matters: keys first, then the filter that leaves only mouse events, then the
// disabled test, and only then the individual controls.
bool frm_Main_ControlBig::panelInput(QObject* watched, QEvent* event)
{
    if (watched == txtAngle && event->type() == QEvent::KeyPress) {
        const int ascii = core::keyAsciiOf(*static_cast<QKeyEvent*>(event));
        if (ascii < 0)
            return false;  // not a character: editing keys work as usual
        // The procedure returns the character to keep, and 0 means it was refused. In that case
        // the key is consumed and the entry box stays as it was.
        return txtAngle_KeyPress(ascii) == 0;
    }
    const QEvent::Type type = event->type();
    // Everything but mouse button events and moves leaves here, which is what makes the cast to
    // QMouseEvent below valid.
    if (!core::isMouseButtonEvent(type) && type != QEvent::MouseMove)
        return false;
    // An event filter runs before Qt drops mouse input for a disabled widget. Without this test a
    // disabled picture, such as the record button during a recording, would still react.
    if (core::swallowedWhileDisabled(watched, event))
        return true;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt delivers the second press of a quick pair as a double click, so it has to count as a
    // press or that press would be lost on the bar.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool release = type == QEvent::MouseButtonRelease;
    auto* widget = qobject_cast<QWidget*>(watched);

    if (watched == imgZoomBack) {
        // Measured from the top of the bar. A drag keeps sending moves after the pointer has left
        // the bar, so the value can be negative or larger than its height.
        const int y = core::pixelsToTwipsY(static_cast<int>(mouse->position().y()));
        if (press)
            imgZoomBack_MouseDown();
        // A press is followed at once by a move, so the point that was clicked counts without the
        // mouse having to travel.
        if (press || type == QEvent::MouseMove)
            imgZoomBack_MouseMove(mouse->buttons() != Qt::NoButton, y);
        if (release)
            imgZoomBack_MouseUp();
        return true;
    }
    if (watched == pictZoomBack) {
        if (release)
            pictZoomBack_MouseUp();
        return true;
    }
    if (type == QEvent::MouseMove)
        return false;
    // Wraps the three handlers of one picture for routeImageButton. The button number is stored in
    // m_PressedButton before the control's own press handler runs, so it is kept even when that
    // handler returns early, as the record button does without a connection.
    const auto route = [&](auto down, auto up, auto click) {
        return core::routeImageButton(widget, event,
                                      {[&](int b) {
                                           m_PressedButton = b;
                                           down(b);
                                       },
                                       up, click});
    };
    if (const int i = indexIn(imgButton_Cur, watched); i >= 0)
        return route([&](int b) { imgButton_Cur_MouseDown(i, b); }, [&](int b) { imgButton_Cur_MouseUp(i, b); },
                     [&] { imgButton_Cur_Click(i); });
    if (const int i = indexIn(imgButton_Pos, watched); i >= 0)
        return route([&](int b) { imgButton_Pos_MouseDown(i, b); }, [&](int b) { imgButton_Pos_MouseUp(i, b); },
                     [&] { imgButton_Pos_Click(i); });
    if (watched == imgButton_AngleNext)
        return route([&](int b) { imgButton_AngleNext_MouseDown(b); }, [&](int b) { imgButton_AngleNext_MouseUp(b); },
                     [&] { imgButton_AngleNext_Click(); });
    if (watched == imgButton_AnglePre)
        return route([&](int b) { imgButton_AnglePre_MouseDown(b); }, [&](int b) { imgButton_AnglePre_MouseUp(b); },
                     [&] { imgButton_AnglePre_Click(); });
    if (watched == imgZoomIn)
        return route([&](int b) { imgZoomIn_MouseDown(b); }, [&](int b) { imgZoomIn_MouseUp(b); },
                     [&] { imgZoomIn_Click(); });
    if (watched == imgZoomOut)
        return route([&](int b) { imgZoomOut_MouseDown(b); }, [&](int b) { imgZoomOut_MouseUp(b); },
                     [&] { imgZoomOut_Click(); });
    if (watched == imgButton_RecStart)
        return route([&](int b) { imgButton_RecStart_MouseDown(b); }, [&](int b) { imgButton_RecStart_MouseUp(b); },
                     [&] { imgButton_RecStart_Click(); });
    if (watched == imgButton_RecStop)
        return route([&](int b) { imgButton_RecStop_MouseDown(b); }, [&](int b) { imgButton_RecStop_MouseUp(b); },
                     [&] { imgButton_RecStop_Click(); });
    if (watched == imgButton_Snap)
        return route([&](int b) { imgButton_Snap_MouseDown(b); }, [&](int b) { imgButton_Snap_MouseUp(b); },
                     [&] { imgButton_Snap_Click(); });
    if (watched == imgButton_PlayBack)
        return route([&](int b) { imgButton_PlayBack_MouseDown(b); }, [&](int b) { imgButton_PlayBack_MouseUp(b); },
                     [&] { imgButton_PlayBack_Click(); });
    if (watched == imgButton_ShowCtrlS)
        return route([&](int b) { imgButton_ShowCtrlS_MouseDown(b); },
                     [&](int b) { imgButton_ShowCtrlS_MouseUp(b); }, [&] { imgButton_ShowCtrlS_Click(); });
    if (watched == imgButton_Resize)
        return route([&](int b) { imgButton_Resize_MouseDown(b); }, [&](int b) { imgButton_Resize_MouseUp(b); },
                     [&] { imgButton_Resize_Click(); });
    // The angle label has no pressed look, so a release inside its rectangle is the click.
    // Dragging off before letting go cancels it, though the release is still consumed.
    if (watched == lblAngle) {
        if (release && widget->rect().contains(mouse->position().toPoint()))
            lblAngle_Click();
        return release;
    }
    // Mouse events for the angle entry box end up here, so it still places its cursor and selects
    // text as usual.
    return false;
}

}  // namespace app::liveview

// The stock mouse events of the camera control, from real mouse input on
// its widget (delivered as the window system delivers it): each is raised
// as a Qt signal and as an automation event, with the button, the shift
// state and the position in the widget.

#include "lumo_ctrl_fixture.h"

#include <QTest>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace lumotest {
namespace {

// Sends Qt test mouse input to a shown form and compares what the control raises with expected
// text. shownControl() has to come first, because the window that takes the input exists only once
// the form is shown; listen() then attaches the recorders. From there an event is recorded twice,
// as a typed signal in signalled and through eventFired in automation and dispids, in one text
// form so that a single expected list can check both. The tests move the pointer to its start and
// call clear() before the input they examine, so that the lists hold only what that input raised.
class MouseEventsTest : public LumoCtrlTest {
protected:
    // A control whose widget fills a shown 320 x 240 form, as a host places
    // it; the form's window takes the mouse input.
    lumo::CLumoCtrl& shownControl()
    {
        lumo::CLumoCtrl& control = makeControl();
        QWidget* view = control.widget();
        // Parented before the form is shown, since a child added to a visible parent stays hidden
        // until it is shown itself. At 0,0 the widget's coordinates equal the window's, so input
        // sent to window point 10,20 is expected as 10,20 in the event.
        view->setParent(&form);
        view->setGeometry(0, 0, 320, 240);
        form.resize(320, 240);
        form.show();
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. The tests check the window for null themselves.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return control;
    }
    QWindow* window() { return form.windowHandle(); }

    // Records the control's stock events both ways, as "MouseDown(1,0,10,20)".
    void listen(lumo::CLumoCtrl& control)
    {
        using lumo::CLumoCtrl;
        // Makes the recorder for one event name. It keeps the bare pointer, which holds because
        // the names passed in are string literals.
        auto mouse = [this](const char* name) {
            return [this, name](std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y) {
                signalled.push_back(std::string(name) + "(" + std::to_string(button) + "," + std::to_string(shift)
                                    + "," + std::to_string(x) + "," + std::to_string(y) + ")");
            };
        };
        QObject::connect(&control, &CLumoCtrl::MouseDown, &control, mouse("MouseDown"));
        QObject::connect(&control, &CLumoCtrl::MouseMove, &control, mouse("MouseMove"));
        QObject::connect(&control, &CLumoCtrl::MouseUp, &control, mouse("MouseUp"));
        QObject::connect(&control, &CLumoCtrl::Click, &control, [this] { signalled.push_back("Click()"); });
        QObject::connect(&control, &CLumoCtrl::DblClick, &control, [this] { signalled.push_back("DblClick()"); });
        QObject::connect(&control, &platform::automation::AutomationObject::eventFired, &control,
                         [this](std::int32_t dispid, const QString& name, const std::vector<Variant>& args) {
                             // Built to match the signal's text: a comma goes before each argument
                             // but the first, so four arguments give MouseDown(1,0,10,20) and none
                             // give Click().
                             std::string text = name.toStdString() + "(";
                             for (std::size_t i = 0; i < args.size(); ++i)
                                 text += (i ? "," : "") + args[i].toString();
                             automation.push_back(text + ")");
                             dispids.push_back(dispid);
                         });
    }

    void clear()
    {
        signalled.clear();
        automation.clear();
        dispids.clear();
    }

    QWidget form;
    std::vector<std::string> signalled;
    std::vector<std::string> automation;
    std::vector<std::int32_t> dispids;
};

TEST_F(MouseEventsTest, MouseInputRaisesTheStockEvents)
{
    using Qt::LeftButton;
    using Qt::MiddleButton;
    using Qt::RightButton;
    struct Case {
        const char* what;
        QPoint start;  // where the pointer rests before the input
        std::function<void(QWindow*)> input;
        std::vector<std::string> raised;
    };
    // Buttons are expected as 1 left, 2 right and 4 middle, and the shift state as a sum of 1
    // Shift, 2 Ctrl and 4 Alt, so Shift with Alt gives 5. In the double click the second press
    // appears as DblClick without a MouseDown, and its release raises MouseUp without another
    // Click.
    const Case cases[] = {
        {"left click", {10, 20}, [](QWindow* w) { QTest::mouseClick(w, LeftButton, {}, {10, 20}); },
         {"MouseDown(1,0,10,20)", "MouseUp(1,0,10,20)", "Click()"}},
        {"right click with ctrl", {5, 6},
         [](QWindow* w) { QTest::mouseClick(w, RightButton, Qt::ControlModifier, {5, 6}); },
         {"MouseDown(2,2,5,6)", "MouseUp(2,2,5,6)"}},
        {"middle click with shift and alt", {300, 200},
         [](QWindow* w) { QTest::mouseClick(w, MiddleButton, Qt::ShiftModifier | Qt::AltModifier, {300, 200}); },
         {"MouseDown(4,5,300,200)", "MouseUp(4,5,300,200)"}},
        {"left click with shift at the edge", {0, 239},
         [](QWindow* w) { QTest::mouseClick(w, LeftButton, Qt::ShiftModifier, {0, 239}); },
         {"MouseDown(1,1,0,239)", "MouseUp(1,1,0,239)", "Click()"}},
        {"double click", {30, 40}, [](QWindow* w) { QTest::mouseDClick(w, LeftButton, {}, {30, 40}); },
         {"MouseDown(1,0,30,40)", "MouseUp(1,0,30,40)", "Click()", "DblClick()", "MouseUp(1,0,30,40)"}},
        {"moving without a button", {50, 60}, [](QWindow* w) { QTest::mouseMove(w, {70, 80}); },
         {"MouseMove(0,0,70,80)"}},
        {"dragging with the left button", {50, 60},
         [](QWindow* w) {
             QTest::mousePress(w, LeftButton, {}, {50, 60});
             QTest::mouseMove(w, {55, 65});
             QTest::mouseRelease(w, LeftButton, {}, {55, 65});
         },
         {"MouseDown(1,0,50,60)", "MouseMove(1,0,55,65)", "MouseUp(1,0,55,65)", "Click()"}},
        {"released outside the control: no Click", {50, 60},
         [](QWindow* w) {
             QTest::mousePress(w, LeftButton, {}, {50, 60});
             // x = 400 lies past the 320 wide form. The move and the release still reach the
             // widget, because Qt keeps sending the mouse to the widget that took the press.
             QTest::mouseMove(w, {400, 60});
             QTest::mouseRelease(w, LeftButton, {}, {400, 60});
         },
         {"MouseDown(1,0,50,60)", "MouseMove(1,0,400,60)", "MouseUp(1,0,400,60)"}},
        {"right held while left clicks", {8, 9},
         [](QWindow* w) {
             // The right button stays down throughout: the move reports 2, the left press and
             // release report 1, and Click follows the left release although the right button is
             // still held.
             QTest::mousePress(w, RightButton, {}, {8, 9});
             QTest::mouseMove(w, {9, 9});
             QTest::mouseClick(w, LeftButton, {}, {9, 9});
             QTest::mouseRelease(w, RightButton, {}, {9, 9});
         },
         {"MouseDown(2,0,8,9)", "MouseMove(2,0,9,9)", "MouseDown(1,0,9,9)", "MouseUp(1,0,9,9)", "Click()",
          "MouseUp(2,0,9,9)"}},
    };
    lumo::CLumoCtrl& control = shownControl();
    QWindow* window = this->window();
    ASSERT_NE(window, nullptr);
    listen(control);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rests the pointer where the input begins, so that a press there brings no move of its
        // own; clear() then drops the MouseMove this step may have raised.
        QTest::mouseMove(window, c.start);
        clear();
        c.input(window);
        QCoreApplication::processEvents();
        EXPECT_EQ(signalled, c.raised);
        EXPECT_EQ(automation, c.raised);
    }
}

TEST_F(MouseEventsTest, StockEventsCarryTheirDispids)
{
    lumo::CLumoCtrl& control = shownControl();
    QWindow* window = this->window();
    ASSERT_NE(window, nullptr);
    listen(control);
    QTest::mouseMove(window, {20, 20});
    clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, {20, 20});
    QTest::mouseDClick(window, Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(window, {21, 20});
    // The single click gives the first three numbers, the double click the next five and the move
    // the last. The double click starts with its own -605, so its first press is not paired with
    // the click before it.
    EXPECT_EQ(dispids, (std::vector<std::int32_t>{-605, -607, -600, -605, -607, -600, -601, -607, -606}));
}

TEST_F(MouseEventsTest, AHostThatDeletesTheWidgetInMouseUpGetsNoClick)
{
    lumo::CLumoCtrl& control = shownControl();
    QWindow* window = this->window();
    ASSERT_NE(window, nullptr);
    listen(control);
    // Connected after listen(), and Qt calls slots in the order of connection, so MouseUp is
    // recorded before the widget goes. The widget is deleted while its own release is still being
    // handled.
    QObject::connect(&control, &lumo::CLumoCtrl::MouseUp, &control, [&] { delete control.widget(); });
    QTest::mouseMove(window, {10, 10});
    clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, {10, 10});
    QCoreApplication::processEvents();
    EXPECT_EQ(control.widget(), nullptr);
    // A left release inside the control would normally be followed by Click(); here the list has
    // to end at MouseUp.
    EXPECT_EQ(signalled, (std::vector<std::string>{"MouseDown(1,0,10,10)", "MouseUp(1,0,10,10)"}));
}

}  // namespace
}  // namespace lumotest

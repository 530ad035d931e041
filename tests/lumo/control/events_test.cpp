// The camera's status, carried in every live frame, becomes the control's
// events: each change of the simulated camera's state is reported once, with
// its arguments, on the GUI thread.

#include "camera_method_fixture.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace lumotest {
namespace {

using namespace std::chrono_literals;

// One event as the tests compare it: its name and its arguments, the latter widened to plain ints
// so that expected lists can be written as {320, 240} whatever integer type the event declares.
struct Fired {
    std::string name;
    std::vector<int> args;
};

// record() fills two members from the control's event signal, and the tests wait on them:
// moreFrames() on the frame counter, firedWith() on the list of other events. The usual order is
// record() before StartDownloading(), so that the first frame's events are caught too.
class EventsTest : public CameraMethodTest {
protected:
    // Records every event of the control; fails the test for one fired
    // off the GUI thread.
    void record(lumo::CLumoCtrl& control)
    {
        // The control is also the context object of the connection, so destroying the control ends
        // the recording. The lambda writes into the fixture, which must therefore outlive the
        // control's last event.
        QObject::connect(&control, &platform::automation::AutomationObject::eventFired, &control,
                         [this](std::int32_t, const QString& name, const std::vector<Variant>& args) {
                             EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                             // New frames are counted, not listed. They keep coming while the
                             // camera streams, so listing them would break the comparison of list
                             // sizes in the first test.
                             if (name == "NewImage") {
                                 ++frames;
                                 return;
                             }
                             Fired f{name.toStdString(), {}};
                             for (const Variant& a : args) {
                                 Variant i4;
                                 a.convertTo(platform::automation::VarType::I4, i4);
                                 f.args.push_back(i4.asI4());
                             }
                             fired.push_back(f);
                         });
    }

    bool firedWith(const std::string& name, const std::vector<int>& args) const
    {
        // Searches everything since the last clear, regardless of order or repeats. A test that
        // wants to see a new event must clear the list first, or wait for arguments not yet
        // listed.
        for (const Fired& f : fired)
            if (f.name == name && f.args == args)
                return true;
        return false;
    }

    // Streams until `frames` more frames arrived.
    bool moreFrames(int count)
    {
        // The target is fixed before the wait and is relative: with 7 frames counted, a count of 3
        // waits for 10. The counter therefore never needs resetting between controls.
        const int target = frames + count;
        return kdtest::waitFor([&] { return frames >= target; }, 10s);
    }

    int frames = 0;
    std::vector<Fired> fired;
};

TEST_F(EventsTest, TheFirstFrameReportsEveryStatus)
{
    lumo::CLumoCtrl& control = controlForType(0);
    record(control);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(moreFrames(2));
    EXPECT_TRUE(firedWith("ChangeFrameSize", {320, 240}));
    EXPECT_TRUE(firedWith("ChangeQuality", {3}));  // quality index 2, reported plus one
    EXPECT_TRUE(firedWith("ChangeUpsideDown", {0}));
    EXPECT_TRUE(firedWith("ChangePanTilt", {0, 0}));
    EXPECT_TRUE(firedWith("ChangePanLimit", {0}));
    EXPECT_TRUE(firedWith("ChangeTiltLimit", {0}));
    EXPECT_TRUE(firedWith("ChangeZoomPosition", {6}));
    EXPECT_TRUE(firedWith("ChangeInitialMoving", {0}));
    // Nothing is reported twice while nothing changes.
    const std::size_t count = fired.size();
    ASSERT_TRUE(moreFrames(3));
    EXPECT_EQ(fired.size(), count);
    control.StopDownloading();
}

TEST_F(EventsTest, EachStatusChangeFiresItsEvent)
{
    struct Case {
        const char* what;
        int cameraType;
        std::function<void(camsim::CameraState&)> change;
        std::string event;
        std::vector<int> args;
    };
    // Each row changes a default state and names one event that must follow. Other events may fire
    // as well: moving pan to its maximum also changes the pan position, but only ChangePanLimit is
    // looked for. The two zoom rows show that the camera type matters: type 0 reports the lens
    // value 50 as it is, type 3 reports 10 as 1.
    const Case cases[] = {
        {"pan and tilt", 0, [](auto& s) { s.pan = 100; s.tilt = -50; }, "ChangePanTilt", {100, -50}},
        {"upside down", 0, [](auto& s) { s.cameraInfo[camsim::kUpsideDownItem] = 1; }, "ChangeUpsideDown", {1}},
        {"motor moving", 0, [](auto& s) { s.panMoving = true; }, "ChangeMotorMoving", {1}},
        {"pan limit", 0, [](auto& s) { s.pan = s.panLimits.max; }, "ChangePanLimit", {1}},
        {"zoom, raw", 0, [](auto& s) { s.lens[1] = 50; }, "ChangeZoomPosition", {50}},
        {"zoom, type 3 in percent", 3, [](auto& s) { s.lens[1] = 10; }, "ChangeZoomPosition", {1}},
        {"quality", 0, [](auto& s) { s.qualityIndex = 5; }, "ChangeQuality", {6}},
        {"initial moving", 0, [](auto& s) { s.initialMoving = true; }, "ChangeInitialMoving", {1}},
        {"frame size", 0, [](auto& s) { s.frameSize = {640, 480}; }, "ChangeFrameSize", {640, 480}},
        {"motion detection (comment)", 20, [](auto& s) { s.motionDetection = true; }, "ChangeMotionDetection", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The simulator is shared by all rows, so it goes back to its defaults before the next
        // control connects. Otherwise panMoving, for example, would stay set in the rows after the
        // motor one.
        sim->updateState([](camsim::CameraState& s) { s = camsim::CameraState{}; });
        if (c.cameraType == 20)
            addMulticastModeQuery(0, 0);
        lumo::CLumoCtrl& control = controlForType(c.cameraType);
        record(control);
        ASSERT_EQ(control.StartDownloading(), 0);
        ASSERT_TRUE(moreFrames(2));
        // Drops what the first frames reported, so that a match below can only come from events
        // recorded after this point.
        fired.clear();
        sim->updateState(c.change);
        ASSERT_TRUE(kdtest::waitFor([&] { return firedWith(c.event, c.args); }, 10s)) << c.event;
        control.StopDownloading();
        // The control goes before the list is cleared again, so none of its late events can reach
        // the next row.
        destroy(control);
        fired.clear();
    }
}

TEST_F(EventsTest, MotorMovingIsReportedWhenItStartsAndWhenItStops)
{
    lumo::CLumoCtrl& control = controlForType(0);
    record(control);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(moreFrames(2));
    fired.clear();
    sim->updateState([](camsim::CameraState& s) { s.tiltMoving = true; });
    // No clear is needed between the two waits: the list then holds {1}, which cannot satisfy the
    // search for {0}.
    ASSERT_TRUE(kdtest::waitFor([&] { return firedWith("ChangeMotorMoving", {1}); }, 10s));
    sim->updateState([](camsim::CameraState& s) { s.tiltMoving = false; });
    ASSERT_TRUE(kdtest::waitFor([&] { return firedWith("ChangeMotorMoving", {0}); }, 10s));
    control.StopDownloading();
}

TEST_F(EventsTest, StoppingTheStreamEndsItWithValue101)
{
    lumo::CLumoCtrl& control = controlForType(0);
    record(control);
    ASSERT_EQ(control.StartDownloading(), 0);
    ASSERT_TRUE(moreFrames(1));
    // Stop through the camera object, as a lost window would, so the end
    // notice is still handled by this control.
    control.camera()->downloader().RequestDownloadStop();
    ASSERT_TRUE(kdtest::waitFor([&] { return firedWith("EndDownloading", {101}); }, 10s));
    // By the time the end event is seen, the camera object must already count the stream as
    // finished.
    EXPECT_FALSE(control.camera()->streamActive());
    control.StopDownloading();
}

}  // namespace
}  // namespace lumotest

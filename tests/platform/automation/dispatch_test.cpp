/*
 * Drives invoke() by name and by DISPID and follows what comes back: the error code, the result,
 * out arguments and the index of the argument at fault. TestCalc serves as a control with
 * ready-made tables, while Probe is used where a test needs its own signatures or has to raise
 * events itself. Arguments travel in a vector that invoke() may change in place, so a vector that
 * has been through a call can hold different values afterwards. Events go the other way, from
 * fireEvent() through the eventFired signal into an EventLog or a lambda, and timer-driven ones
 * need a running event loop.
 */
#include "platform/automation/automation_object.h"
#include "platform/automation/dispatch.h"
#include "test_calc.h"
#include "test_support.h"
#include "variant_values.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::automation {
namespace {

using testcontrol::TestCalc;

// A control whose tables each test fills itself.
class Probe : public AutomationObject {
public:
    // Both tables start empty. The accessors below return references to them, so entries a test
    // adds after construction are visible to the next invoke() or fire().
    DispatchTable table;
    EventTable events;
    const DispatchTable& dispatchTable() const override { return table; }
    const EventTable& eventTable() const override { return events; }
    // Hands back fireEvent()'s own verdict, which lets a test tell a refused event from a raised
    // one.
    bool fire(std::int32_t dispid, std::vector<Variant> args) { return fireEvent(dispid, std::move(args)); }
};

using testvalues::i2;
using testvalues::i4;

// Records every eventFired of a control.
struct EventLog {
    // Holds copies of the signal's arguments, so an entry stays valid after the emitting call has
    // returned.
    struct Fired {
        std::int32_t dispid;
        QString name;
        std::vector<Variant> args;
    };
    std::vector<Fired> fired;
    // The lambda captures this and no context object ties the connection to the log, so the log
    // must stay at its address and no event may fire once it is gone.
    explicit EventLog(AutomationObject& object)
    {
        QObject::connect(&object, &AutomationObject::eventFired,
                         [this](std::int32_t dispid, const QString& name, const std::vector<Variant>& args) {
                             fired.push_back({dispid, name, args});
                         });
    }
};

class DispatchTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for every test, so a value one test puts into the control
    // does not reach the next.
    TestCalc calc;
    Variant result;
    // Neither an argument index nor the -1 reported when no argument is to blame, so a check on it
    // fails if invoke() wrote nothing.
    int bad = -99;
};

TEST_F(DispatchTest, MethodWithOutArgumentByNameAndDispid)
{
    // Both invoke() overloads must behave alike. The arguments are rebuilt inside the loop because
    // the first call has already written 42 into the third slot.
    for (bool byName : {true, false}) {
        SCOPED_TRACE(byName ? "by name" : "by dispid");
        // In-arguments convert to the declared I2 (text and I4 alike); the
        // caller left the out argument Empty, so it comes back as I4.
        std::vector<Variant> args{Variant("40"), i4(2), Variant()};
        // The odd casing of "aDD" shows that names match without regard to case. Text "40" becomes
        // 40, 40 + 2 gives 42 in the out slot, and the method's own result is a separate I2 zero.
        const InvokeError e = byName ? invoke(calc, "aDD", MemberKind::Method, args, result, &bad)
                                     : invoke(calc, 10, MemberKind::Method, args, result, &bad);
        ASSERT_EQ(e, InvokeError::None) << invokeErrorText(e);
        EXPECT_EQ(result, i2(0));
        EXPECT_EQ(args[2], i4(42));
        EXPECT_EQ(args[0], Variant("40")) << "in-arguments stay as the caller gave them";
    }
}

TEST_F(DispatchTest, TypedOutArgumentComesBackInTheCallersType)
{
    // The out slot arrives as I2, so 100 + -1 comes back as I2 99 and not as I4.
    std::vector<Variant> args{i2(100), i2(-1), i2(0)};
    ASSERT_EQ(invoke(calc, 10, MemberKind::Method, args, result, &bad), InvokeError::None);
    EXPECT_EQ(args[2], i2(99));

    // 32767 + 32767 does not fit the caller's I2: an error at the out index.
    std::vector<Variant> big{i2(32767), i2(32767), i2(0)};
    // The sum is 65534, which an I4 holds but an I2, ending at 32767, does not. The failure
    // therefore belongs to converting the out value back, and the index names the out slot, not an
    // input.
    EXPECT_EQ(invoke(calc, 10, MemberKind::Method, big, result, &bad), InvokeError::Overflow);
    EXPECT_EQ(bad, 2);
}

TEST_F(DispatchTest, SeveralOutArguments)
{
    // Out slots count as arguments even when Empty, so the caller has to pass two of them to
    // receive two values.
    std::vector<Variant> args{Variant(), Variant()};
    ASSERT_EQ(invoke(calc, "GetVersion", MemberKind::Method, args, result, &bad), InvokeError::None);
    EXPECT_EQ(args[0], i2(11));
    EXPECT_EQ(args[1], i2(300));
}

TEST_F(DispatchTest, ArgumentErrorsNameTheArgument)
{
    struct Case {
        const char* what;
        std::vector<Variant> args;
        InvokeError error;
        int index;
    };
    // 70000 is above the I2 limit of 32767, and "12x" is refused as a whole, not read as 12. The
    // junk text in the out slot fails on the way in: a text slot could take the sum 2 back as
    // text, but "abc" has no numeric value to start from.
    const Case cases[] = {
        {"too few", {i2(1), i2(2)}, InvokeError::WrongArgumentCount, -1},
        {"too many", {i2(1), i2(2), Variant(), i2(4)}, InvokeError::WrongArgumentCount, -1},
        {"first overflows I2", {i4(70000), i2(2), Variant()}, InvokeError::Overflow, 0},
        {"second is not a number", {i2(1), Variant("12x"), Variant()}, InvokeError::TypeMismatch, 1},
        {"buffer where a number goes", {Variant::buffer(2), i2(1), Variant()}, InvokeError::TypeMismatch, 0},
        {"out given junk text", {i2(1), i2(1), Variant("abc")}, InvokeError::TypeMismatch, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case table is const and invoke() needs a vector it can change, so it gets a copy.
        std::vector<Variant> args = c.args;
        // Reset for every case, or an index left by the previous case could satisfy this one.
        bad = -99;
        EXPECT_EQ(invoke(calc, 10, MemberKind::Method, args, result, &bad), c.error);
        // A wrong count points at no single argument, so the index is not compared then.
        if (c.error != InvokeError::WrongArgumentCount) {
            EXPECT_EQ(bad, c.index);
        }
    }
}

TEST_F(DispatchTest, UnknownMembersAndKinds)
{
    // Add takes three arguments, yet asking for it as a property with none gives UnknownMember and
    // not a count error: the kind is part of the lookup and is settled before the arguments are
    // counted.
    std::vector<Variant> none;
    EXPECT_EQ(invoke(calc, "NoSuchThing", MemberKind::Method, none, result), InvokeError::UnknownMember);
    EXPECT_EQ(invoke(calc, 999, MemberKind::PropertyGet, none, result), InvokeError::UnknownMember);
    // A method is not a property and a property is not a method.
    EXPECT_EQ(invoke(calc, "Add", MemberKind::PropertyGet, none, result), InvokeError::UnknownMember);
    EXPECT_EQ(invoke(calc, "Value", MemberKind::Method, none, result), InvokeError::UnknownMember);
}

TEST_F(DispatchTest, PropertiesGetPutWriteOnlyAndReadOnly)
{
    // The text is converted to the property's I4 before the setter runs, so the control stores the
    // number 1234.
    std::vector<Variant> put{Variant("1234")};
    ASSERT_EQ(invoke(calc, "value", MemberKind::PropertyPut, put, result), InvokeError::None);
    EXPECT_EQ(calc.value(), 1234);
    std::vector<Variant> none;
    ASSERT_EQ(invoke(calc, 1, MemberKind::PropertyGet, none, result), InvokeError::None);
    EXPECT_EQ(result, i4(1234));

    // Password has no getter: reading fails, by name and by DISPID; writing works.
    std::vector<Variant> secret{Variant("s3cret")};
    ASSERT_EQ(invoke(calc, "Password", MemberKind::PropertyPut, secret, result), InvokeError::None);
    EXPECT_EQ(calc.passwordForTest(), "s3cret");
    // A marker value: both failing reads below must leave the caller's result as it was.
    result = Variant("unchanged");
    EXPECT_EQ(invoke(calc, "password", MemberKind::PropertyGet, none, result), InvokeError::GetNotSupported);
    EXPECT_EQ(invoke(calc, 3, MemberKind::PropertyGet, none, result), InvokeError::GetNotSupported);
    EXPECT_EQ(result, Variant("unchanged"));

    // Ticks has no setter.
    std::vector<Variant> five{i4(5)};
    // The name exists but lacks this direction, which is reported differently from an unknown
    // member.
    EXPECT_EQ(invoke(calc, "Ticks", MemberKind::PropertyPut, five, result), InvokeError::PutNotSupported);

    // A put value that does not convert is reported at index 0.
    std::vector<Variant> junk{Variant("12x")};
    // The value read afterwards is still 1234, so a failed conversion keeps the setter from
    // running.
    EXPECT_EQ(invoke(calc, "Value", MemberKind::PropertyPut, junk, result, &bad), InvokeError::TypeMismatch);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(calc.value(), 1234);
}

TEST_F(DispatchTest, BufferIsFilledInPlace)
{
    std::vector<Variant> args{Variant::buffer(testcontrol::kTableBytes)};
    // Taken before the call, so that comparing it afterwards reveals whether the bytes were copied
    // to other storage.
    const std::uint8_t* storage = args[0].asBytes().data();
    ASSERT_EQ(invoke(calc, "FillTable", MemberKind::Method, args, result), InvokeError::None);
    EXPECT_EQ(result, i2(0));
    ASSERT_EQ(args[0].type(), VarType::Bytes);
    const Variant::Bytes& table = args[0].asBytes();
    ASSERT_EQ(table.size(), testcontrol::kTableBytes);
    EXPECT_EQ(table.data(), storage) << "the caller's own buffer, not a copy";
    // Entry i is the low byte of i * 7: the formula gives 252 at index 36 and wraps to 3 at index
    // 37.
    for (std::size_t i = 0; i < table.size(); ++i)
        ASSERT_EQ(table[i], static_cast<std::uint8_t>((i * 7) & 0xff)) << i;

    // The method reads the same buffer back.
    ASSERT_EQ(invoke(calc, "SumTable", MemberKind::Method, args, result), InvokeError::None);
    // Added up here from the bytes the caller holds, so a match shows that the method saw the same
    // contents.
    int sum = 0;
    for (std::uint8_t b : table)
        sum += b;
    EXPECT_EQ(result, i4(sum));

    // A buffer of the wrong size is refused by the control and left alone.
    std::vector<Variant> small{Variant(Variant::Bytes{9, 9, 9})};
    // The call itself succeeds. The refusal is the method's own result, 101, so a caller has to
    // look at the result as well as the InvokeError.
    ASSERT_EQ(invoke(calc, "FillTable", MemberKind::Method, small, result), InvokeError::None);
    EXPECT_EQ(result, i2(101));
    EXPECT_EQ(small[0], Variant(Variant::Bytes{9, 9, 9}));
}

TEST(Dispatch, CallersBufferSurvivesALaterArgumentError)
{
    Probe probe;
    bool called = false;
    // The buffer stands in front of the argument that fails. If dispatch moves it out while
    // converting the arguments, it has to put it back before returning the error, although the
    // method never ran.
    ASSERT_TRUE(probe.table.addMethod(1, "Blit", {{"Table", VarType::Bytes}, {"Count", VarType::I2}}, VarType::Empty,
                                      [&](AutomationObject&, std::span<Variant>) {
                                          called = true;
                                          return Variant();
                                      }));
    std::vector<Variant> args{Variant(Variant::Bytes{1, 2, 3}), Variant("many")};
    Variant result;
    int bad = -1;
    EXPECT_EQ(invoke(probe, 1, MemberKind::Method, args, result, &bad), InvokeError::TypeMismatch);
    EXPECT_EQ(bad, 1);
    EXPECT_FALSE(called);
    EXPECT_EQ(args[0], Variant(Variant::Bytes{1, 2, 3}));
}

TEST(Dispatch, ResultConvertsToTheDeclaredType)
{
    Probe probe;
    // The fraction is dropped to fit the declared I2: 2.5 arrives as 2, not 3.
    probe.table.addMethod(1, "Half", {}, VarType::I2, [](AutomationObject&, std::span<Variant>) { return Variant(2.5); });
    // 1 << 20 is 1048576, far above the I2 limit, so the call fails although the method ran to its
    // end.
    probe.table.addMethod(2, "Huge", {}, VarType::I2,
                          [](AutomationObject&, std::span<Variant>) { return Variant(std::int32_t{1 << 20}); });
    // A declared result type of Empty means no result, so the 7.0 is discarded.
    probe.table.addMethod(3, "Nothing", {}, VarType::Empty,
                          [](AutomationObject&, std::span<Variant>) { return Variant(7.0); });
    // For a parameter, Empty means any type: the text reaches the method unconverted.
    probe.table.addMethod(4, "Echo", {{"any", VarType::Empty}}, VarType::Empty,
                          [](AutomationObject&, std::span<Variant> a) {
                              EXPECT_EQ(a[0], Variant("as given"));
                              return Variant();
                          });
    std::vector<Variant> none;
    Variant result;
    int bad = 5;
    ASSERT_EQ(invoke(probe, 1, MemberKind::Method, none, result), InvokeError::None);
    EXPECT_EQ(result, i2(2));
    EXPECT_EQ(invoke(probe, 2, MemberKind::Method, none, result, &bad), InvokeError::Overflow);
    // The result is at fault and not an argument, hence -1 in place of the 5 set above.
    EXPECT_EQ(bad, -1);
    ASSERT_EQ(invoke(probe, 3, MemberKind::Method, none, result), InvokeError::None);
    EXPECT_TRUE(result.isEmpty());
    std::vector<Variant> one{Variant("as given")};
    EXPECT_EQ(invoke(probe, 4, MemberKind::Method, one, result), InvokeError::None);
}

TEST(Dispatch, TableRejectsInconsistentEntries)
{
    const Invoker noop = [](AutomationObject&, std::span<Variant>) { return Variant(); };
    DispatchTable t;
    // One property with a getter and a setter makes two members that share a DISPID and a name.
    // That sharing is allowed only between the get and the put of one property.
    ASSERT_TRUE(t.addProperty(1, "Value", VarType::I4, noop, noop));
    ASSERT_TRUE(t.addMethod(2, "Run", {}, VarType::I2, noop));
    struct Case {
        const char* what;
        Member m;
    };
    const Case rejected[] = {
        {"second get of a DISPID", {1, "Value", MemberKind::PropertyGet, {}, VarType::I4, noop}},
        {"same name, other DISPID", {7, "value", MemberKind::PropertyGet, {}, VarType::I4, noop}},
        {"same DISPID, other name", {1, "Other", MemberKind::Method, {}, VarType::I4, noop}},
        {"property on a method's DISPID", {2, "Run", MemberKind::PropertyGet, {}, VarType::I2, noop}},
        {"put without a value", {3, "Bad", MemberKind::PropertyPut, {}, VarType::Empty, noop}},
        {"no invoker", {4, "Lost", MemberKind::Method, {}, VarType::Empty, nullptr}},
        {"no name", {5, "", MemberKind::Method, {}, VarType::Empty, noop}},
    };
    // The cases share one table and rely on a refused add() changing nothing.
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(t.add(c.m));
    }
    // Get and put of Value plus Run: none of the refused entries was stored.
    EXPECT_EQ(t.members().size(), 3u);
    EXPECT_NE(t.find("VALUE", MemberKind::PropertyPut), nullptr);
    // DISPID 1 is taken, but by a property, so a search for a method finds nothing.
    EXPECT_EQ(t.find(1, MemberKind::Method), nullptr);
    EXPECT_EQ(t.dispidOf("run"), 2);
    EXPECT_FALSE(t.dispidOf("walk").has_value());
}

TEST_F(DispatchTest, EventTableLookup)
{
    const EventTable& events = calc.eventTable();
    const EventInfo* byName = events.find("changepantilt");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->dispid, 1);
    // Compares addresses: the lookup by number and the one by name lead to the same stored entry.
    EXPECT_EQ(events.find(2), events.find("Tick"));
    EXPECT_EQ(events.find(42), nullptr);
    EXPECT_EQ(events.find("Tock"), nullptr);

    // A DISPID and a name may each be used once, and "a" collides with "A" because case is
    // ignored.
    EventTable t;
    EXPECT_TRUE(t.add({1, "A", {}}));
    EXPECT_FALSE(t.add({1, "B", {}}));
    EXPECT_FALSE(t.add({2, "a", {}}));
}

TEST_F(DispatchTest, EventsFireWithNameAndTypedArguments)
{
    // Has to be connected before the call, because the event is delivered while invoke() is still
    // running.
    EventLog log(calc);
    std::vector<std::pair<int, int>> typed;
    // One FireChange raises both the control's own typed signal and the generic eventFired, and
    // the two must carry the same numbers.
    QObject::connect(&calc, &TestCalc::ChangePanTilt, [&](int pan, int tilt) { typed.emplace_back(pan, tilt); });
    std::vector<Variant> args{i4(12), Variant("-3")};
    ASSERT_EQ(invoke(calc, "FireChange", MemberKind::Method, args, result), InvokeError::None);
    // An assertion, since the lines below index the first entry.
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.fired[0].dispid, 1);
    EXPECT_EQ(log.fired[0].name, "ChangePanTilt");
    EXPECT_EQ(log.fired[0].args, (std::vector<Variant>{i4(12), i4(-3)}));
    EXPECT_EQ(typed, (std::vector<std::pair<int, int>>{{12, -3}}));
}

TEST_F(DispatchTest, TimerEventsArriveThroughTheEventLoop)
{
    std::vector<int> numbers;
    QObject::connect(&calc, &AutomationObject::eventFired,
                     [&](std::int32_t, const QString& name, const std::vector<Variant>& args) {
                         if (name == "Tick")
                             numbers.push_back(args.at(0).asI4());
                     });
    std::vector<Variant> args{i4(5), i4(3)};
    ASSERT_EQ(invoke(calc, "StartTicker", MemberKind::Method, args, result), InvokeError::None);
    EXPECT_TRUE(numbers.empty()) << "nothing fires before the event loop runs";
    // Waits on a condition and not for a fixed time, so a slow machine has up to five seconds
    // while a fast one goes on at once.
    ASSERT_TRUE(kdtest::waitFor([&] { return numbers.size() >= 3; }, std::chrono::seconds(5)));
    // Keeps the loop running a little longer, so that a fourth tick would show up if the ticker
    // did not stop after the requested three.
    kdtest::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(calc.ticks(), 3);
}

TEST(Dispatch, FireEventChecksThreadAndDeclaration)
{
    Probe probe;
    probe.events.add({7, "Moved", {{"X", VarType::I4}, {"Y", VarType::I2}}});
    EventLog log(probe);

    // Arguments convert to the declared types.
    ASSERT_TRUE(probe.fire(7, {Variant("5"), Variant(std::int32_t{6})}));
    // The entry is there as soon as fire() returns, without running the event loop.
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.fired[0].name, "Moved");
    EXPECT_EQ(log.fired[0].args, (std::vector<Variant>{i4(5), i2(6)}));

    // Refused: an unknown DISPID, a wrong count, an argument that does not
    // convert, and any event fired off the GUI thread.
    EXPECT_FALSE(probe.fire(8, {}));
    EXPECT_FALSE(probe.fire(7, {i4(1)}));
    EXPECT_FALSE(probe.fire(7, {i4(1), i4(100000)}));
    // Starts as true so that the false checked below must have come from the worker's call.
    bool offThread = true;
    std::thread worker([&] { offThread = probe.fire(7, {i4(1), i2(2)}); });
    // The join also orders the worker's write before the read below, so a plain bool is enough.
    worker.join();
    EXPECT_FALSE(offThread);
    // Had the worker's event been queued for this thread, it would be delivered here and raise the
    // count.
    kdtest::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(log.fired.size(), 1u);
}

TEST(Dispatch, ControlOwnsItsWidgetUntilAFormTakesIt)
{
    {
        TestCalc calc;
        ASSERT_NE(calc.widget(), nullptr);
        EXPECT_EQ(calc.widget()->sizeHint(), QSize(320, 240));
    }  // widget deleted with the control (ASan would report a leak)

    // A host deletes its form (and the widget placed on it) first.
    auto calc = std::make_unique<TestCalc>();
    auto form = std::make_unique<QWidget>();
    // Setting a parent makes the form the widget's owner, so destroying the form deletes the
    // widget while the control still exists.
    calc->widget()->setParent(form.get());
    form.reset();
    // The control must notice that deletion and report null. A stale pointer would be deleted a
    // second time by the reset below.
    EXPECT_EQ(calc->widget(), nullptr);
    calc.reset();  // no double delete
}

}  // namespace
}  // namespace platform::automation

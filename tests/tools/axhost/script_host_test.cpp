/*
 * Runs scripts through the interpreter inside the test process and compares the printed lines and
 * the state left in a test control. The fixture builds the host on a control and gives it a
 * callback that appends each printed line to a vector, which keeps growing over several runs until
 * a test clears it. A run returns true when no line failed, and its line numbers begin at 1 again.
 * Waits inside a script turn the Qt event loop, which is how timers of the control and of the test
 * get to fire.
 */
#include "script_host.h"
#include "test_calc.h"
#include "test_support.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace axhost {
namespace {

using testcontrol::TestCalc;

// The interpreter on the test control, collecting what it prints.
class ScriptHostTest : public ::testing::Test {
protected:
    // The host is declared last because it is built on calc and its callback writes to out;
    // members are destroyed in reverse order, so it goes before both.
    TestCalc calc;
    std::vector<std::string> out;
    ScriptHost host{calc, [this](const std::string& line) { out.push_back(line); }};

    bool run(const std::string& script)
    {
        std::istringstream in(script);
        return host.run(in);
    }
};

// The table as the control is expected to fill it: byte i is i * 7 modulo 256, printed as two
// lower-case digits. For example, byte 37 is 259, which wraps to 3 and prints as "03".
std::string expectedTableHex()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < testcontrol::kTableBytes; ++i) {
        const auto b = static_cast<unsigned>((i * 7) & 0xff);
        hex += digits[b >> 4];
        hex += digits[b & 0x0f];
    }
    return hex;
}

TEST_F(ScriptHostTest, SetAndGetByNameAndDispid)
{
    // A set that works prints nothing, so the output has one line for each get. That line shows
    // the declared name whatever case or number the script used, and a string prints quoted and
    // escaped the way a script would write it.
    ASSERT_TRUE(run("set Value 41\n"
                    "get value\n"
                    "set #1 -7\n"
                    "get #1\n"
                    "set Name \"Ann \\\"A\\\" \\\\\"\n"
                    "get NAME\n"
                    "set Ratio 0.25\n"
                    "get #4\n"));
    EXPECT_EQ(out, (std::vector<std::string>{"Value = 41 (I4)", "Value = -7 (I4)", "Name = \"Ann \\\"A\\\" \\\\\" (String)",
                                             "Ratio = 0.25 (R8)"}));
    EXPECT_EQ(calc.value(), -7);
    EXPECT_EQ(calc.name(), "Ann \"A\" \\");
    EXPECT_FALSE(host.failed());
}

TEST_F(ScriptHostTest, CallsWithOutArgumentsAndBuffers)
{
    // Add is reached by name, in lower case and by number. The type after out: decides how the sum
    // comes back: none gives the declared I4, R8 gives a double. SumTable adds the bytes 01, 02
    // and ff: 1 + 2 + 255 = 258.
    ASSERT_TRUE(run("call GetVersion out:I2 out:I2\n"
                    "call Add 2 3 out:\n"
                    "call add 2 3 out:R8\n"
                    "call #10 -4 1 out:I4\n"
                    "call FillTable bytes:200\n"
                    "call SumTable hex:0102ff\n"
                    "call Concat \"x y\" z\n"
                    "call #-552\n"));
    EXPECT_EQ(out, (std::vector<std::string>{
                       "GetVersion -> 0 (I2) [TypeNumber=11 (I2), ProgramVersion=300 (I2)]",
                       "Add -> 0 (I2) [sum=5 (I4)]",
                       "Add -> 0 (I2) [sum=5 (R8)]",
                       "Add -> 0 (I2) [sum=-3 (I4)]",
                       "FillTable -> 0 (I2) [Table=" + expectedTableHex() + " (Bytes)]",
                       "SumTable -> 258 (I4) [Table=0102ff (Bytes)]",
                       "Concat -> \"x yz\" (String)",
                       "AboutBox -> (nothing)",
                   }));
    EXPECT_EQ(calc.aboutBoxCalls(), 1);
}

TEST_F(ScriptHostTest, EventsPrintAsTheyFire)
{
    ASSERT_TRUE(run("call FireChange 12 -3\n"));
    EXPECT_EQ(out, (std::vector<std::string>{"event ChangePanTilt(Pan=12 (I4), Tilt=-3 (I4))", "FireChange -> 0 (I2)"}));

    // Dropped so that the positions and the final count below refer to the ticker alone.
    out.clear();
    ASSERT_TRUE(run("call StartTicker 5 3\nwaitevent Tick 5000\n"));
    // At least two, not exactly two: waitevent returns after a Tick, but more of them may already
    // have printed by then.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "StartTicker -> 0 (I2)");
    EXPECT_EQ(out[1], "event Tick(Number=1 (I4))");
    // The rest arrive whenever the event loop runs.
    ASSERT_TRUE(kdtest::waitFor([&] { return calc.ticks() == 3; }));
    EXPECT_EQ(out.back(), "event Tick(Number=3 (I4))");
    // The result of the call and three ticks.
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(ScriptHostTest, WaitEventTakesAnEarlierOccurrenceOnce)
{
    // The event fired during the call, before waitevent: it counts at once,
    // and only once.
    EXPECT_TRUE(run("call FireChange 1 2\nwaitevent changepantilt 0\n"));
    // The first run used up the one occurrence, so this wait finds none and runs into its time-out
    // of 20 ms.
    EXPECT_FALSE(run("waitevent ChangePanTilt 20\n"));
    EXPECT_EQ(out.back(), "error: line 1: timeout waiting for ChangePanTilt");
}

// Never is an event that the control declares but does not fire here, so the wait starts and times
// out. An undeclared name such as Nope is refused as an unknown event instead.
TEST_F(ScriptHostTest, WaitEventTimesOut)
{
    EXPECT_FALSE(run("waitevent Never 50\nget Value\n"));
    EXPECT_EQ(out, (std::vector<std::string>{"error: line 1: timeout waiting for Never", "Value = 0 (I4)"}));
    EXPECT_TRUE(host.failed());
}

TEST_F(ScriptHostTest, FailedLinesPrintTheirNumberAndTheRunGoesOn)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // In "#1x" the digit makes the word a member number, which is then malformed, whereas "#x"
    // leaves get without an argument. 70000 is a valid number but does not fit the I2 parameter,
    // so it is an overflow and not a type mismatch.
    const Case cases[] = {
        {"get Password", "Password: property cannot be read"},
        {"set Ticks 3", "Ticks: property cannot be written"},
        {"get Nothing", "unknown member 'Nothing'"},
        {"get #99", "unknown member #99"},
        {"get #1x", "bad DISPID '#1x'"},
        {"get #x", "usage: get <member>"},  // '#x' opens a comment
        {"call Value", "Value: no such method or property of that kind"},
        {"call Add 1", "Add: wrong number of arguments (1 given, 3 expected)"},
        {"call Add 1 12x out:", "Add: argument 2 (b): type mismatch"},
        {"call Add 70000 1 out:", "Add: argument 1 (a): overflow"},
        {"call Add 1 1 out:Q4", "Add: argument 3: unknown type 'Q4'"},
        {"call FillTable bytes:x", "FillTable: argument 1: bad buffer size 'x'"},
        {"call FillTable 5", "FillTable: argument 1 (Table): type mismatch"},
        {"set Value", "usage: set <member> <value>"},
        {"wait soon", "usage: wait <milliseconds>"},
        {"waitevent Nope 10", "unknown event 'Nope'"},
        {"call Foo \"open", "unterminated string"},
        {"frobnicate", "unknown command 'frobnicate' (or wrong arguments)"},
    };
    std::string script = "# a comment line counts\n\n";
    std::vector<std::string> expected;
    int line = 2;
    for (const Case& c : cases) {
        // Each bad line is followed by a good one that stores the current count, which shows that
        // the run went on.
        script += std::string(c.line) + "\nset Value " + std::to_string(line) + "\n";
        expected.push_back("error: line " + std::to_string(line + 1) + ": " + c.error);
        line += 2;
    }
    script += "get Value\n";
    // line has moved two past the value stored last: with 18 cases it ends at 38 and the script
    // stored 36.
    expected.push_back("Value = " + std::to_string(line - 2) + " (I4)");

    EXPECT_FALSE(run(script));
    EXPECT_TRUE(host.failed());
    EXPECT_EQ(out, expected);
}

// quit is not a failure, so run returns true; the value of 1 shows that the line after it did not
// run.
TEST_F(ScriptHostTest, QuitEndsTheScript)
{
    EXPECT_TRUE(run("set Value 1\nquit\nset Value 2\n"));
    EXPECT_TRUE(host.quitRequested());
    EXPECT_EQ(calc.value(), 1);
}

TEST_F(ScriptHostTest, StopEndsAWaitAndTheScript)
{
    // The timer can fire only because wait keeps the event loop turning. If stop did not end the
    // wait, the test would hang for a minute.
    QTimer::singleShot(20, [this] { host.stop(); });
    EXPECT_TRUE(run("wait 60000\nset Value 9\n"));
    EXPECT_TRUE(host.stopped());
    EXPECT_EQ(calc.value(), 0);
}

// Both commands fail on their own lines and the script still reaches the set.
TEST_F(ScriptHostTest, WindowAndScreenshotNeedTheHostsWindow)
{
    // No window: the host runs without --show.
    EXPECT_FALSE(run("window\nscreenshot /tmp/x.png\nset Value 3\n"));
    EXPECT_EQ(out, (std::vector<std::string>{
                       "error: line 1: no window (the host shows the control only with --show)",
                       "error: line 2: no window (the host shows the control only with --show)",
                   }));
    EXPECT_EQ(calc.value(), 3);
}

TEST_F(ScriptHostTest, WindowAndScreenshotGoToTheHostsWindow)
{
    struct Case {
        const char* what;
        std::optional<QPoint> position;  // what the window reports
        bool written;                    // what saving the screenshot gives
        std::string script;
        std::vector<std::string> expected;
        std::vector<std::string> saved;  // files the window was asked to save
    };
    const Case cases[] = {
        {"on the screen", QPoint(440, -3), true, "window\nscreenshot \"/tmp/a b.png\"\n",
         {"window at 440 -3", "screenshot -> \"/tmp/a b.png\""}, {"/tmp/a b.png"}},
        {"not on the screen, not written", std::nullopt, false, "window\nscreenshot /tmp/c.png\n",
         {"error: line 1: the window did not come on the screen",
          "error: line 2: cannot write screenshot \"/tmp/c.png\""},
         {"/tmp/c.png"}},
        {"wrong arguments", QPoint(0, 0), true, "window 1\nscreenshot\nscreenshot a b\nscreenshot \"\"\n",
         {"error: line 1: unknown command 'window' (or wrong arguments)", "error: line 2: usage: screenshot <file>",
          "error: line 3: usage: screenshot <file>", "error: line 4: usage: screenshot <file>"},
         {}},
    };
    // A control and a host of its own for each case, so neither printed lines nor saved files
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCalc control;
        std::vector<std::string> printed;
        std::vector<std::string> saved;
        ScriptHost windowHost(control, [&](const std::string& line) { printed.push_back(line); });
        // The host gets two callbacks: one gives the position, or nothing when the window is not
        // on the screen, the other saves a file and says whether that worked. The host turns
        // nothing and false into errors of the line.
        windowHost.setWindow({[&] { return c.position; },
                              [&](const std::string& file) {
                                  saved.push_back(file);
                                  return c.written;
                              }});
        std::istringstream in(c.script);
        windowHost.run(in);
        EXPECT_EQ(printed, c.expected);
        // With wrong arguments, an empty file name included, the save callback must not be called
        // at all.
        EXPECT_EQ(saved, c.saved);
    }
}

TEST_F(ScriptHostTest, ListShowsBothTables)
{
    ASSERT_TRUE(run("list\n"));
    // Looks for a whole line anywhere in the output, so the order of the listing is left open.
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has("property #1 Value I4 (get, put)"));
    EXPECT_TRUE(has("property #3 Password String (put)"));
    EXPECT_TRUE(has("property #5 Ticks I4 (get)"));
    EXPECT_TRUE(has("method #10 Add(a I2, b I2, out sum I4) -> I2"));
    EXPECT_TRUE(has("method #-552 AboutBox()"));
    EXPECT_TRUE(has("event #1 ChangePanTilt(Pan I4, Tilt I4)"));
    EXPECT_TRUE(has("event #3 Never()"));
    // One line per property, not one per get/put half.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.find(" Value ") != std::string::npos; }), 1);
}

}  // namespace
}  // namespace axhost

// The debug log: the exact line layout per level, the threshold, what a
// disabled or unwritable log does, and whole lines from several threads.

#include "stream/control/debug_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using stream::control::DebugLog;

// "YYYY/MM/DD hh:mm:ss " as "%Y/%m/%d %X " gives it in the C locale.
const std::regex kDateTime(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");

// Splits at CR LF only. A lone line feed stays inside its line, so a log with wrong line ends
// shows up as a wrong count or text.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unfinished line: a fault
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Text that ends in CR LF leaves start at its size and the loop ends, so no empty last
        // line is added: "a\r\nb\r\n" gives two lines.
        start = end + 2;
    }
    return lines;
}

// What follows the date and time of a line.
std::string afterDateTime(const std::string& line)
{
    // A line without the date comes back as a marker text holding that line, so the caller's
    // comparison fails and prints what was there.
    std::smatch match;
    if (!std::regex_search(line, match, kDateTime))
        return "<no date and time in: " + line + ">";
    return match.suffix().str();
}

// Each test gets its own folder and a log that is enabled with the graph's threshold; the file
// itself appears only with the first write. folder is declared before log, so it exists before the
// log is given a path and is removed only after the log is gone.
class DebugLogTest : public ::testing::Test {
protected:
    DebugLogTest()
    {
        log.SetPath(file().string());
        log.SetThreshold(stream::control::kGraphLogThreshold);
        log.SetEnabled(true);
    }
    std::filesystem::path file() const { return folder / "Log.txt"; }

    kdtest::TempDir folder;
    DebugLog log;
};

TEST_F(DebugLogTest, ALineHoldsTimeLevelTabsMessageAndCrLf)
{
    struct Case {
        int level;
        const char* message;
        const char* expected;  // after the date and time
    };
    // The level is padded to three places. From 100 up the tabs number 2 + level / 100 in whole
    // division, so 150 gets three like 100, and 300 gets five; level 0 has a single tab. An empty
    // message still makes a full line.
    const Case cases[] = {
        {0, "### result 0", "[  0]\t### result 0"},
        {100, "CAsfLoader::Open {", "[100]\t\t\tCAsfLoader::Open {"},
        {200, "CAsfLoader::CleanUp {", "[200]\t\t\t\tCAsfLoader::CleanUp {"},
        {300, "close step", "[300]\t\t\t\t\tclose step"},
        {150, "between levels", "[150]\t\t\tbetween levels"},
        {0, "", "[  0]\t"},
    };
    for (const Case& c : cases)
        ASSERT_EQ(log.Write(c.level, "%s", c.message), DebugLog::kWritten) << c.level;

    const std::string text = kdtest::readFile(file());
    // linesOf also returns an unfinished last line, so the final CR LF needs a check of its own.
    ASSERT_TRUE(text.ends_with("\r\n"));
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(afterDateTime(lines[i]), cases[i].expected) << "line " << i;
}

TEST_F(DebugLogTest, TheMessageIsFormattedFromItsArguments)
{
    ASSERT_EQ(log.Write(0, "### WM_DISPLAYCHANGE. %d bits per pixel, %d x %d", 24, 1920, 1080), 0);
    const std::string long400(400, 'x');
    // The bar after the 400 characters shows that the end of the message arrived, not just its
    // length.
    ASSERT_EQ(log.Write(0, "%s|", long400.c_str()), 0) << "a long message is not cut";
    const auto lines = linesOf(kdtest::readFile(file()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(afterDateTime(lines[0]), "[  0]\t### WM_DISPLAYCHANGE. 24 bits per pixel, 1920 x 1080");
    EXPECT_EQ(afterDateTime(lines[1]), "[  0]\t" + long400 + "|");
}

TEST_F(DebugLogTest, OnlyLevelsUpToTheThresholdAreWritten)
{
    struct Case {
        int threshold;
        int level;
        bool written;
    };
    // The threshold itself is included: with 300, level 300 is written and 301 is not.
    const Case cases[] = {
        {300, 0, true}, {300, 300, true}, {300, 301, false}, {0, 0, true},
        {0, 100, false}, {100, 100, true}, {100, 200, false},
    };
    for (const Case& c : cases) {
        // With the file gone, its existence afterwards speaks for this row alone. It also means
        // the log has to create the file anew for a write; one that kept writing to the removed
        // file would fail here.
        std::filesystem::remove(file());
        log.SetThreshold(c.threshold);
        // A line dropped by the threshold also returns kWritten, so callers cannot tell from the
        // result whether it reached the file.
        EXPECT_EQ(log.Write(c.level, "line"), DebugLog::kWritten);
        EXPECT_EQ(std::filesystem::exists(file()), c.written) << c.threshold << " " << c.level;
    }
}

TEST_F(DebugLogTest, ANewLogWritesNothingUntilItsThresholdIsSet)
{
    // A log of its own, because the fixture's has had its threshold set already.
    DebugLog fresh;
    fresh.SetPath(file().string());
    fresh.SetEnabled(true);
    EXPECT_EQ(fresh.Write(100, "step"), 0);
    EXPECT_FALSE(std::filesystem::exists(file())) << "threshold 0 at construction";
    EXPECT_EQ(fresh.Write(0, "result"), 0);
    EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(DebugLogTest, ADisabledLogTouchesNoFile)
{
    log.SetEnabled(false);
    EXPECT_EQ(log.Write(0, "not written"), DebugLog::kWritten);
    // The sink obeys the same switch as Write, and the empty folder below shows that not even an
    // empty file was made.
    log.sink()(0, "not written either");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // Disabled, even a path that cannot be opened is no failure.
    log.SetPath((folder / "missing/Log.txt").string());
    EXPECT_EQ(log.Write(0, "x"), DebugLog::kWritten);
}

TEST_F(DebugLogTest, FailuresAreReturnedAndTheLineIsDropped)
{
    kdtest::writeFile(folder / "plain-file", "x");
    struct Case {
        std::string path;
        int expected;
    };
    // The first rows fail on opening. /dev/full opens normally and refuses the bytes with a
    // full-disk error, which a buffered stream may notice only when it is flushed or closed, so
    // the result has to be taken after that point.
    const Case cases[] = {
        {(folder / "missing-folder/Log.txt").string(), DebugLog::kOpenFailed},
        {(folder / "plain-file/Log.txt").string(), DebugLog::kOpenFailed},
        {folder.path().string(), DebugLog::kOpenFailed},  // a folder, not a file
        {"", DebugLog::kOpenFailed},
        {"/dev/full", DebugLog::kWriteFailed},  // opens, but takes no byte
    };
    for (const Case& c : cases) {
        log.SetPath(c.path);
        EXPECT_EQ(log.Write(0, "line"), c.expected) << c.path;
    }
    // The log goes on working once the path is good again.
    log.SetPath(file().string());
    EXPECT_EQ(log.Write(0, "after"), DebugLog::kWritten);
    // Exactly one line: those that failed were not held back and written later.
    EXPECT_EQ(linesOf(kdtest::readFile(file())).size(), 1u);
}

TEST_F(DebugLogTest, LinesAreAppendedToWhatTheFileHolds)
{
    kdtest::writeFile(file(), "earlier\r\n");
    ASSERT_EQ(log.Write(0, "later"), 0);
    const auto lines = linesOf(kdtest::readFile(file()));
    // The old line survives and the new one starts right behind its CR LF, so the file is opened
    // for appending and not emptied.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_EQ(afterDateTime(lines[1]), "[  0]\tlater");
}

TEST_F(DebugLogTest, APathIsKeptUpTo259BytesWithoutSplittingACharacter)
{
    struct Case {
        std::string path;
        std::string kept;
    };
    const std::string p258(258, 'p');
    // The third path is 260 bytes; cutting at 259 would leave the lone lead byte C3, so the cut
    // moves back to 258. In the fourth the limit falls exactly between x and the next character,
    // and 259 bytes stay. The last is 1 + 3 + 255 = 259 bytes and is kept whole.
    const Case cases[] = {
        {std::string(300, 'p'), std::string(259, 'p')},
        {std::string(259, 'p'), std::string(259, 'p')},
        {p258 + "\xC3\xA9", p258},                    // a two-byte character across the limit
        {p258 + "x\xE2\x82\xAC", p258 + "x"},        // a three-byte one just after it
        {"p\xE2\x82\xAC" + std::string(255, 'q'), "p\xE2\x82\xAC" + std::string(255, 'q')},
    };
    for (const Case& c : cases) {
        log.SetPath(c.path);
        EXPECT_EQ(log.path(), c.kept) << c.path.size();
    }
}

TEST_F(DebugLogTest, TheGraphsSinkWritesItsLinesAtTheirLevels)
{
    // The sink is a callable that takes a level and a text, and its lines get the same layout as
    // those of Write.
    const auto sink = log.sink();
    sink(0, "### Run");
    sink(100, "Pause step");
    const auto lines = linesOf(kdtest::readFile(file()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(afterDateTime(lines[0]), "[  0]\t### Run");
    EXPECT_EQ(afterDateTime(lines[1]), "[100]\t\t\tPause step");
}

TEST_F(DebugLogTest, LinesOfFourThreadsStayWholeAndInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    const std::string padding(200, '.');
    {
        // The threads join when this vector is destroyed at the end of the inner block, so the
        // file is read only after the last write. Each lambda copies t, which the loop goes on
        // changing, and shares the log and the padding by reference.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i)
                    log.Write(100 * (t % 4), "thread %d line %d %s", t, i, padding.c_str());
            });
    }
    const auto lines = linesOf(kdtest::readFile(file()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // Holds the line number expected next from each thread. Threads may interleave in any way, but
    // each must count from 0 to 249 without a gap or a repeat.
    std::vector<int> next(kThreads, 0);
    // Matches a whole line only, so two lines run together fail. The thread is a single digit,
    // which limits kThreads to ten.
    const std::regex whole(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[ *(\d+)\]\t+thread (\d) line (\d+) (\.+)$)");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        const int thread = std::stoi(m[2].str());
        EXPECT_EQ(std::stoi(m[1].str()), 100 * (thread % 4));
        EXPECT_EQ(std::stoi(m[3].str()), next[thread]++) << "lines of one thread keep their order";
        // The 200 dots make each line long enough for a torn write to show, as a missing or
        // surplus part.
        EXPECT_EQ(m[4].length(), static_cast<long>(padding.size()));
    }
}

}  // namespace

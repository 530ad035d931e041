/*
 * Checks how one script line is split into tokens. Blanks separate words, quotes keep text
 * together and resolve escapes, and a # opens a comment unless it begins a member number or stands
 * inside a word or string. A malformed line gives false and a message instead.
 */
#include "script_lexer.h"

#include <gtest/gtest.h>

namespace axhost {
namespace {

// Drops the quoted flag, so the table compares text alone; the flag has its own check after the
// loop.
std::vector<std::string> texts(const std::vector<Token>& tokens)
{
    std::vector<std::string> out;
    for (const Token& t : tokens)
        out.push_back(t.text);
    return out;
}

TEST(ScriptLexer, SplitsWordsStringsDispidsAndComments)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // A digit or minus sign after # makes a DISPID, any other text a comment. The carriage return
    // at the end of a line counts as a blank.
    const Case cases[] = {
        {"set Timeout 500", {"set", "Timeout", "500"}},
        {"  set\tTimeout   500  # put by name", {"set", "Timeout", "500"}},
        {"# only a comment", {}},
        {"#", {}},
        {"", {}},
        {"set #3 500", {"set", "#3", "500"}},
        {"call #-552", {"call", "#-552"}},
        {"call Foo \"text with spaces\" x", {"call", "Foo", "text with spaces", "x"}},
        {"call Foo \"a \\\"q\\\" \\\\ b\"", {"call", "Foo", "a \"q\" \\ b"}},
        {"call Foo \"# not a comment\" #still a comment", {"call", "Foo", "# not a comment"}},
        {"call Foo \"\"", {"call", "Foo", ""}},
        {"call Foo a#b", {"call", "Foo", "a#b"}},
        {"set Name \"tab\\there\"\r", {"set", "Name", "tab\there"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<Token> tokens;
        std::string error;
        ASSERT_TRUE(splitScriptLine(c.line, tokens, error)) << error;
        EXPECT_EQ(texts(tokens), c.words);
    }

    // Both tokens read 500; only the flag tells the string from the number.
    std::vector<Token> tokens;
    std::string error;
    ASSERT_TRUE(splitScriptLine("call \"500\" 500", tokens, error));
    EXPECT_TRUE(tokens[1].quoted);
    EXPECT_FALSE(tokens[2].quoted);
}

// A string must be a word of its own, so text glued to either side is refused, as are an unknown
// escape and a missing closing quote.
TEST(ScriptLexer, RejectsMalformedStrings)
{
    for (const char* line : {"call Foo \"open", "call Foo \"bad \\q escape\"", "call Foo \"glued\"x",
                             "call Foo x\"y\"", "call Foo \"ends in backslash\\"}) {
        SCOPED_TRACE(line);
        std::vector<Token> tokens;
        std::string error;
        EXPECT_FALSE(splitScriptLine(line, tokens, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace axhost

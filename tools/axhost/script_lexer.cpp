/*
 * Cuts a script line into tokens in one left-to-right pass, with a single index that the quoted
 * and the bare branch both move forward. A comment is looked for only where a word could start or
 * right after a closing quote, so a '#' inside a bare word stays in it. On failure the tokens hold
 * the words completed before the bad one.
 */
#include "script_lexer.h"

namespace axhost {

namespace {

// Counting '\r' as blank keeps the line end of a CRLF script out of the last word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// '#' opens a comment unless it starts a DISPID word ("#3", "#-552").
bool isCommentStart(std::string_view line, std::size_t i)
{
    if (line[i] != '#')
        return false;
    const char next = i + 1 < line.size() ? line[i + 1] : ' ';
    return !((next >= '0' && next <= '9') || next == '-');
}

}  // namespace

bool splitScriptLine(std::string_view line, std::vector<Token>& tokens, std::string& error)
{
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size() || isCommentStart(line, i))
            break;

        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.text += c;
                    continue;
                }
                // A backslash as the last character leaves closed false, so the line fails as
                // unterminated.
                if (i >= line.size())
                    break;
                const char e = line[i++];
                switch (e) {
                case '"':
                case '\\':
                    token.text += e;
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                default:
                    error = std::string("unknown escape \\") + e;
                    return false;
                }
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            // For example, "a"#3 fails here, while "a"# note passes and the comment ends the line.
            if (i < line.size() && !isBlank(line[i]) && !isCommentStart(line, i)) {
                error = "text right after a closing quote";
                return false;
            }
        } else {
            while (i < line.size() && !isBlank(line[i])) {
                if (line[i] == '"') {
                    error = "quote inside a word";
                    return false;
                }
                token.text += line[i++];
            }
        }
        // An empty pair of quotes still yields a token, with empty text and quoted set.
        tokens.push_back(std::move(token));
    }
    return true;
}

}  // namespace axhost

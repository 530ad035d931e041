#pragma once

// Splits one line of an automation-host script into words. Words are
// separated by blanks; a word in double quotes may hold blanks and the escapes
// \" and \\ (and \n, \t). Outside quotes, a word that starts with '#'
// followed by a digit or '-' is a DISPID ("#3", "#-552"); any other '#' at the
// start of a word begins a comment that runs to the end of the line.

#include <string>
#include <string_view>
#include <vector>

namespace axhost {

struct Token {
    std::string text;
    bool quoted = false;
};

// False with a reason in `error` for an unterminated quote, an unknown
// escape, or a quote glued to other characters.
bool splitScriptLine(std::string_view line, std::vector<Token>& tokens, std::string& error);

}  // namespace axhost

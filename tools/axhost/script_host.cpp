/*
 * Runs a line-based script against one automation control and prints what happens through a single
 * output callback. Each line is split into words and handed to a command handler; get, set and
 * call turn their words into typed arguments and go through one shared invoke step. The control's
 * events and prompts come in from the side, while a command runs or a wait pumps the event loop,
 * and are printed at once. Both sides share the queued answers, the event counts, the current line
 * number and the pointer to the running loop. A failing line sets a lasting flag and the run goes
 * on.
 */
#include "script_host.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <optional>

namespace axhost {

using platform::automation::AutomationObject;
using platform::automation::DispatchTable;
using platform::automation::EventInfo;
using platform::automation::InvokeError;
using platform::automation::Member;
using platform::automation::MemberKind;
using platform::automation::Param;
using platform::automation::Variant;
using platform::automation::VarType;

// Serves both the help command, which prints it line by line, and the program's --help text. It
// describes the handlers below, so a change to a command or a message belongs here too. The raw
// literal ends at the first closing parenthesis followed by a double quote, so the text must not
// contain that pair.
const char* const kScriptHelp = R"(Script language (one command a line):
  # comment                     '#' starts a comment unless it starts a DISPID (#3, #-552)
  set <member> <value>          property put by name or by DISPID (set #3 500)
  get <member>                  property get; prints: CameraPort = 4000 (I4)
  call <member> [args...]       method call; prints: Name -> result (Type) [out=value (Type), ...]
  wait <ms>                     pumps the event loop for <ms> milliseconds; events print as they fire
  waitevent <event> <ms>        pumps until <event> fires or <ms> pass (timeout is an error); an
                                occurrence since the previous waitevent for it counts at once
  list                          prints the dispatch and event tables
  properties                    the properties verb: opens the control's property pages (a dialog
                                prompt, answered like any other); prints: properties -> OK
  answer <reply>...             queues one reply per word for the control's next prompts (message
                                boxes, questions, dialogs, file/folder/font/colour choosers): a button
                                (OK Cancel Abort Retry Ignore Yes No) or, for a chooser, the value
                                chosen with OK (a path, a font as Qt writes it, a colour #rrggbb)
  window                        prints where the shown control is: window at <x> <y> (its top-left
                                corner in screen pixels, once the window is on the screen)
  screenshot <file>             saves the shown window as a PNG; prints: screenshot -> "<file>"
  help                          prints this text
  quit                          ends the script

Arguments convert to the member's declared parameter types:
  500  -3  0.25  true           plain words (strict: "12x" is no number)
  "text with spaces"            a string; escapes \" \\ \n \t
  out:<TYPE>                    a by-reference output of TYPE (Bool I2 I4 R4 R8 String Bytes),
                                or out: for the declared type; printed after the call
  bytes:<N>                     a zeroed buffer of N bytes passed in place; printed as hex after the call
  hex:<digits>                  a buffer holding these bytes

Events print as: event Name(Param=value (Type), ...), while a command runs or a wait pumps
the event loop.

Prompts never wait for a user: each takes the next queued reply, or its default button when none
is queued (a chooser: OK with its starting value, Cancel when it has none), and prints as:
  prompt: <kind> "<caption>" "<text>" -> <answer>
kinds: message, question, dialog (text: the dialog's name), open-file, save-file, folder, font,
colour (text: the starting value). A reply that does not fit its prompt is an error of the line
that raised the prompt, and the prompt takes its default button.

A failed line prints "error: line N: <what>" and the run goes on; the host then exits with
status 1 (status 2: the host could not start).)";

namespace {

// Folds only the ASCII letters A to Z, whatever the locale; other bytes, such as those of UTF-8
// text, must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// Accepts a word only when the number uses all of it: "12x" stops at the x and fails, as do a
// leading plus sign, a blank or a value too large for Int. An unsigned Int also refuses "-3".
// After a failure the value may already be overwritten ("12x" leaves 12), so callers must not use
// it.
template <typename Int>
bool parseInt(std::string_view text, Int& value)
{
    if (text.empty())
        return false;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(text.data(), last, value);
    return r.ec == std::errc() && r.ptr == last;
}

// Escapes quotes, backslashes and control characters so that a string stays on one output line; a
// carriage return, for example, becomes \x0d.
std::string quoted(const std::string& s)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would pass the test for
        // control characters below; the unsigned copy prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 0x0f];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// "4000 (I4)", "\"text\" (String)", "00ff (Bytes)".
std::string formatValue(const Variant& v)
{
    // Only strings get quotes, so the text "12" and the number 12 look different even before the
    // type name.
    const std::string text = v.type() == VarType::String ? quoted(v.asString()) : v.toString();
    return text + " (" + v.typeName() + ")";
}

// Gives "Name Type" pairs joined by commas, with "out " in front of by-reference outputs, as in
// "Index I4, out Value R8".
std::string paramList(const std::vector<Param>& params)
{
    std::string s;
    for (const Param& p : params) {
        if (!s.empty())
            s += ", ";
        s += (p.out ? "out " : "") + p.name + " " + platform::automation::varTypeName(p.type);
    }
    return s;
}

// 16u << 20 is 16,777,216 bytes; a mistyped bytes:<N> then fails as a script error rather than
// asking for a huge allocation.
constexpr std::size_t kMaxBuffer = 16u << 20;
// One day, 86,400,000 ms, which fits well within an int.
constexpr int kMaxWaitMs = 24 * 3600 * 1000;

// One script word as an argument for `param` (null: type not known).
bool makeArgument(const Token& token, const Param* param, Variant& value, std::string& error)
{
    const std::string& t = token.text;
    // The prefixes count only in plain words, so a quoted "hex:00" can still be passed as ordinary
    // text.
    if (!token.quoted) {
        if (equalsNoCase(t, "out") || startsWithNoCase(t, "out:")) {
            // Both "out" and "out:" leave the type name empty. The argument then stays of type
            // Empty, which stands for the declared type.
            const std::string_view typeName = t.size() > 4 ? std::string_view(t).substr(4) : std::string_view();
            VarType type = VarType::Empty;
            if (!typeName.empty() && !platform::automation::parseVarType(typeName, type)) {
                error = "unknown type '" + std::string(typeName) + "'";
                return false;
            }
            value = Variant::zero(type);
            return true;
        }
        if (startsWithNoCase(t, "bytes:")) {
            std::size_t size = 0;
            // The size is parsed as unsigned, so "bytes:-1" and "bytes:10k" are refused along with
            // sizes over the limit; bytes:0 is accepted.
            if (!parseInt(std::string_view(t).substr(6), size) || size > kMaxBuffer) {
                error = "bad buffer size '" + t.substr(6) + "'";
                return false;
            }
            value = Variant::buffer(size);
            return true;
        }
        if (startsWithNoCase(t, "hex:")) {
            Variant::Bytes bytes;
            if (!platform::automation::fromHex(std::string_view(t).substr(4), bytes)) {
                error = "bad hex bytes '" + t.substr(4) + "'";
                return false;
            }
            value = Variant(std::move(bytes));
            return true;
        }
    }
    if (token.quoted || (param && param->type != VarType::Empty)) {
        // Text; the call converts it to the declared type (strictly).
        value = Variant(t);
        return true;
    }
    // No declared type: take the most natural reading of the word.
    if (equalsNoCase(t, "true") || equalsNoCase(t, "false")) {
        // From here on the word is unquoted and has no declared type, so its spelling decides:
        // "true" and "false" become a Bool.
        value = Variant(equalsNoCase(t, "true"));
        return true;
    }
    Variant text(t);
    // A word with a point or an exponent is left to R8 even if it would convert to a whole number:
    // "4000" becomes an I4, but "2.0" and "1e3" become an R8.
    if (text.convertTo(VarType::I4, value) == platform::automation::ConvertError::None
        && t.find_first_of(".eE") == std::string::npos)
        return true;
    if (text.convertTo(VarType::R8, value) == platform::automation::ConvertError::None)
        return true;
    // Neither a truth value nor a number, so the word is passed on as text. The text is moved last
    // because both conversions above read it.
    value = std::move(text);
    return true;
}

}  // namespace

// Hooks the host into the control's events and into the process's prompts for as long as it lives.
// Both callbacks capture this, so the destructor has to undo both.
ScriptHost::ScriptHost(AutomationObject& control, Output output) : control_(control), output_(std::move(output))
{
    connection_ = QObject::connect(&control_, &AutomationObject::eventFired,
                                   [this](std::int32_t dispid, const QString& name, const std::vector<Variant>& args) {
                                       onEvent(dispid, name, args);
                                   });
    // The former prompt handler is kept so that the destructor can put it back. Hosts that overlap
    // must therefore be destroyed in the reverse order of their creation.
    previousScript_ = platform::presenter::setScript(
        [this](const platform::presenter::Prompt& prompt) { return onPrompt(prompt); });
}

ScriptHost::~ScriptHost()
{
    platform::presenter::setScript(std::move(previousScript_));
    // Works on the stored connection and does not touch control_, which may be gone by now: main
    // deletes the control before the host goes out of scope.
    QObject::disconnect(connection_);
}

// Returns false every time, so that a handler can report and leave in one statement. Nothing in
// this file clears failed_, so one bad line decides the result of the whole run.
bool ScriptHost::fail(int lineNumber, const std::string& what)
{
    failed_ = true;
    output_("error: line " + std::to_string(lineNumber) + ": " + what);
    return false;
}

// Ends the script from outside, as the quit timer in main does. The flag keeps run() from taking
// another line, and quitting the loop cuts short a wait that is under way.
void ScriptHost::stop()
{
    stopped_ = true;
    if (loop_)
        loop_->quit();
}

bool ScriptHost::run(std::istream& in)
{
    std::string line;
    int number = 0;
    // The flags are tested before getline, so after quit or stop() no further line is taken from
    // the input, which could otherwise block. Blank and comment lines count too, which keeps the
    // numbers in messages equal to those of an editor.
    while (!quit_ && !stopped_ && std::getline(in, line)) {
        ++number;
        runLine(line, number);
    }
    return !failed_;
}

bool ScriptHost::runLine(std::string_view line, int lineNumber)
{
    // onPrompt() is called by the control in the middle of a command and gets no line number, so
    // it takes it from here.
    currentLine_ = lineNumber;
    std::vector<Token> words;
    std::string error;
    if (!splitScriptLine(line, words, error))
        return fail(lineNumber, error);
    // A blank line or one with only a comment gives no words and counts as a success.
    if (words.empty())
        return true;
    const std::string& command = words[0].text;
    if (words[0].quoted)
        return fail(lineNumber, "a command is not a string");
    if (equalsNoCase(command, "set"))
        return doSet(words, lineNumber);
    if (equalsNoCase(command, "get"))
        return doGet(words, lineNumber);
    if (equalsNoCase(command, "call"))
        return doCall(words, lineNumber);
    if (equalsNoCase(command, "wait"))
        return doWait(words, lineNumber);
    if (equalsNoCase(command, "waitevent"))
        return doWaitEvent(words, lineNumber);
    if (equalsNoCase(command, "answer"))
        return doAnswer(words, lineNumber);
    // Commands without arguments match only when they stand alone; "list all" falls through to the
    // last error, which therefore mentions wrong arguments too.
    if (equalsNoCase(command, "list") && words.size() == 1) {
        doList();
        return true;
    }
    if (equalsNoCase(command, "properties") && words.size() == 1)
        return doProperties(lineNumber);
    if (equalsNoCase(command, "window") && words.size() == 1)
        return doWindow(lineNumber);
    if (equalsNoCase(command, "screenshot"))
        return doScreenshot(words, lineNumber);
    if (equalsNoCase(command, "help") && words.size() == 1) {
        std::string_view help = kScriptHelp;
        while (!help.empty()) {
            // The last line of the text has no newline: find() then gives npos, substr() takes the
            // rest, and the loop ends on an empty view.
            const auto nl = help.find('\n');
            output_(std::string(help.substr(0, nl)));
            help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
        }
        return true;
    }
    if (equalsNoCase(command, "quit") && words.size() == 1) {
        quit_ = true;
        return true;
    }
    return fail(lineNumber, "unknown command '" + command + "' (or wrong arguments)");
}

namespace {

// Finds the DISPID named by a script word: "#<dispid>" or a member name.
std::optional<std::int32_t> resolveDispid(const DispatchTable& table, const Token& word, std::string& error)
{
    const std::string& t = word.text;
    // Only a plain word can be a DISPID: #-552 gives -552, while a quoted "#3" is looked up as a
    // name.
    if (!word.quoted && !t.empty() && t[0] == '#') {
        std::int32_t dispid = 0;
        if (!parseInt(std::string_view(t).substr(1), dispid)) {
            error = "bad DISPID '" + t + "'";
            return std::nullopt;
        }
        // Checks only that the number exists in some form. Whether it can be read, written or
        // called is settled later, by kind, in invokeWords().
        if (!table.hasDispid(dispid)) {
            error = "unknown member " + t;
            return std::nullopt;
        }
        return dispid;
    }
    const std::optional<std::int32_t> dispid = table.dispidOf(t);
    if (!dispid)
        error = "unknown member '" + t + "'";
    return dispid;
}

// The display name of a DISPID: the table's spelling.
std::string memberName(const DispatchTable& table, std::int32_t dispid)
{
    // The getter and the setter of a property can share a DISPID; the first entry found supplies
    // the name. Messages thus show the table's spelling, however the script wrote it.
    for (const Member& m : table.members()) {
        if (m.dispid == dispid)
            return m.name;
    }
    return "#" + std::to_string(dispid);
}

// Puts a failed invoke into words. The index bad counts from zero and is negative when the result,
// not an argument, failed to convert: -1 gives "result:", while 1 gives "argument 2" with the
// parameter's name if it has one.
std::string invokeFailure(const std::string& name, InvokeError e, const Member* member, std::size_t given, int bad)
{
    using platform::automation::invokeErrorText;
    if (e == InvokeError::UnknownMember)
        return name + ": no such method or property of that kind";
    if (e == InvokeError::WrongArgumentCount)
        return name + ": " + invokeErrorText(e) + " (" + std::to_string(given) + " given, "
               + std::to_string(member ? member->params.size() : 0) + " expected)";
    if ((e == InvokeError::TypeMismatch || e == InvokeError::Overflow) && member) {
        if (bad < 0)
            return name + ": result: " + invokeErrorText(e);
        const auto i = static_cast<std::size_t>(bad);
        const std::string param = i < member->params.size() ? " (" + member->params[i].name + ")" : "";
        return name + ": argument " + std::to_string(bad + 1) + param + ": " + invokeErrorText(e);
    }
    return name + ": " + invokeErrorText(e);
}

}  // namespace

// The common path of get, set and call: resolve the member, convert the words, invoke. The caller
// must have checked that there are at least two words, because words[1] is read and words.size() -
// 2 would wrap around below that.
bool ScriptHost::invokeWords(const std::vector<Token>& words, MemberKind kind, int line, Invocation& call)
{
    const DispatchTable& table = control_.dispatchTable();
    std::string error;
    const std::optional<std::int32_t> dispid = resolveDispid(table, words[1], error);
    if (!dispid)
        return fail(line, error);
    call.name = memberName(table, *dispid);
    // Null when the DISPID exists but not in this kind, for example get on a method. The arguments
    // are then built without declared types, and the invoke reports the error.
    call.member = table.find(*dispid, kind);
    call.args.resize(words.size() - 2);
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const Param* param = call.member && i < call.member->params.size() ? &call.member->params[i] : nullptr;
        if (!makeArgument(words[i + 2], param, call.args[i], error)) {
            // A property put takes a single value, so the message leaves out the argument number.
            if (kind == MemberKind::PropertyPut)
                return fail(line, call.name + ": " + error);
            return fail(line, call.name + ": argument " + std::to_string(i + 1) + ": " + error);
        }
    }
    // Starts at -1, which invokeFailure() reads as a fault of the result; an argument at fault is
    // given by its index.
    int bad = -1;
    const InvokeError e = platform::automation::invoke(control_, *dispid, kind, call.args, call.result, &bad);
    if (e != InvokeError::None)
        return fail(line, invokeFailure(call.name, e, call.member, call.args.size(), bad));
    return true;
}

bool ScriptHost::doSet(const std::vector<Token>& words, int line)
{
    // Exactly one value word is allowed, so text with spaces has to be quoted.
    if (words.size() != 3)
        return fail(line, "usage: set <member> <value>");
    Invocation call;
    return invokeWords(words, MemberKind::PropertyPut, line, call);
}

bool ScriptHost::doGet(const std::vector<Token>& words, int line)
{
    if (words.size() != 2)
        return fail(line, "usage: get <member>");
    Invocation call;
    if (!invokeWords(words, MemberKind::PropertyGet, line, call))
        return false;
    output_(call.name + " = " + formatValue(call.result));
    return true;
}

bool ScriptHost::doCall(const std::vector<Token>& words, int line)
{
    if (words.size() < 2)
        return fail(line, "usage: call <member> [arguments...]");
    Invocation call;
    if (!invokeWords(words, MemberKind::Method, line, call))
        return false;
    const std::string& name = call.name;
    // Used without a null check below: after a successful invoke the method is taken to be in the
    // table, with one argument for each parameter.
    const Member* member = call.member;
    const Variant& result = call.result;
    const std::vector<Variant>& args = call.args;

    std::string text = name + " -> " + (result.isEmpty() ? std::string("(nothing)") : formatValue(result));
    std::string outs;
    for (std::size_t i = 0; i < member->params.size(); ++i) {
        const Param& p = member->params[i];
        // Buffers are passed in place, so the method may have filled one even if it is not
        // declared as an output; they are printed along with the real outputs.
        if (!p.out && p.type != VarType::Bytes)
            continue;
        if (!outs.empty())
            outs += ", ";
        outs += p.name + "=" + formatValue(args[i]);
    }
    if (!outs.empty())
        text += " [" + outs + "]";
    output_(text);
    return true;
}

bool ScriptHost::doWait(const std::vector<Token>& words, int line)
{
    int ms = 0;
    // The word count is tested first because words[1] must exist before it is parsed. Zero is a
    // valid wait.
    if (words.size() != 2 || !parseInt(words[1].text, ms) || ms < 0 || ms > kMaxWaitMs)
        return fail(line, "usage: wait <milliseconds>");
    pump(ms, nullptr);
    return true;
}

// Waits for an event that is counted rather than caught: onEvent() counts occurrences at any time,
// so one that fired during an earlier command still satisfies this line.
bool ScriptHost::doWaitEvent(const std::vector<Token>& words, int line)
{
    int ms = 0;
    if (words.size() != 3 || !parseInt(words[2].text, ms) || ms < 0 || ms > kMaxWaitMs)
        return fail(line, "usage: waitevent <event> <milliseconds>");
    const platform::automation::EventTable& events = control_.eventTable();
    const EventInfo* event = nullptr;
    const std::string& word = words[1].text;
    std::int32_t dispid = 0;
    // A plain word that looks like #<number> is looked up by DISPID; anything else, a malformed
    // number included, is taken as a name.
    if (!words[1].quoted && word.size() > 1 && word[0] == '#' && parseInt(std::string_view(word).substr(1), dispid))
        event = events.find(dispid);
    else
        event = events.find(word);
    if (!event)
        return fail(line, "unknown event '" + word + "'");

    const std::int32_t id = event->dispid;
    pump(ms, [this, id] { return pendingEvents_[id] > 0; });
    // The count decides, not the way the wait ended, so an event that arrives just as the time
    // runs out still counts.
    if (pendingEvents_[id] == 0)
        return fail(line, "timeout waiting for " + event->name);
    // Clears the count instead of lowering it by one: after three occurrences a single waitevent
    // uses up all three, and the next one waits for a new event.
    pendingEvents_[id] = 0;
    return true;
}

bool ScriptHost::doAnswer(const std::vector<Token>& words, int line)
{
    if (words.size() < 2)
        return fail(line, "usage: answer <reply>...");
    // The replies are not checked here, since the kind of prompt they will meet is not known yet.
    // Unused ones stay queued for later lines.
    for (std::size_t i = 1; i < words.size(); ++i)
        answers_.push_back(words[i].text);
    return true;
}

// Answers a prompt while the command that raised it is still running, so it must return without
// waiting for anyone. It starts from the default answer, which stays in force when the queue is
// empty or the reply does not fit.
platform::presenter::Answer ScriptHost::onPrompt(const platform::presenter::Prompt& prompt)
{
    namespace presenter = platform::presenter;
    presenter::Answer answer = presenter::defaultAnswer(prompt);
    std::string error;
    if (!answers_.empty()) {
        const std::string reply = answers_.front();
        // The reply is used up even if it turns out not to fit; otherwise it would be tried again
        // on the next prompt and shift all later answers.
        answers_.pop_front();
        QString why;
        if (const std::optional<presenter::Answer> given =
                presenter::answerFromText(prompt, QString::fromStdString(reply), &why))
            answer = *given;
        else
            error = "answer " + quoted(reply) + " does not fit the " + presenter::kindName(prompt.kind) + " "
                    + quoted(prompt.caption.toStdString()) + ": " + why.toStdString();
    }
    const std::string given = presenter::answerText(prompt, answer).toStdString();
    // Only a chooser closed with OK yields a value, such as a path, and that is quoted; a button
    // name like Cancel is printed bare.
    const bool isValue = presenter::isChooser(prompt.kind) && answer.button == presenter::Button::Ok;
    output_(std::string("prompt: ") + presenter::kindName(prompt.kind) + " " + quoted(prompt.caption.toStdString())
            + " " + quoted(prompt.text.toStdString()) + " -> " + (isValue ? quoted(given) : given));
    // Reported after the prompt line, so the output shows the prompt before the complaint. The
    // command itself goes on with the default answer and can still succeed.
    if (!error.empty())
        fail(currentLine_, error);
    return answer;
}

bool ScriptHost::doWindow(int line)
{
    // The callback is empty unless the host called setWindow(), which main does only when it shows
    // a window.
    if (!window_.position)
        return fail(line, "no window (the host shows the control only with --show)");
    // Can take a while: main's callback pumps events for up to about five seconds until the window
    // is exposed, and events may print in the meantime.
    const std::optional<QPoint> at = window_.position();
    if (!at)
        return fail(line, "the window did not come on the screen");
    output_("window at " + std::to_string(at->x()) + " " + std::to_string(at->y()));
    return true;
}

bool ScriptHost::doScreenshot(const std::vector<Token>& words, int line)
{
    if (words.size() != 2 || words[1].text.empty())
        return fail(line, "usage: screenshot <file>");
    if (!window_.screenshot)
        return fail(line, "no window (the host shows the control only with --show)");
    const std::string& file = words[1].text;
    if (!window_.screenshot(file))
        return fail(line, "cannot write screenshot " + quoted(file));
    output_("screenshot -> " + quoted(file));
    return true;
}

bool ScriptHost::doProperties(int line)
{
    // A control offers its pages through an invokable OnProperties() that
    // shows them and tells whether they closed with OK.
    const QMetaObject* meta = control_.metaObject();
    // Qt looks the method up by its exact signature, and finds it only if it is a signal, a slot
    // or marked invokable.
    if (meta->indexOfMethod("OnProperties()") < 0)
        return fail(line, "the control has no property pages");
    bool accepted = false;
    // The direct connection runs the method on this thread and returns when it is done, so
    // accepted is set by then and prompts raised on the way have been answered. A return type
    // other than bool makes the call fail.
    if (!QMetaObject::invokeMethod(&control_, "OnProperties", Qt::DirectConnection, Q_RETURN_ARG(bool, accepted)))
        return fail(line, "the property pages did not open");
    output_(std::string("properties -> ") + (accepted ? "OK" : "Cancel"));
    return true;
}

void ScriptHost::doList()
{
    const DispatchTable& table = control_.dispatchTable();
    // A property that can be read and written may have two entries under one DISPID; remembering
    // the ids prints it once, at the place of its first entry.
    std::vector<std::int32_t> shownProperties;
    for (const Member& m : table.members()) {
        std::string id = "#";
        id += std::to_string(m.dispid);
        id += ' ';
        id += m.name;
        if (m.kind == MemberKind::Method) {
            std::string text = "method " + id + "(" + paramList(m.params) + ")";
            if (m.result != VarType::Empty)
                text += std::string(" -> ") + platform::automation::varTypeName(m.result);
            output_(text);
            continue;
        }
        if (std::find(shownProperties.begin(), shownProperties.end(), m.dispid) != shownProperties.end())
            continue;
        shownProperties.push_back(m.dispid);
        const Member* get = table.find(m.dispid, MemberKind::PropertyGet);
        const Member* put = table.find(m.dispid, MemberKind::PropertyPut);
        // The getter's type wins. Without a getter the entry must be a put, whose first parameter
        // is the value, so a put entry has to declare at least one parameter.
        const VarType type = get ? get->result : put->params[0].type;
        std::string access = get && put ? "get, put" : get ? "get" : "put";
        output_("property " + id + " " + platform::automation::varTypeName(type) + " (" + access + ")");
    }
    for (const EventInfo& e : control_.eventTable().events())
        output_("event #" + std::to_string(e.dispid) + " " + e.name + "(" + paramList(e.params) + ")");
}

void ScriptHost::onEvent(std::int32_t dispid, const QString& name, const std::vector<Variant>& args)
{
    const EventInfo* info = control_.eventTable().find(dispid);
    std::string text = "event " + name.toStdString() + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ", ";
        // An event missing from the table, or one with more arguments than declared, still prints:
        // the extra values are named by position, such as arg1.
        const std::string param =
            info && i < info->params.size() ? info->params[i].name : "arg" + std::to_string(i + 1);
        text += param + "=" + formatValue(args[i]);
    }
    output_(text + ")");
    // Counted before the loop's condition is tested, because the condition of waitevent reads this
    // very count; the other way round the event would not end its own wait.
    ++pendingEvents_[dispid];
    // A plain wait has no condition, so events print without ending it.
    if (loop_ && loopDone_ && loopDone_())
        loop_->quit();
}

// Runs a local event loop until the time is up, the condition holds after an event, or stop()
// quits it. The condition is tested only at the start and in onEvent(), so it must depend on
// events alone.
void ScriptHost::pump(int ms, const std::function<bool()>& done)
{
    // An event counted before this call ends the wait without entering the loop, and after stop()
    // no new wait begins.
    if (stopped_ || (done && done()))
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    // A wait can begin while another is pumping. The outer loop and its condition are saved here
    // and put back afterwards, so that loop_ does not keep pointing at a local loop that is gone.
    QEventLoop* outer = loop_;
    std::function<bool()> outerDone = loopDone_;
    loop_ = &loop;
    loopDone_ = done;
    loop.exec();
    loop_ = outer;
    loopDone_ = outerDone;
}

}  // namespace axhost

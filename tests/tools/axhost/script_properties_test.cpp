// The "properties" command: the properties verb of a control that offers
// property pages (an invokable OnProperties()), answered like any dialog.

#include "platform/automation/dispatch.h"
#include "platform/presenter/presenter.h"
#include "script_host.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace axhost {
namespace {

// A control whose pages are one dialog shown through the presenter; it
// counts the pages that closed with OK.
class PagedControl : public platform::automation::AutomationObject {
    Q_OBJECT

public:
    const platform::automation::DispatchTable& dispatchTable() const override
    {
        // The function hands out a reference, so the table has to outlive the call. It stays
        // empty: the pages are offered by the invokable OnProperties(), not by an entry here.
        static const platform::automation::DispatchTable none;
        return none;
    }

    Q_INVOKABLE bool OnProperties()
    {
        // The window title and object name set here are the two quoted texts in the expected
        // prompt line, in that order.
        QDialog pages;
        pages.setObjectName("Pages");
        pages.setWindowTitle("Paged Properties");
        const bool ok = platform::presenter::showDialog(pages);
        applied += ok ? 1 : 0;
        return ok;
    }

    int applied = 0;
};

// A control without pages.
class PlainControl : public platform::automation::AutomationObject {
public:
    const platform::automation::DispatchTable& dispatchTable() const override
    {
        static const platform::automation::DispatchTable none;
        return none;
    }
};

// Runs the whole script against the control and returns the printed lines in order. The result of
// run() goes to ok, which must not be null. The callback writes into out by reference, so out is
// declared before the host and outlives it.
std::vector<std::string> runScript(platform::automation::AutomationObject& control, const std::string& script,
                                   bool* ok)
{
    std::vector<std::string> out;
    ScriptHost host(control, [&](const std::string& line) { out.push_back(line); });
    std::istringstream in(script);
    *ok = host.run(in);
    return out;
}

TEST(ScriptProperties, OpensThePagesAndPrintsHowTheyClosed)
{
    PagedControl control;
    bool ok = false;
    // The single prepared answer is used up by the first dialog, so the second one closes with
    // Cancel and applied ends at 1. The capitals in the third line show that the case of the verb
    // does not matter.
    const auto out = runScript(control, "answer OK\nproperties\nPROPERTIES\n", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, (std::vector<std::string>{
                       "prompt: dialog \"Paged Properties\" \"Pages\" -> OK",
                       "properties -> OK",
                       "prompt: dialog \"Paged Properties\" \"Pages\" -> Cancel",
                       "properties -> Cancel",
                   }));
    EXPECT_EQ(control.applied, 1);
}

TEST(ScriptProperties, AControlWithoutPagesIsAnErrorOfTheLine)
{
    struct Case {
        const char* script;
        const char* error;
    };
    // An extra argument is reported as an unknown command, even though this control has no pages
    // either.
    const Case cases[] = {
        {"properties\n", "error: line 1: the control has no property pages"},
        {"properties now\n", "error: line 1: unknown command 'properties' (or wrong arguments)"},
    };
    for (const Case& c : cases) {
        PlainControl control;
        // Starts as true so that the check below proves run() reported the failure.
        bool ok = true;
        const auto out = runScript(control, c.script, &ok);
        EXPECT_FALSE(ok) << c.script;
        EXPECT_EQ(out, std::vector<std::string>{c.error}) << c.script;
    }
}

}  // namespace
}  // namespace axhost

#include "script_properties_test.moc"

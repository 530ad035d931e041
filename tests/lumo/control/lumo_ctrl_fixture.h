#pragma once
// Shared set-up for the camera control tests: a private program folder and
// registry store, controls made through the class-factory table by ProgID,
// property access by DISPID, and a presenter script so that no prompt ever
// waits: each one is kept in `prompts` and answered from `answers`, else
// with its default answer.

#include "lumo/control/lumo_ctrl.h"
#include "lumo/control/lumo_module.h"
#include "platform/automation/class_factory.h"
#include "platform/automation/dispatch.h"
#include "platform/paths/paths.h"
#include "platform/presenter/presenter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace lumotest {

using platform::automation::InvokeError;
using platform::automation::MemberKind;
using platform::automation::Variant;

class LumoCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home_.path().c_str(), 1);
        ::setenv("KDM5U_REGISTRY_USER", (home_.path() / "registry.ini").c_str(), 1);
        platform::paths::resetForTests();
        script_.emplace([this](const platform::presenter::Prompt& prompt) {
            prompts.push_back(prompt);
            if (prompt.kind == platform::presenter::PromptKind::Dialog && prompt.text == "AboutBox")
                ++aboutBoxes;
            if (answers.empty())
                return platform::presenter::defaultAnswer(prompt);
            const platform::presenter::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        controls_.clear();
        script_.reset();
        ::unsetenv("KDM5U_REGISTRY_USER");
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    // A new control made by ProgID; it lives until the end of the test
    // unless the test destroys it with destroy().
    lumo::CLumoCtrl& makeControl()
    {
        auto object = platform::automation::ClassFactoryTable::instance().create(lumo::kLumoCtrlProgId);
        auto* control = dynamic_cast<lumo::CLumoCtrl*>(object.get());
        if (!control) {
            ADD_FAILURE() << "LUMO.LumoCtrl.1 did not make a CLumoCtrl";
            std::abort();
        }
        object.release();
        controls_.emplace_back(control);
        return *control;
    }

    void destroy(lumo::CLumoCtrl& control)
    {
        std::erase_if(controls_, [&](const auto& p) { return p.get() == &control; });
    }

    static Variant get(lumo::CLumoCtrl& control, std::int32_t dispid, InvokeError expected = InvokeError::None)
    {
        std::vector<Variant> args;
        Variant result;
        EXPECT_EQ(platform::automation::invoke(control, dispid, MemberKind::PropertyGet, args, result), expected)
            << "get DISPID " << dispid;
        return result;
    }

    static void put(lumo::CLumoCtrl& control, std::int32_t dispid, Variant value)
    {
        std::vector<Variant> args{std::move(value)};
        Variant result;
        EXPECT_EQ(platform::automation::invoke(control, dispid, MemberKind::PropertyPut, args, result),
                  InvokeError::None)
            << "put DISPID " << dispid;
    }

    const std::filesystem::path& home() const { return home_.path(); }

    int aboutBoxes = 0;
    std::vector<platform::presenter::Prompt> prompts;
    std::deque<platform::presenter::Answer> answers;

private:
    kdtest::TempDir home_;
    std::optional<platform::presenter::ScopedScript> script_;
    std::vector<std::unique_ptr<lumo::CLumoCtrl>> controls_;
};

}  // namespace lumotest

// The shared test support's own checks: a missing tool skips a test on a
// developer's machine and fails it under continuous integration.

#include "test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets CI for the life of the object (nothing: unset), then restores it.
class ScopedCi {
public:
    explicit ScopedCi(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("CI"))
            old_ = old;
        if (value)
            ::setenv("CI", value->c_str(), 1);
        else
            ::unsetenv("CI");
    }
    ~ScopedCi()
    {
        if (old_)
            ::setenv("CI", old_->c_str(), 1);
        else
            ::unsetenv("CI");
    }
    ScopedCi(const ScopedCi&) = delete;
    ScopedCi& operator=(const ScopedCi&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(MissingTool, SkipsLocallyAndFailsUnderContinuousIntegration)
{
    struct Case {
        std::optional<std::string> ci;
        testing::TestPartResult::Type expected;
    };
    const Case cases[] = {
        {std::nullopt, testing::TestPartResult::kSkip},
        {"", testing::TestPartResult::kSkip},
        {"0", testing::TestPartResult::kSkip},
        {"false", testing::TestPartResult::kSkip},
        {"true", testing::TestPartResult::kFatalFailure},
        {"1", testing::TestPartResult::kFatalFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ci.value_or("unset"));
        ScopedCi ci(c.ci);
        EXPECT_EQ(kdtest::underCi(), c.expected == testing::TestPartResult::kFatalFailure);
        EXPECT_EQ(kdtest::missingToolResult(), c.expected);
    }
}

void reportMissingTool()
{
    KD_MISSING_TOOL() << "frobnicate is not installed";
}

TEST(MissingTool, TheFailureUnderContinuousIntegrationNamesWhatIsMissing)
{
    ScopedCi ci(std::string("true"));
    EXPECT_FATAL_FAILURE(reportMissingTool(), "missing tool or package: frobnicate is not installed");
}

}  // namespace

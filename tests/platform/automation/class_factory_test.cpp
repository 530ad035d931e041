/*
 * Checks how automation classes are registered, looked up and created through the one
 * ClassFactoryTable that instance() hands out. The tests share that table and expect Test.Calc.1
 * to be in it already. They therefore have to leave it as they found it: the bad entries are
 * refused, and the scoped registration takes its class out again when it ends.
 */
#include "platform/automation/class_factory.h"
#include "test_calc.h"

#include <gtest/gtest.h>

namespace platform::automation {
namespace {

using testcontrol::TestCalc;

TEST(ClassFactory, CreatesByProgIdOrClsidInAnyCase)
{
    ClassFactoryTable& table = ClassFactoryTable::instance();
    const std::string lowerClsid = "{6c1d9a20-3f4b-4e8a-9b7c-2d5e8f1a0b3c}";
    for (const char* name : {"Test.Calc.1", "TEST.CALC.1", "test.calc.1", testcontrol::kCalcClsid, lowerClsid.c_str()}) {
        SCOPED_TRACE(name);
        std::unique_ptr<AutomationObject> object = table.create(name);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(dynamic_cast<TestCalc*>(object.get()), nullptr);
        const std::optional<ClassInfo> info = table.find(name);
        ASSERT_TRUE(info.has_value());
        // The entry gives back its CLSID and ProgID as registered, whatever case the lookup used.
        EXPECT_EQ(info->clsid, testcontrol::kCalcClsid);
        EXPECT_EQ(info->progId, "Test.Calc.1");
        EXPECT_EQ(info->miscStatus, testcontrol::kCalcMiscStatus);
    }
    // Near misses: another version, no version, an empty name, a CLSID differing in its last digit
    // and one without its closing brace. A ProgID is matched whole, so Test.Calc does not find
    // Test.Calc.1.
    for (const char* unknown : {"Test.Calc.2", "Test.Calc", "", "{6C1D9A20-3F4B-4E8A-9B7C-2D5E8F1A0B3D}",
                                "{6C1D9A20-3F4B-4E8A-9B7C-2D5E8F1A0B3C"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(table.create(unknown), nullptr);
        EXPECT_FALSE(table.find(unknown).has_value());
    }
}

TEST(ClassFactory, ClsidForm)
{
    EXPECT_TRUE(isClsid("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_TRUE(isClsid("{abcdefAB-CDEF-0123-4567-89abcdef0123}"));
    EXPECT_FALSE(isClsid("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(isClsid("{00000000-0000-0000-0000-00000000000G}"));
    // Right length and characters, but the last two groups are swapped; only the hyphen positions
    // give it away. The next line moves the first hyphen one place forward for the same reason.
    EXPECT_FALSE(isClsid("{00000000-0000-0000-000000000000-0000}"));
    EXPECT_FALSE(isClsid("{0000000-00000-0000-0000-000000000000}"));
    EXPECT_EQ(normalizeClsid("{abcdefab-cdef-0123-4567-89abcdef0123}"), "{ABCDEFAB-CDEF-0123-4567-89ABCDEF0123}");
    // An empty result means the text is no CLSID.
    EXPECT_EQ(normalizeClsid("Test.Calc.1"), "");
}

TEST(ClassFactory, AddRejectsBadAndDuplicateEntries)
{
    ClassFactoryTable& table = ClassFactoryTable::instance();
    auto make = [] { return std::make_unique<TestCalc>(); };
    const std::string fresh = "{11111111-2222-3333-4444-555555555555}";
    struct Case {
        const char* what;
        ClassInfo info;
    };
    // Each row breaks one rule and keeps the other fields acceptable, so a refusal can be traced
    // to that rule.
    const Case rejected[] = {
        {"malformed CLSID", {"{1234}", "Test.Other.1", "x", 0, make}},
        {"empty ProgID", {fresh, "", "x", 0, make}},
        {"no create function", {fresh, "Test.Other.1", "x", 0, nullptr}},
        {"CLSID taken (other case)", {"{6c1d9a20-3f4b-4e8a-9b7c-2d5e8f1a0b3c}", "Test.Other.1", "x", 0, make}},
        {"ProgID taken (other case)", {fresh, "TEST.calc.1", "x", 0, make}},
    };
    const std::size_t before = table.classes().size();
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(table.add(c.info));
    }
    EXPECT_EQ(table.classes().size(), before);
}

TEST(ClassFactory, StaticRegistrationLastsAsLongAsItsObject)
{
    ClassFactoryTable& table = ClassFactoryTable::instance();
    const std::string clsid = "{0F0E0D0C-0B0A-0908-0706-050403020100}";
    {
        ClassRegistration registration{
            {clsid, "Test.Scoped.1", "Scoped", 7, [] { return std::make_unique<TestCalc>(); }}};
        // added() lists only the classes this object entered itself, which are the ones its end
        // removes.
        EXPECT_EQ(registration.added(), std::vector<std::string>{clsid});
        EXPECT_NE(table.create("test.scoped.1"), nullptr);

        // A second registration of the same class adds nothing, and going
        // away it must not remove the first one's class.
        {
            ClassRegistration duplicate{
                {clsid, "Test.Scoped.1", "Scoped", 7, [] { return std::make_unique<TestCalc>(); }}};
            EXPECT_TRUE(duplicate.added().empty());
        }
        EXPECT_TRUE(table.find(clsid).has_value());
    }
    // Both keys must be gone, the CLSID and the ProgID.
    EXPECT_FALSE(table.find(clsid).has_value());
    EXPECT_FALSE(table.find("Test.Scoped.1").has_value());
    // The library's own static registration is untouched.
    EXPECT_TRUE(table.find("Test.Calc.1").has_value());
}

}  // namespace
}  // namespace platform::automation

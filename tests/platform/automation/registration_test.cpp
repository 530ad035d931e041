/*
 * Registers classes and a type library in the per-user registry, finds the module again by ProgID
 * or CLSID, and creates controls from the result. Each hive is a file named by an environment
 * variable, so a test works in its own temp folder and swaps stores by setting a variable again.
 * registerServer() and unregisterServer() are checked by reading the keys directly, lookupModule()
 * falls back from the user's store to the machine-wide one, and createControl() also accepts a
 * class from the table that has no registry entry.
 */
#include "platform/automation/class_loader.h"
#include "platform/automation/registration.h"
#include "platform/registry/registry.h"
#include "test_calc.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::automation {
namespace {

namespace reg = platform::registry;
constexpr RegistryHive kUser = RegistryHive::CurrentUser;

const std::string kClsidKey = "Software\\Classes\\CLSID\\{6C1D9A20-3F4B-4E8A-9B7C-2D5E8F1A0B3C}";
const std::string kProgIdKey = "Software\\Classes\\Test.Calc.1";
const std::string kLibId = "{6C1D9A21-3F4B-4E8A-9B7C-2D5E8F1A0B3C}";
// Built from kLibId, which must stay above it, since these objects are initialised in the order
// they are written.
const std::string kTypeLibKey = "Software\\Classes\\TypeLib\\" + kLibId;
// The numbers 1 and 0 become the version subkey "1.0" under the library's key.
const TypeLibInfo kTypeLib{kLibId, "CalcLib", 1, 0};
// Stored as text; registration does not need the file to exist.
const std::string kModule = "/opt/kd-m5u/lib/libkdtestcalc.so";

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied at once, because the pointer from getenv() may not survive the
        // setenv() that follows.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Objects for the same variable must end in reverse order of creation, as scopes and members
    // do, or an outer value would be restored too early.
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable was unset before, which the destructor keeps apart from one set to
    // an empty string.
    std::optional<std::string> old_;
};

// Both hives point into a fresh temp folder.
class RegistrationTest : public ::testing::Test {
protected:
    // Must come before the two variables, whose initialisers use it, and is therefore destroyed
    // after them.
    kdtest::TempDir dir;
    ScopedEnv user{"KDM5U_REGISTRY_USER", (dir / "user.ini").string()};
    ScopedEnv machine{"KDM5U_REGISTRY_MACHINE", (dir / "machine.ini").string()};
    std::vector<ClassInfo> classes{testcontrol::calcClassInfo()};
};

TEST_F(RegistrationTest, WritesTheDocumentedKeys)
{
    ASSERT_TRUE(registerServer(classes, kModule, kTypeLib));

    struct Expect {
        std::string key, value, text;
    };
    // An empty value name stands for the key's default value.
    const Expect expected[] = {
        {kClsidKey, "", "Test Calc Control"},
        {kClsidKey + "\\ProgID", "", "Test.Calc.1"},
        {kClsidKey + "\\InprocServer32", "", kModule},
        {kClsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kClsidKey + "\\MiscStatus", "", "131473"},
        {kClsidKey + "\\TypeLib", "", kLibId},
        {kProgIdKey, "", "Test Calc Control"},
        {kProgIdKey + "\\CLSID", "", testcontrol::kCalcClsid},
        {kTypeLibKey + "\\1.0", "", "CalcLib"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.key + " / " + e.value);
        EXPECT_EQ(reg::readString(kUser, e.key, e.value), e.text);
    }

    // A class is found by ProgID or by CLSID, in any letter case.
    for (const char* name : {"Test.Calc.1", "test.calc.1", "{6c1d9a20-3f4b-4e8a-9b7c-2d5e8f1a0b3c}"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lookupModule(name), kModule);
    }
    EXPECT_FALSE(lookupModule("Test.Calc.2").has_value());
    EXPECT_FALSE(lookupModule("{00000000-0000-0000-0000-000000000000}").has_value());
    // A name with a backslash would lead to another key if it were joined into the path, so it
    // finds nothing.
    EXPECT_FALSE(lookupModule("..\\CLSID").has_value());
}

TEST_F(RegistrationTest, UnregisterRemovesWhatRegisterWrote)
{
    // An unrelated neighbour under the same parent, which unregistering must leave in place.
    ASSERT_TRUE(reg::writeString(kUser, "Software\\Classes\\Other.Thing.1", "", "someone else"));
    ASSERT_TRUE(registerServer(classes, kModule, kTypeLib));
    ASSERT_TRUE(unregisterServer(classes, kTypeLib));

    for (const std::string& key : {kClsidKey, kProgIdKey, kTypeLibKey}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(reg::keyExists(kUser, key));
    }
    EXPECT_FALSE(lookupModule("Test.Calc.1").has_value());
    EXPECT_EQ(reg::readString(kUser, "Software\\Classes\\Other.Thing.1", ""), "someone else");

    // Unregistering again finds nothing to remove and is no error.
    EXPECT_TRUE(unregisterServer(classes, kTypeLib));
}

TEST_F(RegistrationTest, KeepsAProgIdThatAnotherClassTookOver)
{
    ASSERT_TRUE(registerServer(classes, kModule, kTypeLib));
    // The ProgID now names a different class. Unregistering has to compare the stored CLSID before
    // it removes the key, or it would break that other class.
    ASSERT_TRUE(reg::writeString(kUser, kProgIdKey + "\\CLSID", "", "{99999999-9999-9999-9999-999999999999}"));
    // Another version of the library stays registered.
    ASSERT_TRUE(reg::writeString(kUser, kTypeLibKey + "\\2.0", "", "CalcLib"));

    ASSERT_TRUE(unregisterServer(classes, kTypeLib));
    EXPECT_FALSE(reg::keyExists(kUser, kClsidKey));
    EXPECT_TRUE(reg::keyExists(kUser, kProgIdKey));
    // Just the "1.0" subkey goes; the library's key stays because it still holds "2.0".
    EXPECT_FALSE(reg::keyExists(kUser, kTypeLibKey + "\\1.0"));
    EXPECT_TRUE(reg::keyExists(kUser, kTypeLibKey + "\\2.0"));
}

TEST_F(RegistrationTest, FailedWriteIsReported)
{
    // The user store's folder is a regular file: nothing can be written.
    kdtest::writeFile(dir / "blocker", "x");
    // Overrides the fixture's setting until the test body ends, then puts it back.
    ScopedEnv broken{"KDM5U_REGISTRY_USER", (dir / "blocker" / "user.ini").string()};
    EXPECT_FALSE(registerServer(classes, kModule, kTypeLib));
    // Without a type library the class keys alone must report the failure.
    EXPECT_FALSE(registerServer(classes, kModule, TypeLibInfo{}));
}

TEST_F(RegistrationTest, RejectsMalformedIdentifiers)
{
    std::vector<ClassInfo> bad = classes;
    // A backslash separates registry keys, so this ProgID would turn into a nested key.
    bad[0].progId = "Bad\\ProgId";
    EXPECT_FALSE(registerServer(bad, kModule, TypeLibInfo{}));
    bad = classes;
    bad[0].clsid = "{not-a-guid}";
    EXPECT_FALSE(registerServer(bad, kModule, TypeLibInfo{}));
    EXPECT_FALSE(registerServer(classes, kModule, TypeLibInfo{"CalcLib", "CalcLib"}));
}

TEST_F(RegistrationTest, LookupFallsBackToTheMachineWideView)
{
    // Register into a store, then serve that store as the machine-wide one
    // under an empty per-user store.
    ASSERT_TRUE(registerServer(classes, kModule, kTypeLib));
    // The store just written becomes the machine-wide one, so registration has to come before this
    // switch.
    ScopedEnv asMachine{"KDM5U_REGISTRY_MACHINE", (dir / "user.ini").string()};
    // No file of this name has been written, and a missing store reads as an empty one.
    ScopedEnv emptyUser{"KDM5U_REGISTRY_USER", (dir / "empty.ini").string()};
    EXPECT_EQ(lookupModule("Test.Calc.1"), kModule);
}

TEST_F(RegistrationTest, CreateControlLoadsTheRegisteredModule)
{
    // A class in the table needs no registry entry.
    std::string error;
    EXPECT_NE(createControl("test.calc.1", &error), nullptr) << error;

    // A class that is neither in the table nor registered.
    EXPECT_EQ(createControl("Test.Missing.1", &error), nullptr);
    // The message matters here: this failure and the one below both return null, and the text
    // tells an unregistered class from a module that does not load.
    EXPECT_NE(error.find("not registered"), std::string::npos) << error;

    // Registered, but its module cannot be loaded.
    std::vector<ClassInfo> missing{{"{22222222-3333-4444-5555-666666666666}", "Test.Missing.1", "Missing", 0,
                                    [] { return std::make_unique<testcontrol::TestCalc>(); }}};
    // Succeeds although the library is missing, so the error appears only when a control is
    // created.
    ASSERT_TRUE(registerServer(missing, (dir / "libnothere.so").string(), TypeLibInfo{}));
    EXPECT_EQ(createControl("Test.Missing.1", &error), nullptr);
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::automation

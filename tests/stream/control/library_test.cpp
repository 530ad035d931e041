// libLumoStream.so as a host uses it: loaded at run time, its class appears in
// the class-factory table and its entry points register the library's own
// path.

#include "platform/automation/class_factory.h"
#include "platform/automation/class_loader.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/registration.h"
#include "platform/paths/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace {

using platform::automation::InvokeError;
using platform::automation::MemberKind;
using platform::automation::Variant;

// Follows one process from a table without the class, through loading, creating, registering and
// unregistering. The first lookup has to precede the load: finding the class afterwards proves
// something only because it was absent before.
TEST(LumoStreamLibrary, LoadingTheLibraryProvidesTheControlAndItsEntryPoints)
{
    kdtest::TempDir home;
    ::setenv("KDM5U_HOME", home.path().c_str(), 1);
    ::setenv("KDM5U_REGISTRY_USER", (home.path() / "registry.ini").c_str(), 1);
    // Comes after both variables are set, and again after they are unset at the end, so that paths
    // worked out under one environment do not carry over into the other.
    platform::paths::resetForTests();

    auto& table = platform::automation::ClassFactoryTable::instance();
    ASSERT_FALSE(table.find("QUIMBREL.QuimbrelCtrl.1")) << "this program does not link the control";
    std::string error;
    ASSERT_TRUE(platform::automation::loadControlLibrary(LUMO_STREAM_LIBRARY_FILE, &error)) << error;
    ASSERT_TRUE(table.find("QUIMBREL.QuimbrelCtrl.1"));

    {
        auto control = table.create("QUIMBREL.QuimbrelCtrl.1");
        ASSERT_NE(control, nullptr);
        std::vector<Variant> args;
        Variant port;
        ASSERT_EQ(platform::automation::invoke(*control, "RtpRecvPort", MemberKind::PropertyGet, args, port),
                  InvokeError::None);
        EXPECT_EQ(port, Variant(std::int32_t{6970}));
    }

    // RTLD_NOLOAD gives a handle only when the library is already resident, so a null here would
    // mean that loadControlLibrary() did not keep it loaded. A successful call still adds a
    // reference, which dlclose() gives back.
    void* library = ::dlopen(LUMO_STREAM_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using EntryPoint = long (*)();
    auto registerServer = reinterpret_cast<EntryPoint>(::dlsym(library, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<EntryPoint>(::dlsym(library, "DllUnregisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    EXPECT_EQ(registerServer(), 0);
    const auto module = platform::automation::lookupModule("QUIMBREL.QuimbrelCtrl.1");
    ASSERT_TRUE(module);
    // equivalent() compares the files themselves, not the spelling of their paths, so an absolute
    // path registered for a relative LUMO_STREAM_LIBRARY_FILE still matches.
    EXPECT_TRUE(std::filesystem::equivalent(*module, LUMO_STREAM_LIBRARY_FILE)) << *module;
    EXPECT_EQ(unregisterServer(), 0);
    EXPECT_FALSE(platform::automation::lookupModule("QUIMBREL.QuimbrelCtrl.1"));
    ::dlclose(library);  // drops only the reference taken above

    ::unsetenv("KDM5U_REGISTRY_USER");
    ::unsetenv("KDM5U_HOME");
    platform::paths::resetForTests();
}

}  // namespace

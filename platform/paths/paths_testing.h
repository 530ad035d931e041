#pragma once

#include <filesystem>

// Test hooks for platform/paths.
namespace platform::paths::testing {

// Makes installFolder() return folder instead of the executable's folder
// (an empty path restores the real one). Call resetForTests() afterwards so
// that the program folder is chosen again.
void setInstallFolder(const std::filesystem::path& folder);

}  // namespace platform::paths::testing

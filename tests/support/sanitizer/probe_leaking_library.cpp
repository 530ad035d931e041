// A library whose file name carries a name of tests/lsan.supp
// (libdbus...): a leak inside it is one the suppressions cover.

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) void* probeLeakInSuppressedLibrary()
{
    // Allocated here and dropped by the caller: the leak's innermost frame
    // of the program's own is in this library.
    void* block = std::malloc(48);
    if (block)
        std::memset(block, 0x5a, 48);
    return block;
}

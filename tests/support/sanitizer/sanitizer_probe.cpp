// A program of the sanitizer build that does one faulty thing, chosen by its
// argument, so that a test can start it with an empty environment and see
// which sanitizer settings it runs under:
//   suppressed-leak  leaks a block allocated in a library the leak
//                    suppressions name: reported only without them
//   leak             leaks a block allocated here: always reported
//   overflow         reads past a heap block: with abort_on_error the
//                    report ends in abort()
//   undefined        overflows a signed int: reported with its stack with
//                    print_stacktrace
// Prints "done" and exits 0 when the fault went unreported.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" void* probeLeakInSuppressedLibrary();

namespace {

void* volatile kept = nullptr;

void dropPointer(void* block)
{
    kept = block;
    kept = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "suppressed-leak") == 0) {
        dropPointer(probeLeakInSuppressedLibrary());
    } else if (std::strcmp(mode, "leak") == 0) {
        dropPointer(std::malloc(48));
    } else if (std::strcmp(mode, "overflow") == 0) {
        char* block = static_cast<char*>(std::malloc(8));
        volatile int past = 8;
        std::printf("%d\n", block[past]);
        std::free(block);
    } else if (std::strcmp(mode, "undefined") == 0) {
        volatile int big = std::numeric_limits<int>::max();
        std::printf("%d\n", big + 1);
    } else {
        std::fprintf(stderr, "usage: %s suppressed-leak|leak|overflow|undefined\n", argv[0]);
        return 2;
    }
    std::puts("done");
    return 0;
}

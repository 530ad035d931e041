// The sanitizers' settings for every program of the sanitizer build: the
// test programs and the programs they start (the program itself, the
// simulators, the fuzz targets). The runtimes ask these hooks before they
// read ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS, so a program gives the
// same result whichever way it is started (./test.sh, ctest, the program
// alone, a child with an environment of its own); a variable that is set
// still overrides a setting here.

#include "lsan_suppressions.inc"

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

// The leak suppressions of tests/lsan.supp, compiled in.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLsanSuppressions;
}

}  // extern "C"

#pragma once
// A fuzz target's own invariant: a violated one stops the run as a crash, so
// libFuzzer keeps the input.

#include <cstdlib>

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

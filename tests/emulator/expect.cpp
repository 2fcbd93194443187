// SPDX-License-Identifier: MIT
// The host run of the emulator scenarios, on the same console object:
// prints the dump the emulator's must match.

#include <cstdio>

#include "scenarios.h"

namespace {

Drive drive;
Char screen[scenario::CELLS_WITH_SLACK];

void put(const char *s)
{
    std::fputs(s, stdout);
}

} // namespace

int main()
{
    const int failures = scenario::run_all(drive, put, screen);
    std::puts(failures == 0 ? "end: pass" : "end: fail");
    return failures == 0 ? 0 : 1;
}

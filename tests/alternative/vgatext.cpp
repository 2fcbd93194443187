// SPDX-License-Identifier: MIT
// The alternative text console, for the test suites only: the plain
// console of text-console.h, its operations exported.

#include "text-console.h"

// The text screen's cursor is the hardware's.
extern "C" int print_drawn_cursor(int, int)
{
    return 0;
}

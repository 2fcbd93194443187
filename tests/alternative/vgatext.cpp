// SPDX-License-Identifier: MIT
// The alternative text console, for the test suites only: the plain
// console of text-console.h, its operations exported.

#include "text-console.h"

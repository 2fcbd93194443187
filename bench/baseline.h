// SPDX-License-Identifier: MIT
// The baseline the benchmark compares the console with: the usual console,
// one 2-byte access per cell, with the same behaviour.
#pragma once

#include "vgatext.h"

namespace baseline {

extern volatile Char *buffer;
extern size_t row;
extern size_t col;

void clear_row(size_t r);
void print_clear();
void print_newline();
void print_char(char c);
void print_str(const char *s);

} // namespace baseline

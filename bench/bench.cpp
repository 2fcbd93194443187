// SPDX-License-Identifier: MIT
// Runs one console operation N times on a screen in ordinary memory, for
// bench/run.sh to count under valgrind: the frame-buffer accesses (lackey,
// filtered to the screen's address range) and the instructions (callgrind,
// collecting inside the operation only).
//   bench vgatext|baseline OPERATION N
// prints "screen ADDRESS BYTES" on stderr first.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baseline.h"
#include "vgatext.h"

namespace {

alignas(4096) Char screen[80 * 25];

const char TEXT79[] =
    "The quick brown fox jumps over the lazy dog while the console counts accesses!.";
static_assert(sizeof TEXT79 - 1 == 79);

struct Operation {
    const char *name;
    void (*console)();
    void (*base)();
};

// One row an operation, as a table.
// clang-format off
const Operation operations[] = {
    {"print_char",
     [] { col = 0; print_char('x'); },
     [] { baseline::col = 0; baseline::print_char('x'); }},
    {"print_str",
     [] { row = 0; col = 0; print_str(TEXT79); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(TEXT79); }},
    {"clear_row", [] { clear_row(12); }, [] { baseline::clear_row(12); }},
    {"scroll",
     [] { row = 24; print_newline(); },
     [] { baseline::row = 24; baseline::print_newline(); }},
    {"print_clear", [] { print_clear(); }, [] { baseline::print_clear(); }},
};
// clang-format on

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s vgatext|baseline OPERATION N\n", argv[0]);
        return 2;
    }
    const bool base = std::strcmp(argv[1], "baseline") == 0;
    const long n = std::atol(argv[3]);
    buffer = screen;
    baseline::buffer = screen;
    std::fprintf(stderr, "screen %p %zu\n", static_cast<void *>(screen), sizeof screen);
    for (const Operation &op : operations)
        if (std::strcmp(op.name, argv[2]) == 0) {
            for (long i = 0; i < n; ++i)
                (base ? op.base : op.console)();
            return 0;
        }
    std::fprintf(stderr, "%s: unknown operation %s\n", argv[0], argv[2]);
    return 2;
}

// SPDX-License-Identifier: MIT
// Text console for the 80x25 VGA colour text screen.
//
// The frame buffer is uncached device memory on real hardware: every access
// is a bus transaction and reads are slower still, so rows are cleared and
// scrolled eight bytes at a time, the widest access general registers allow.
// All accesses are volatile so the compiler neither splits nor merges them,
// and never turns a loop into a memset/memcpy call the kernel may not have.

#include "vgatext.h"

namespace {

constexpr size_t NUM_COLS = 80;
constexpr size_t NUM_ROWS = 25;
constexpr uintptr_t TEXT_BUFFER_ADDRESS = 0xB8000; // colour text mode
constexpr uint8_t DEFAULT_COLOR = PRINT_COLOR_WHITE + PRINT_COLOR_BLACK * 16;
constexpr uint8_t BLANK = ' ';

// x86 tolerates misaligned accesses in ring 0, so one path serves the
// 8-byte aligned frame buffer and any other address a kernel assigns;
// aligned(1) makes that legal C++ as well.
using Word = volatile uint64_t __attribute__((aligned(1)));
using Cell = volatile uint16_t __attribute__((aligned(1)));

constexpr size_t ROW_WORDS = NUM_COLS * sizeof(Char) / sizeof(uint64_t);
static_assert(sizeof(Char) == 2, "a cell is a glyph byte and an attribute byte");
static_assert(ROW_WORDS * sizeof(uint64_t) == NUM_COLS * sizeof(Char),
              "a row must be a whole number of words");

// The console's state, read once at the start of a call into locals, and
// the cursor written back once at its end. An interrupt or fault handler
// may print in the middle of any call; the interrupted call then goes on
// with its own copy, which it keeps within bounds, so no write leaves the
// screen and row and col stay valid whatever the handler did. (A console
// that checked col against 80 and read it again after the handler had
// moved it would write past the screen.)
struct State {
    Char *cells;
    size_t row;
    size_t col;
    uint8_t color;
};

State load()
{
    return State{buffer, row, col, color};
}

// Output moves only the cursor.
void store(const State &s)
{
    row = s.row;
    col = s.col;
}

// Little-endian: the glyph is the low byte, the attribute the high one.
uint16_t cell(uint8_t character, uint8_t attribute)
{
    return static_cast<uint16_t>(character | attribute << 8);
}

Word *row_words(Char *cells, size_t r)
{
    return reinterpret_cast<Word *>(cells + NUM_COLS * r);
}

void blank_row(Char *cells, uint8_t attribute, size_t r)
{
    const uint64_t blanks = 0x0001000100010001u * cell(BLANK, attribute);
    Word *word = row_words(cells, r);
    // Volatile loops are not unrolled unless asked: a row of stores, and no
    // loop around them. A moving pointer, not an index, lets GCC fold each
    // address into its store.
#pragma GCC unroll ROW_WORDS
    for (size_t i = 0; i < ROW_WORDS; ++i)
        *word++ = blanks;
}

// Out of line: the rare scroll would otherwise bloat the character path.
[[gnu::noinline]] void scroll(Char *cells, uint8_t attribute)
{
    // Ascending copy: each word moves to a lower address it has already read.
    Word *to = row_words(cells, 0);
    Word *from = row_words(cells, 1);
#pragma GCC unroll ROW_WORDS
    for (size_t i = 0; i < ROW_WORDS * (NUM_ROWS - 1); ++i)
        *to++ = *from++;
    blank_row(cells, attribute, NUM_ROWS - 1);
}

void newline(State &s)
{
    s.col = 0;
    if (s.row < NUM_ROWS - 1)
        ++s.row;
    else
        scroll(s.cells, s.color);
}

void put(State &s, char character)
{
    if (character == '\n') {
        newline(s);
        return;
    }
    // The wrap is deferred to here so that a full row followed by '\n'
    // breaks the line once, not twice.
    if (s.col >= NUM_COLS)
        newline(s);
    // One 2-byte store: glyph and attribute appear together.
    *reinterpret_cast<Cell *>(s.cells + s.col + NUM_COLS * s.row) =
        cell(static_cast<uint8_t>(character), s.color);
    ++s.col;
}

// print_char's path for a newline, or a wrap before the glyph: out of line,
// so that the common path saves no registers.
[[gnu::noinline]] void put_with_newline(char character)
{
    State s = load();
    put(s, character);
    store(s);
}

} // namespace

// The exported operations work through the private helpers above, on the
// one copy of the state each call takes, and not through each other.
extern "C" {

// The frame buffer's address is a hardware fact, so an integer.
Char *buffer = reinterpret_cast<Char *>(TEXT_BUFFER_ADDRESS); // NOLINT(performance-no-int-to-ptr)
size_t col = 0;
size_t row = 0;
uint8_t color = DEFAULT_COLOR;

void clear_row(size_t row)
{
    if (row < NUM_ROWS)
        blank_row(buffer, color, row);
}

void print_clear(void)
{
    for (size_t r = 0; r < NUM_ROWS; ++r)
        blank_row(buffer, color, r);
}

void print_newline(void)
{
    State s = load();
    newline(s);
    store(s);
}

void print_char(char character)
{
    // The common case, a glyph in a row with room, moves only the column.
    // col is read once here too, so the check holds for the store.
    const size_t at = col;
    if (character != '\n' && at < NUM_COLS) {
        *reinterpret_cast<Cell *>(buffer + at + NUM_COLS * row) =
            cell(static_cast<uint8_t>(character), color);
        col = at + 1;
        return;
    }
    put_with_newline(character);
}

void print_str(const char *str)
{
    State s = load();
    for (size_t i = 0; str[i] != '\0'; ++i)
        put(s, str[i]);
    store(s);
}

void print_set_color(uint8_t foreground, uint8_t background)
{
    color = static_cast<uint8_t>(foreground + background * 16);
}

} // extern "C"

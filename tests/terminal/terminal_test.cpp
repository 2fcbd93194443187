// SPDX-License-Identifier: MIT
// The terminal layer over a console object: a table of byte streams, each
// with the cells, cursor, colours and answers it must give, from the
// VT100 and xterm documentation of each sequence. Built on the text
// console and again on the framebuffer console (VGATEXT_FB), where every
// row also checks the framebuffer against the cells it shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"
#include "vgacursor.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "access-counter.h"
#include "cp437-unicode.h"
#include "framebuffer.h"
#include "vgatext-fb.h"
#endif

namespace {

// The cursor companion's calls, which the layer makes for ?25.
struct CursorCalls {
    // Counts since start() last zeroed the struct, or since a test did so itself with cursor_calls
    // = {}.
    int shown, hidden, moved;
    size_t row, col; // where the last move found the console's cursor
    // The shapes asked for, in order and with repeats, so a test compares the whole sequence of
    // calls and an empty list means no call came.
    std::vector<int> shapes;
} cursor_calls;

} // namespace

// This and the three functions after it stand outside the unnamed namespace so that they have
// external linkage, and extern "C" gives them the names that calls from C code link to.
extern "C" void print_cursor_show(void)
{
    ++cursor_calls.shown;
}
extern "C" void print_cursor_hide(void)
{
    ++cursor_calls.hidden;
}
extern "C" void print_cursor_move(void)
{
    ++cursor_calls.moved;
    // On the right is the console's own cursor, copied at the moment of the call. A test can then
    // tell whether the last move came after the cursor reached its place, which reading row and
    // col later would not show.
    cursor_calls.row = row;
    cursor_calls.col = col;
}
extern "C" void print_cursor_shape(int shape)
{
    cursor_calls.shapes.push_back(shape);
}

namespace {

// What the layer answered since start() cleared it. Answers are joined, so a row that asks twice
// expects both: DA asked for as CSI c and CSI 0 c gives "\x1b[?6c\x1b[?6c".
std::string replies;
void record_reply(const char *bytes, size_t length)
{
    replies.append(bytes, length);
}

// One call of the mirror: the bytes it was given and the colour attribute that came with them.
struct Mirrored {
    std::string bytes;
    uint8_t color;
};
// start() does not clear this; a test clears it itself just before it sets print_mirror, so that
// the dots and resets of start() stay out of the log.
std::vector<Mirrored> mirrored;
void record_mirror(const char *text, size_t length, uint8_t in_color)
{
    // The bytes are copied by their length, so the log still holds after the call has returned and
    // needs no ending NUL.
    mirrored.push_back({std::string(text, length), in_color});
}

#ifdef VGATEXT_FB
// 3200 is the length of a line in bytes: 800 pixels of 4 bytes each.
const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
// The framebuffer the checks read. The Attached environment makes it before the first test; a test
// that attaches another one points this at its own and must put the old pointer back before its
// own goes out of scope.
GuardedFramebuffer *framebuffer;
#else
GuardedScreen *screen;
#endif

// Read at each call and not kept as a constant, because attaching a grid or setting a font changes
// the console's width while the tests run.
size_t columns()
{
    return print_columns;
}
size_t rows()
{
    return print_rows;
}

uint8_t glyph_at(size_t r, size_t c)
{
    // Cells lie row after row with no gap: on 80 columns, row 1 and column 2 is cell 82.
    return buffer[r * columns() + c].character;
}
uint8_t color_at(size_t r, size_t c)
{
    return buffer[r * columns() + c].color;
}

// Every cell '.', light grey on black, drawn; the cursor home; the layer
// as it starts.
void start()
{
    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    // Dots and not blanks, so that a cell a sequence erased, ' ', differs from one it left alone,
    // '.'.
    const std::string dots(columns(), '.');
    for (size_t r = 0; r < rows(); ++r)
        print_glyphs(r, 0, dots.data(), dots.size(), 0);
    // The cursor is the console's own pair of globals, so setting them is enough to move it home.
    row = col = 0;
    print_term_reset();
    // The loop includes PRINT_DEFAULT_BACKGROUND, the last index print_set_palette takes, so the
    // default colours go back along with the palette. Without this, a row that sends OSC 4, 10 or
    // 11 would change the colours the rows after it are checked against.
    for (unsigned i = 0; i <= PRINT_DEFAULT_BACKGROUND; ++i)
        print_set_palette(i, PRINT_PALETTE_RESET, 0);
    print_term_reply = record_reply;
    replies.clear();
    // Cleared last, because print_term_reset above calls print_cursor_shape when an earlier test
    // set a shape, and that call is not part of what the next test counts.
    cursor_calls = {};
}

// A cell's colour that a row checks.
struct Colour {
    size_t row, col;
    // The background is in the high four bits and the foreground in the low four, in the VGA's
    // order of colours and not SGR's: SGR 31;44, red on blue, is 0x14.
    uint8_t attribute;
};

// What a framebuffer shows where the pen's colours are not those of the
// cell's attribute: colours as 0xRRGGBB, PRINT_UNDERLINE and the others;
// a col of ALL for each cell of the row.
struct Look {
    size_t row, col;
    uint32_t foreground, background;
    // Left out, it is 0, and the look then requires a cell with no underline, strike or other
    // attribute.
    unsigned attributes = 0;
};
// No real column reaches this value; expect_looks turns it into a loop over the row.
constexpr size_t ALL = ~size_t{0};
constexpr uint32_t GREY = 0xAAAAAA; // the default foreground

// Used in Case::col, where run() replaces it with the width. The number differs from the width so
// that a row of the table need not state how wide the grid is.
constexpr size_t PENDING = ~size_t{0}; // the cursor on a full row: col is the width

// An aggregate whose last three fields have defaults, so a row of the table ends after the last
// thing it has to say. The text console build does not check looks.
struct Case {
    const char *name;
    std::string input;
    // The screen's rows from the top, each as its first cells, the last
    // of which repeats to the row's end; rows past the list repeat the
    // last row's last cell.
    std::vector<std::string> screen;
    // Where the cursor must be after the input, counted from 0, while the sequences count from 1:
    // "\x1b[2;3Hx" writes at row 1, column 2 and leaves the cursor at 1, 3.
    size_t row, col;
    // The cells listed are the ones whose colour is checked; an empty list checks none.
    std::vector<Colour> colours = {};
    // Checked even when empty: a row that leaves it out requires that the layer answered nothing.
    std::string reply = "";
    std::vector<Look> looks = {};
};

std::string expected_row(const Case &c, size_t r)
{
    // Neither the list nor a string in it may be empty, since back() needs a last element. {"ab.",
    // "cd."} gives "ab" and 78 dots, then "cd" and 78 dots, then 23 rows of dots.
    if (r < c.screen.size()) {
        std::string text = c.screen[r].substr(0, columns());
        // The fill is the string's own last character, so "....  " means four dots and then blanks
        // to the end. A string of the full width, such as FULL_ROW, gets no fill.
        text.resize(columns(), c.screen[r].back());
        return text;
    }
    return std::string(columns(), c.screen.back().back());
}

std::string shown_row(size_t r)
{
    std::string text;
    for (size_t c = 0; c < columns(); ++c)
        text += static_cast<char>(glyph_at(r, c));
    return text;
}

// Bytes as C writes them, NULs included.
template <size_t N> std::string bytes(const char (&text)[N])
{
    // N counts the NUL the compiler adds, which is dropped; a NUL inside the text stays. "a\a\0b"
    // has N = 5 and gives 4 bytes.
    return std::string(text, N - 1);
}

std::string repeat(size_t n, char ch)
{
    return std::string(n, ch);
}

// As wide as the 80x25 grid the table runs on: printing it fills a row exactly and leaves the wrap
// pending. It is defined before CASES because variables of one file are initialised in the order
// of their definitions, and CASES copies it.
const std::string FULL_ROW = repeat(80, 'a');

// Rows of '.' down to row r, then the rows given.
std::vector<std::string> at_row(size_t r, std::vector<std::string> then)
{
    // Inserts r strings "." in front: at_row(24, {"x."}) has 25 entries, rows 0 to 23 all dots and
    // the x on row 24, the last.
    then.insert(then.begin(), r, ".");
    return then;
}
const std::string ESC = "\x1b";

// clang-format off
const Case CASES[] = {
    // C0 controls.
    {"CR goes to column 0", "ab\rc", {"cb."}, 0, 1},
    {"LF is a newline, to column 0", "ab\ncd", {"ab.", "cd."}, 1, 2},
    {"VT and FF are newlines", "a\vb\fc", {"a.", "b.", "c."}, 2, 1},
    {"BS moves back and never erases", "ab\bc", {"ac."}, 0, 2},
    {"BS at column 0 stays", "\bx", {"x."}, 0, 1},
    {"HT goes to the next multiple of 8", "ab\tx", {"ab......x."}, 0, 9},
    {"HT stops at the last column", "\x1b[1;75H\t\tx", {repeat(79, '.') + "x", "."}, 0, PENDING},
    {"BEL and NUL are ignored", bytes("a\a\0b"), {"ab."}, 0, 2},
    {"CAN ends a sequence, what follows is text", "\x1b[3\x18" "1mx", {"1mx."}, 0, 3},
    {"SUB ends a sequence", "\x1b[\x1aHx", {"Hx."}, 0, 2},
    {"a control inside a CSI sequence acts", "ab\x1b[\r2Cx", {"abx."}, 0, 3},
    {"DEL is ignored", "a\x7f" "b", {"ab."}, 0, 2},
    {"DEL before a run of text", "\x7f" "abcdefghij", {"abcdefghij."}, 0, 10},
    {"BS at column 0 below row 0 stays on its row", "\x1b[3;1H\bx", {".", ".", "x."}, 2, 1},

    // A full row's pending wrap.
    {"a full row wraps before the next glyph", FULL_ROW + "b", {FULL_ROW, "b."}, 1, 1},
    {"a full row and LF break the line once", FULL_ROW + "\nb", {FULL_ROW, "b."}, 1, 1},
    {"CR on a full row goes to its column 0", FULL_ROW + "\rb", {"b" + repeat(79, 'a'), "."}, 0, 1},
    {"a sequence keeps the pending wrap", FULL_ROW + "\x1b[31mb", {FULL_ROW, "b."}, 1, 1,
     {{1, 0, 0x04}}},
    {"CUB from a full row starts at the last column", FULL_ROW + "\x1b[Dx", {repeat(78, 'a') + "xa", "."},
     0, 79},
    {"CUF from a full row stays on it", FULL_ROW + "\x1b[Cx", {repeat(79, 'a') + "x", "."}, 0, PENDING},
    {"CUU on row 0 ends a pending wrap", FULL_ROW + "\x1b[Ax", {repeat(79, 'a') + "x", "."}, 0, PENDING},
    {"CUD ends a pending wrap", FULL_ROW + "\x1b[Bx", {FULL_ROW, repeat(79, '.') + "x", "."}, 1, PENDING},
    {"CHA ends a pending wrap", FULL_ROW + "\x1b[80Gx", {repeat(79, 'a') + "x", "."}, 0, PENDING},
    {"BS from a full row", FULL_ROW + "\bx", {repeat(78, 'a') + "xa", "."}, 0, 79},
    {"HT keeps a pending wrap", FULL_ROW + "\tb", {FULL_ROW, "b."}, 1, 1},
    {"ESC 8 restores a pending wrap", "\x1b[80GW\x1b" "7\x1b" "8Y", {repeat(79, '.') + "W", "Y."}, 1, 1},
    {"CSI u restores a pending wrap", "\x1b[80GW\x1b[s\x1b[uY", {repeat(79, '.') + "W", "Y."}, 1, 1},
    {"the bottom row wraps by scrolling", "\x1b[25;1H" + FULL_ROW + "b", at_row(23, {FULL_ROW, "b "}), 24,
     1},

    // ESC sequences.
    {"ESC 7 and ESC 8 save and restore the cursor and colours",
     "\x1b[5;5H\x1b[31m\x1b" "7\x1b[1;1H\x1b[32mA\x1b" "8B", {"A.", ".", ".", ".", "....B."}, 4, 5,
     {{0, 0, 0x02}, {4, 4, 0x04}}},
    {"ESC 8 restores the character set ESC 7 saved", "\x1b" "7\x1b(0\x1b" "8q", {"q."}, 0, 1},
    {"ESC 8 with nothing saved goes home in the default colours", "\x1b[3;3H\x1b[31m\x1b" "8x", {"x."},
     0, 1, {{0, 0, 0x07}}},
    {"ESC c resets and clears", "\x1b[31;44mab\x1b[3;4r\x1b" "cx\ny", {"x ", "y "}, 1, 1,
     {{0, 0, 0x07}, {0, 1, 0x07}}},
    {"ESC D indexes, keeping the column", "ab\x1b" "Dc", {"ab.", "..c."}, 1, 3},
    {"ESC E is a newline", "ab\x1b" "Ec", {"ab.", "c."}, 1, 1},
    {"ESC M goes up a row", "\x1b[3;1Hab\x1bMc", {".", "..c.", "ab."}, 1, 3},
    {"ESC M on the top row scrolls down", "ab\x1bMc", {"  c ", "ab.", "."}, 0, 3},
    {"ESC ( 0 draws lines with box glyphs", "\x1b(0lqkx\x1b(Bq", {"\xDA\xC4\xBF\xB3q."}, 0, 5},
    {"ESC ( 0 without a box glyph", "\x1b(0ao~", {"\xB1\xFE\xFA."}, 0, 3},
    {"ESC ( 0 shows 0x5F as a blank", "\x1b(0_\x1b(B_", {" _."}, 0, 2},
    {"ESC ( with another final is ASCII", "\x1b(0q\x1b(Aq", {"\xC4q."}, 0, 2},
    {"ESC % @ takes bytes as code page 437", "\x1b%@\x82\xC4\x1b%G\xC4\x80", {"\x82\xC4\xFE."}, 0, 3},
    {"an unknown ESC final is ignored", "a\x1bZb", {"ab."}, 0, 2},
    {"a character inside an ESC sequence ends it unseen", "a\x1b\xC3\xADv", {"av."}, 0, 2},
    {"a character inside a CSI sequence ends it unseen", "a\x1b[1\xE2\x94\x80Hv", {"aHv."}, 0, 3},
    {"the character that ends a sequence may be cut short", "\x1b\xC3v", {"v."}, 0, 1},
    {"a byte of 0x80 and up ends a sequence in 8-bit mode", "\x1b%@\x1b\x82v", {"v."}, 0, 1},

    // Cursor movement.
    {"CUP counts from 1", "\x1b[2;3Hx", {".", "..x."}, 1, 3},
    {"CUP with no parameters goes home", "ab\x1b[Hx", {"xb."}, 0, 1},
    {"CUP's zero and missing parameters are 1", "ab\x1b[0;0Hx\x1b[;2Hy", {"xy."}, 0, 2},
    {"CUP stops at the last cell", "\x1b[99;999Hx", at_row(24, {repeat(79, '.') + "x"}), 24, PENDING},
    {"HVP is CUP", "\x1b[2;3fx", {".", "..x."}, 1, 3},
    {"CUU stops at row 0", "\x1b[3;2H\x1b[9Ax", {".x."}, 0, 2},
    {"CUD stops at the last row", "\x1b[99Bx", at_row(24, {"x."}), 24, 1},
    {"CUF stops at the last column", "\x1b[99Cx", {repeat(79, '.') + "x", "."}, 0, PENDING},
    {"CUB moves back", "abc\x1b[2Dx", {"axc."}, 0, 2},
    {"CUB stops at column 0", "abc\x1b[99Dx", {"xbc."}, 0, 1},
    {"CNL goes down to column 0", "ab\x1b[2Ex", {"ab.", ".", "x."}, 2, 1},
    {"CPL goes up to column 0", "\x1b[4;5H\x1b[2Fx", {".", "x."}, 1, 1},
    {"CHA sets the column", "ab\x1b[5Gx", {"ab..x."}, 0, 5},
    {"CHA past the width is the last column", "\x1b[99Gx", {repeat(79, '.') + "x", "."}, 0, PENDING},
    {"HPR moves forward", "ab\x1b[3ax", {"ab...x."}, 0, 6},
    {"HPR from a full row stays on it", FULL_ROW + "\x1b[ax", {repeat(79, 'a') + "x", "."}, 0, PENDING},
    {"VPR moves down, keeping the column", "ab\x1b[2ex", {"ab.", ".", "..x."}, 2, 3},
    {"VPR stops at the last row", "\x1b[99ex", at_row(24, {"x."}), 24, 1},
    {"HPA sets the column", "\x1b[5`x", {"....x."}, 0, 5},
    {"VPA sets the row, keeping the column", "ab\x1b[3dx", {"ab.", ".", "..x."}, 2, 3},
    {"VPA past the last row is the last row", "ab\x1b[99dx",
     [] {
         // at_row makes the 24 rows above all dots, but "ab" was printed on row 0 before the
         // cursor moved, so that row is replaced.
         std::vector<std::string> screen = at_row(24, {"..x."});
         screen[0] = "ab.";
         return screen;
     }(), 24, 3},
    {"a movement's 0 is 1", "abc\x1b[0Dx", {"abx."}, 0, 3},
    {"CSI s and u save and restore", "\x1b[2;2H\x1b[s\x1b[5;5H\x1b[ux", {".", ".x."}, 1, 2},

    // Erasing, in the current colours.
    {"ED 0 erases from the cursor on", "\x1b[2;5H\x1b[J", {".", "....    ", " "}, 1, 4},
    {"ED 1 erases up to the cursor, its cell too", "\x1b[2;5H\x1b[1J", {" ", "     ."}, 1, 4},
    {"ED 2 erases all, the cursor stays", "\x1b[2;5H\x1b[2Jx", {" ", "    x "}, 1, 5},
    {"EL 0 erases to the row's end", "\x1b[2;5H\x1b[K", {".", "....  ", "."}, 1, 4},
    {"EL 1 erases the row up to the cursor", "\x1b[2;5H\x1b[1K", {".", "     .", "."}, 1, 4},
    {"EL 2 erases the row", "\x1b[2;5H\x1b[2K", {".", " ", "."}, 1, 4},
    {"ECH erases cells from the cursor", "\x1b[1;3H\x1b[3X", {"..   ."}, 0, 2},
    {"ECH stops at the row's end", "\x1b[1;78H\x1b[9X", {repeat(77, '.') + "   ", "."}, 0, 77},
    {"an erase is in the background colour", "\x1b[44m\x1b[2J", {" "}, 0, 0,
     {{0, 0, 0x17}, {24, 79, 0x17}}},
    {"EL 0 on a full row erases the last cell", FULL_ROW + "\x1b[K", {repeat(79, 'a') + " ", "."}, 0,
     PENDING},

    // Editing.
    {"ICH inserts blanks at the cursor", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef."}, 0, 1},
    {"ICH at the last column blanks it", "\x1b[1;80H\x1b[5@", {repeat(79, '.') + " ", "."}, 0, 79},
    {"ICH pushes cells off the row's end", FULL_ROW + "\x1b[1;1H\x1b[@", {" " + repeat(79, 'a'), "."}, 0,
     0},
    {"DCH deletes cells, blanks come in at the end", "abcdef\x1b[1;2H\x1b[2P",
     {"adef" + repeat(74, '.') + "  ", "."}, 0, 1},
    {"DCH past the row's end blanks the rest", "abcdef\x1b[1;3H\x1b[99P", {"ab ", "."}, 0, 2},
    {"IL inserts a blank row at the cursor's", "\x1b[2;3H\x1b[L", {".", " ", "."}, 1, 0},
    {"DL deletes the cursor's row", "a\nb\nc\x1b[1;1H\x1b[M",
     [] {
         // Deleting row 0 moves the rest up by one: b and c are now on rows 0 and 1, and a blank
         // row comes in at row 24.
         std::vector<std::string> screen = at_row(24, {" "});
         screen[0] = "b.";
         screen[1] = "c.";
         return screen;
     }(), 0, 0},
    {"IL outside the region is ignored", "\x1b[2;4r\x1b[6;1H\x1b[L", {"."}, 5, 0},
    {"IL and DL above the region are ignored", "a\nb\x1b[2;3r\x1b[L\x1b[Mc", {"c.", "b.", "."}, 0, 1},
    {"IL in a region below row 0 pushes its last row out", "\x1b[2;3r\x1b[2;1Ha\nb\x1b[2;1H\x1b[L",
     {".", " ", "a.", "."}, 1, 0},
    {"DL in a region pulls up its rows only", "\x1b[2;4r\x1b[2;1Ha\nb\nc\x1b[2;1H\x1b[M",
     {".", "b.", "c.", " ", "."}, 1, 0},

    // Scrolling and the region.
    {"SU scrolls up, the cursor stays", "a\nb\x1b[S",
     [] {
         // One row up: "a" leaves at the top, "b" reaches row 0 and row 24 is blank. The cursor
         // does not move with the text and stays after where "b" was, at 1, 1.
         std::vector<std::string> screen = at_row(24, {" "});
         screen[0] = "b.";
         return screen;
     }(), 1, 1},
    {"SD scrolls down", "a\x1b[2T", {" ", " ", "a.", "."}, 0, 1},
    {"DECSTBM homes the cursor", "ab\x1b[2;5rc", {"cb."}, 0, 1},
    {"two LFs on the bottom row scroll twice", "\x1b[25;1Hx\n\n", at_row(22, {"x.", " ", " "}), 24, 0},
    {"LF on the region's bottom row scrolls the region", "\x1b[2;4r\x1b[4;1Ha\nb",
     {".", ".", "a.", "b ", "."}, 3, 1},
    {"a wrap on the region's bottom row scrolls the region", "\x1b[2;4r\x1b[4;1H" + FULL_ROW + "b",
     {".", ".", FULL_ROW, "b ", "."}, 3, 1},
    {"ESC M on the region's top row scrolls it down", "\x1b[2;4r\x1b[2;1Ha\x1bMb",
     {".", " b ", "a.", ".", "."}, 1, 2},
    {"SU scrolls the region only", "\x1b[2;3r\x1b[2;1Ha\nb\x1b[S", {".", "b.", " ", "."}, 2, 1},
    {"LF below the region on the last row does not scroll", "\x1b[1;3r\x1b[25;1Ha\nb",
     at_row(24, {"b."}), 24, 1},
    {"a region of one row is refused", "ab\x1b[3;3rc", {"abc."}, 0, 3},
    {"DECSTBM's bottom past the grid is its last row", "\x1b[24;99r\x1b[25;1Ha\nb",
     at_row(23, {"a.", "b "}), 24, 1},
    {"CUU stops at the region's top from inside it", "\x1b[3;5r\x1b[4;1H\x1b[9Ax", {".", ".", "x."}, 2,
     1},
    {"CSI r with no parameters is the whole grid", "\x1b[2;3r\x1b[r\x1b[25;1Ha\nb",
     at_row(23, {"a.", "b "}), 24, 1},

    // Modes.
    {"?7l: the last column is overwritten", "\x1b[?7l" + FULL_ROW + "xyz", {repeat(79, 'a') + "z", "."},
     0, 79},
    {"?7h: autowrap again", "\x1b[?7l\x1b[?7h" + FULL_ROW + "b", {FULL_ROW, "b."}, 1, 1},
    {"an unknown private mode is ignored", "a\x1b[?1049hb", {"ab."}, 0, 2},

    // Answers.
    {"DSR 6 reports the cursor from 1", "\x1b[3;7H\x1b[6n", {"."}, 2, 6, {}, "\x1b[3;7R"},
    {"DSR 6 on a full row reports the last column", FULL_ROW + "\x1b[6n", {FULL_ROW, "."}, 0, PENDING,
     {}, "\x1b[1;80R"},
    {"DSR 5 reports no malfunction", "\x1b[5n", {"."}, 0, 0, {}, "\x1b[0n"},
    {"DA answers", "\x1b[c\x1b[0c", {"."}, 0, 0, {}, "\x1b[?6c\x1b[?6c"},
    {"secondary DA is not answered", "\x1b[>c", {"."}, 0, 0, {}, ""},

    // SGR.
    {"SGR 30-37 set the foreground", "\x1b[31mx\x1b[34my", {"xy."}, 0, 2, {{0, 0, 0x04}, {0, 1, 0x01}}},
    {"SGR 1 brightens the foreground", "\x1b[1;31mx", {"x."}, 0, 1, {{0, 0, 0x0C}}},
    {"SGR 1 holds through a later SGR 30-37", "\x1b[1m\x1b[32mx", {"x."}, 0, 1, {{0, 0, 0x0A}}},
    {"SGR 1 on the default foreground: white on the text screen, the default on a framebuffer",
     "\x1b[1mx", {"x."}, 0, 1, {{0, 0, 0x0F}}, "", {{0, 0, GREY, 0}}},
    {"SGR 22 ends bold", "\x1b[1;31m\x1b[22mx", {"x."}, 0, 1, {{0, 0, 0x04}}},
    {"SGR 7 reverses, 27 ends it", "\x1b[31;44;7mx\x1b[27my", {"xy."}, 0, 2,
     {{0, 0, 0x41}, {0, 1, 0x14}}},
    {"SGR 39 and 49 are the defaults", "\x1b[31;44m\x1b[39;49mx", {"x."}, 0, 1, {{0, 0, 0x07}}},
    {"SGR 39 leaves the background, 49 the foreground", "\x1b[31;44m\x1b[39mx\x1b[31m\x1b[49my", {"xy."}, 0,
     2, {{0, 0, 0x17}, {0, 1, 0x04}}},
    {"SGR 27 leaves bold", "\x1b[1;7m\x1b[27mx", {"x."}, 0, 1, {{0, 0, 0x0F}}, "", {{0, 0, GREY, 0}}},
    {"SGR 90-97 and 100-107 are the bright colours", "\x1b[91;102mx", {"x."}, 0, 1, {{0, 0, 0xAC}}},
    {"SGR 40-47 set the background", "\x1b[43mx", {"x."}, 0, 1, {{0, 0, 0x67}}},
    {"SGR 0 and an empty SGR reset", "\x1b[1;31;44m\x1b[0mx\x1b[1;31m\x1b[my", {"xy."}, 0, 2,
     {{0, 0, 0x07}, {0, 1, 0x07}}},
    {"SGR 38;5 with one of the 16", "\x1b[38;5;9mx\x1b[38;5;4my", {"xy."}, 0, 2,
     {{0, 0, 0x0C}, {0, 1, 0x01}}},
    {"SGR 38;5 from the cube and the greys", "\x1b[38;5;21mx\x1b[38;5;232my\x1b[38;5;231mz", {"xyz."}, 0,
     3, {{0, 0, 0x01}, {0, 1, 0x00}, {0, 2, 0x0F}}, "",
     {{0, 0, 0x0000FF, 0}, {0, 1, 0x080808, 0}, {0, 2, 0xFFFFFF, 0}}},
    {"SGR 38;5 and 48;5: the cube from 16, the greys from 232",
     "\x1b[38;5;16;48;5;17mx\x1b[38;5;52;48;5;110my\x1b[38;5;244;48;5;255mz", {"xyz."}, 0, 3, {}, "",
     {{0, 0, 0x000000, 0x00005F}, {0, 1, 0x5F0000, 0x87AFD7}, {0, 2, 0x808080, 0xEEEEEE}}},
    {"SGR 38;2 and 48;2 show the colour itself", "\x1b[38;2;18;52;86;48;2;200;100;50mx", {"x."}, 0, 1,
     {}, "", {{0, 0, 0x123456, 0xC86432}}},
    {"SGR 38:2 and 48:5 in the colon forms", "\x1b[38:2::1:2:3;48:5:196mx\x1b[38:2:250:128:4my", {"xy."},
     0, 2, {}, "", {{0, 0, 0x010203, 0xFF0000}, {0, 1, 0xFA8004, 0xFF0000}}},
    {"SGR 1 brightens the 8 base colours alone, however given",
     "\x1b[1;31mx\x1b[38;5;1my\x1b[38;5;9mz\x1b[38;2;170;0;0mw\x1b[38;5;100mv\x1b[39mu", {"xyzwvu."}, 0,
     6, {{0, 0, 0x0C}, {0, 1, 0x0C}, {0, 2, 0x0C}}, "",
     {{0, 0, 0xFF5555, 0},
      {0, 1, 0xFF5555, 0},
      {0, 2, 0xFF5555, 0},
      {0, 3, 0xAA0000, 0},
      {0, 4, 0x878700, 0},
      {0, 5, GREY, 0}}},
    {"SGR 7 swaps the default colours too", "\x1b[7mx\x1b[38;2;1;2;3my", {"xy."}, 0, 2, {{0, 0, 0x70}}, "",
     {{0, 0, 0, GREY}, {0, 1, 0, 0x010203}}},
    {"SGR 4, 21 and 24: underline", "\x1b[4mx\x1b[24my\x1b[21mz\x1b[4:0mw\x1b[4:1mv", {"xyzwv."}, 0, 5,
     {{0, 0, 0x07}}, "",
     {{0, 0, GREY, 0, PRINT_UNDERLINE},
      {0, 1, GREY, 0},
      {0, 2, GREY, 0, PRINT_UNDERLINE},
      {0, 3, GREY, 0},
      {0, 4, GREY, 0, PRINT_UNDERLINE}}},
    {"SGR 9 and 29: a line through", "\x1b[9;32mx\x1b[29my", {"xy."}, 0, 2, {{0, 0, 0x02}}, "",
     {{0, 0, 0x00AA00, 0, PRINT_STRIKE}, {0, 1, 0x00AA00, 0}}},
    {"SGR 2 and 22: half the foreground", "\x1b[2mx\x1b[31my\x1b[22mz\x1b[1;2;22mw", {"xyzw."}, 0, 4,
     {{0, 3, 0x04}}, "",
     {{0, 0, GREY, 0, PRINT_DIM},
      {0, 1, 0xAA0000, 0, PRINT_DIM},
      {0, 2, 0xAA0000, 0},
      {0, 3, 0xAA0000, 0}}},
    {"SGR 8 and 28: hidden", "\x1b[8;4;44mx\x1b[28my", {"xy."}, 0, 2, {{0, 0, 0x17}}, "",
     {{0, 0, GREY, 0x0000AA, PRINT_HIDDEN | PRINT_UNDERLINE}, {0, 1, GREY, 0x0000AA, PRINT_UNDERLINE}}},
    {"SGR 3, 23, 5, 6 and 25, italic and blink, are read and ignored", "\x1b[3;5;6;33mx\x1b[23;25my",
     {"xy."}, 0, 2, {{0, 0, 0x06}, {0, 1, 0x06}}, "", {{0, 0, 0xAA5500, 0}, {0, 1, 0xAA5500, 0}}},
    {"erases take the pen's colours, not its attributes", "ab\x1b[4;38;2;9;8;7;48;2;1;2;3m\x1b[2K",
     {" ", "."}, 0, 2, {}, "", {{0, ALL, 0x090807, 0x010203}}},
    {"ICH moves the cells' colours with them", "\x1b[48;2;1;2;3mab\x1b[48;2;4;5;6mcdefgh\x1b[1;2H\x1b[1@",
     {"a bcdefgh."}, 0, 1, {}, "",
     {{0, 0, GREY, 0x010203}, {0, 1, GREY, 0x040506}, {0, 2, GREY, 0x010203}, {0, 3, GREY, 0x040506},
      {0, 4, GREY, 0x040506}, {0, 5, GREY, 0x040506}, {0, 6, GREY, 0x040506}, {0, 7, GREY, 0x040506},
      {0, 8, GREY, 0x040506}}},
    {"a scroll brings in rows in the pen's colours", "\x1b[25;1H\x1b[9;48;5;18m\n", at_row(24, {" "}), 24, 0,
     {}, "", {{24, ALL, GREY, 0x000087}}},
    {"SGR 38;2 and 48;2 as the nearest colour", "\x1b[38;2;255;255;85;48;2;0;170;0mx", {"x."}, 0, 1,
     {{0, 0, 0x2E}}},
    {"SGR 48;5", "\x1b[48;5;1mx", {"x."}, 0, 1, {{0, 0, 0x47}}},
    {"SGR 38 and 48 with nothing after them set nothing", "\x1b[34m\x1b[38mx\x1b[44m\x1b[48my", {"xy."},
     0, 2, {{0, 0, 0x01}, {0, 1, 0x11}}},
    {"SGR with colons", "\x1b[38:5:9mx", {"x."}, 0, 1, {{0, 0, 0x0C}}},
    {"SGR 38:2 with a colour space and without", "\x1b[38:2::255:85:85;44mx\x1b[38:2:0:0:170my", {"xy."},
     0, 2, {{0, 0, 0x1C}, {0, 1, 0x11}}},
    {"sub-parameters belong to the parameter before them", "\x1b[4:1mx\x1b[48:5:1:2my", {"xy."}, 0, 2,
     {{0, 0, 0x07}, {0, 1, 0x47}}, "",
     {{0, 0, GREY, 0, PRINT_UNDERLINE}, {0, 1, GREY, 0xAA0000, PRINT_UNDERLINE}}},
    {"other SGR parameters are ignored", "\x1b[5;31;53;73mx", {"x."}, 0, 1, {{0, 0, 0x04}}},
    // OSC: the palette and the default colours.
    {"OSC 4 sets an entry, xterm's numbers", "\x1b]4;1;rgb:12/34/56\x07\x1b[31mx\x1b]4;12;#fedcba\x1b\\\x1b[94my",
     {"xy."}, 0, 2, {{0, 0, 0x04}, {0, 1, 0x09}}, "",
     {{0, 0, 0x123456, 0}, {0, 1, 0xFEDCBA, 0}}},
    {"OSC 4: several entries, and the cube", "\x1b]4;2;#111;200;rgb:f/8/0\x07\x1b[32mx\x1b[38;5;200my",
     {"xy."}, 0, 2, {}, "", {{0, 0, 0x101010, 0}, {0, 1, 0xFF8800, 0}}},
    {"OSC 4 channels of 3 and 4 digits, and names ignored",
     "\x1b]4;3;rgb:fff/800/0000\x07\x1b]4;4;#ffff80000000\x07\x1b]4;5;red\x07\x1b[33mx\x1b[34my\x1b[35mz",
     {"xyz."}, 0, 3, {}, "", {{0, 0, 0xFF8000, 0}, {0, 1, 0xFF8000, 0}, {0, 2, 0xAA00AA, 0}}},
    {"OSC 104 resets entries, or all", "\x1b]4;1;#123456;2;#123456\x07\x1b]104;1\x07\x1b[31mx\x1b[32my\x1b]104\x07\x1b[32mz",
     {"xyz."}, 0, 3, {}, "", {{0, 0, 0xAA0000, 0}, {0, 1, 0x00AA00, 0}, {0, 2, 0x00AA00, 0}}},
    {"OSC 10 and 11 set the defaults SGR 0, 39 and 49 give", "\x1b]10;#ffff00\x07\x1b]11;rgb:00/00/80\x07\x1b[mx\x1b[31;44m\x1b[39;49my",
     {"xy."}, 0, 2, {{0, 0, 0x07}, {0, 1, 0x07}}, "", {{0, 0, 0xFFFF00, 0x000080}, {0, 1, 0xFFFF00, 0x000080}}},
    {"OSC 110 resets the default foreground, the cells that show it too; 10 then 11 in one",
     "\x1b]10;#ffff00;#000080\x07\x1b[mx\x1b]110\x07y", {"xy."}, 0, 2, {}, "",
     {{0, 0, GREY, 0x000080}, {0, 1, GREY, 0x000080}}},
    {"a 16th parameter counts, a 17th is ignored",
     "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32mx\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31my", {"xy."}, 0, 2,
     {{0, 0, 0x02}, {0, 1, 0x07}}},

    // Ignored forms.
    {"OSC up to BEL", "a\x1b]0;title\ab", {"ab."}, 0, 2},
    {"OSC up to ST", "a\x1b]0;t\x1b\\b", {"ab."}, 0, 2},
    {"DCS, SOS, PM and APC strings", "a\x1bPq#1\x1b\\b\x1bXs\x1b\\\x1b^p\x1b\\\x1b_a\x1b\\c", {"abc."}, 0, 3},
    {"an ESC in a string ends it and starts a sequence", "a\x1b]0;t\x1b[31mb", {"ab."}, 0, 2,
     {{0, 1, 0x04}}},
    {"an unknown CSI final is ignored", "a\x1b[5zb", {"ab."}, 0, 2},
    {"a CSI sequence with an intermediate is ignored", "a\x1b[!pb\x1b[1 qc", {"abc."}, 0, 3},
    {"a private marker after parameters is ignored", "a\x1b[1?Hb", {"ab."}, 0, 2},
    {"values past 65535 are 65535", "\x1b[99999999999;2Hx", at_row(24, {".x."}), 24, 2},
    {"a string past the bound ends there", "\x1b]" + repeat(4094 + 3, 'a') + "\ax", {"aaax."}, 0, 4},

    // UTF-8.
    {"a character code page 437 has", "\xC3\xA9\xE2\x94\x80\xE2\x96\x88\xCF\x80", {"\x82\xC4\xDB\xE3."}, 0,
     4},
    {"a character it lacks", "\xE2\x82\xAC\xF0\x9F\x98\x80x", {"\xFE\xFEx."}, 0, 3},
    {"U+25D9 is glyph 0x0A, not a newline", "\xE2\x97\x99x", {"\x0Ax."}, 0, 2},
    {"the no-break space is 0xFF", "\xC2\xA0x", {"\xFFx."}, 0, 2},
    {"an overlong form is malformed", "\xE0\x80\xAF\xC0\xAFx", {"\xFE\xFE\xFE\xFE\xFEx."}, 0, 6},
    {"an overlong two-byte form", "\xC1\x81x", {"\xFE\xFEx."}, 0, 3},
    {"a surrogate is malformed", "\xED\xA0\x80x", {"\xFE\xFE\xFEx."}, 0, 4},
    {"past U+10FFFF is malformed", "\xF4\x90\x80\x80\xF5x", {"\xFE\xFE\xFE\xFE\xFEx."}, 0, 6},
    {"a lead byte cut short is one replacement", "\xE2\x94x\xF0\x9F\x98\x1b[31my", {"\xFEx\xFEy."}, 0, 4,
     {{0, 3, 0x04}}},
    {"a continuation alone", "\x80\xBFx", {"\xFE\xFEx."}, 0, 3},
    {"C1 controls are ignored", "a\xC2\x9B" "1mb\xC2\x85" "c", {"a1mbc."}, 0, 5},
    {"U+009F is a C1 control, U+00A0 is not", "a\xC2\x9F" "b\xC2\xA0", {"ab\xFF."}, 0, 3},

    // REP.
    {"REP repeats the last character", "x\x1b[3by", {"xxxxy."}, 0, 5},
    {"REP before any character does nothing", "\x1b[3bx", {"x."}, 0, 1},
    {"REP wraps as text does", "\x1b[1;79Hab\x1b[2b", {repeat(78, '.') + "ab", "bb."}, 1, 2},
    {"REP repeats the glyph shown", "\x1b(0q\x1b[2b", {"\xC4\xC4\xC4."}, 0, 3},
    {"REP after ESC c does nothing", "x\x1b" "c\x1b[2by", {"y "}, 0, 1},
};
// clang-format on

std::string describe_cursor(size_t r, size_t c)
{
    // A column equal to the width is no cell but the state in which the wrap is pending, so it is
    // printed as words.
    return "(" + std::to_string(r) + ", " + (c == columns() ? "full row" : std::to_string(c)) + ")";
}

#ifdef VGATEXT_FB
// A call's drawing, counted: whether the framebuffer was written before the
// call ended, as its mirror's callbacks from inside it see, and the
// pixels written twice.
struct Drawing {
    // Points at a local of draw_counted, so it may be followed only while a counted call runs.
    AccessCounter *counter;
    bool early;
} drawing;

void check_early(const char *, size_t, uint8_t)
{
    // Once true it stays true until draw_counted sets up the next call. A mirror callback gets no
    // pointer of the caller's, which is why the counter is reached through the global.
    drawing.early = drawing.early || drawing.counter->writes() != 0;
}

// Each call once, counted; what it drew other than once, at its end, or "".
std::string draw_counted(const std::vector<std::string> &calls)
{
    for (const std::string &call : calls) {
        // A new counter for each call, so that a pixel drawn by one call and again by the next
        // does not count as written twice.
        AccessCounter counter(*framebuffer);
        // Filled in before print_mirror is set, since check_early follows the pointer from its
        // first call on.
        drawing = {&counter, false};
        print_mirror = check_early;
        print_term(call.data(), call.size());
        // Unset before the returns below, after which the counter no longer exists.
        print_mirror = nullptr;
        if (drawing.early)
            return "the call drew before it ended";
        // Ending on the cells right is not enough: a call that drew a cell once for its text and
        // again for a scroll would pass the comparison of pixels, but is caught here.
        if (const size_t twice = counter.pixels_written_twice(); twice != 0)
            return "the call wrote " + std::to_string(twice) + " pixels twice";
    }
    return "";
}
#endif

#ifdef VGATEXT_FB
// The layout the rows run on now.
const Layout *layout_now = &LAYOUT;
// The layout that goes with framebuffer; a test that changes one has to change the other, or the
// reference draws for the wrong pixel format.
const Layout &shown_layout()
{
    return *layout_now;
}

// The row's looks, for the reference's drawing.
void expect_looks(const Case &c)
{
    // A look with a column takes one turn of the inner loop; one with ALL takes a turn for each
    // column. {24, ALL} on 80 columns fills the entries 1920 to 1999. The loop's col hides the
    // console's cursor column of the same name.
    for (const Look &k : c.looks)
        for (size_t col = k.col == ALL ? 0 : k.col; col < (k.col == ALL ? columns() : k.col + 1);
             ++col)
            reference::looks[k.row * columns() + col] =
                reference::Look{k.foreground, k.background, k.attributes};
}
#endif

// Runs a row; returns what differs, or "". The framebuffer's pixels, and
// how the call drew them, are checked where pixels is set.
std::string run(const Case &c, const std::vector<std::string> &calls,
                [[maybe_unused]] bool pixels = true)
{
    // The input is fed first and then checked in turn: cells, cursor, colours, answer, pixels. The
    // first difference fills why, and each later check is skipped once why is not empty, so the
    // message names the earliest thing that went wrong.
    start();
    std::string why;
#ifdef VGATEXT_FB
    // The else below belongs to the loop after the #endif: with VGATEXT_FB, either draw_counted
    // feeds the calls or the loop does. Without it the loop stands alone and pixels is not used.
    if (pixels)
        why = draw_counted(calls);
    else
#endif
        for (const std::string &call : calls)
            print_term(call.data(), call.size());
    for (size_t r = 0; r < rows() && why.empty(); ++r) {
        const std::string want = expected_row(c, r), got = shown_row(r);
        if (want != got) {
            // Both strings are columns() long and differ, so the search stops at a cell inside the
            // row.
            size_t at = 0;
            while (want[at] == got[at])
                ++at;
            char text[160];
            // The casts to uint8_t matter for glyphs of 0x80 and up: where char is signed, 0xC4
            // would otherwise be printed as ffffffc4.
            std::snprintf(text, sizeof text,
                          "cell (%zu, %zu) is %02x, the documentation gives %02x", r, at,
                          static_cast<uint8_t>(got[at]), static_cast<uint8_t>(want[at]));
            why = text;
        }
    }
    // The console keeps a pending wrap as col equal to the width, with row still the full row:
    // after 80 glyphs on row 0 the cursor is (0, 80).
    const size_t want_col = c.col == PENDING ? columns() : c.col;
    if (why.empty() && (row != c.row || col != want_col))
        why = "the cursor is at " + describe_cursor(row, col) + ", the documentation gives " +
              describe_cursor(c.row, want_col);
    for (const Colour &k : c.colours)
        if (why.empty() && color_at(k.row, k.col) != k.attribute) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "cell (%zu, %zu) has colour %02x, the documentation gives %02x", k.row,
                          k.col, color_at(k.row, k.col), k.attribute);
            why = text;
        }
    // An answer starts with ESC, which is cut from the message to keep it readable. The test for
    // empty comes first because substr(1) on an empty string throws.
    if (why.empty() && replies != c.reply)
        why = "the answer was \"" + replies.substr(replies.empty() ? 0 : 1) + "\", not \"" +
              c.reply.substr(c.reply.empty() ? 0 : 1) + "\" (ESC left out)";
#ifdef VGATEXT_FB
    // Comes last because the reference draws from buffer: only when the cells are known to be
    // right does a difference in pixels point at the drawing.
    if (why.empty() && pixels) {
        expect_looks(c);
        const std::string drawn = reference::difference(shown_layout(), framebuffer->pixels(),
                                                        reinterpret_cast<const uint8_t *>(buffer));
        // Cleared before the result is looked at, so that no way out leaves this row's looks to
        // the next one.
        reference::looks.clear();
        if (!drawn.empty())
            why = "the framebuffer does not show the cells: " + drawn;
    }
#endif
    return why;
}

TEST(Terminal, EachSequenceDoesWhatItsDocumentationSays)
{
    // A row that differs is reported with its name and the rest still run.
    for (const Case &c : CASES)
        EXPECT_EQ(run(c, {c.input}), "") << c.name;
}

// Any row fed in two calls, cut at every byte, gives the same cells: a
// sequence or a character may end in the next call.
TEST(Terminal, ASequenceMayEndInTheNextCall)
{
    for (const Case &c : CASES) {
        // A row of n bytes takes n - 1 runs, each filling and reading the whole screen. The row
        // with the string past the bound has 4101 bytes and would take 4100 of them.
        if (c.input.size() > 200)
            continue;
        // The cut starts at 1 and ends before the last byte's end, so both parts have at least one
        // byte.
        for (size_t cut = 1; cut < c.input.size(); ++cut) {
            // Passing false leaves out the counting and the comparison of pixels; cells, cursor,
            // colours and answers are still checked, against the same expectations as for one
            // call.
            const std::string why = run(c, {c.input.substr(0, cut), c.input.substr(cut)}, false);
            if (!why.empty()) {
                ADD_FAILURE() << c.name << ", cut after byte " << cut << ": " << why;
                // One failing cut is enough for a row; the later ones would mostly repeat it.
                break;
            }
        }
    }
}

TEST(Terminal, TheMirrorGetsTheTextAndItsColoursNotTheSequences)
{
    start();
    mirrored.clear();
    print_mirror = record_mirror;
    // Gives four pieces: "ab" in red, the newline, "cd" in the default colour, and the line
    // character. The two SGR sequences and the cursor movement leave no piece of their own.
    print_term_str("\x1b[31mab\x1b[0m\ncd\x1b[2;1H\xE2\x94\x80");
    print_mirror = nullptr;
    // An ASSERT, since the lines below index the first four entries.
    ASSERT_EQ(mirrored.size(), 4u);
    EXPECT_EQ(mirrored[0].bytes, "ab");
    EXPECT_EQ(mirrored[0].color, 0x04);
    EXPECT_EQ(mirrored[1].bytes, "\n");
    EXPECT_EQ(mirrored[2].bytes, "cd");
    EXPECT_EQ(mirrored[2].color, 0x07);
    // The mirror gets the glyph's byte in code page 437, not the three bytes of UTF-8 that were
    // sent.
    EXPECT_EQ(mirrored[3].bytes, "\xC4");

    // HT: the spaces of each move, as far as the stop it reached.
    const struct {
        const char *input;
        // The column the cursor is put on before the input, so that a tab can start near the right
        // edge without text before it.
        size_t from_col;
        // All pieces joined. "tab:" ends at column 4 and its tab gives 4 spaces, to 8; "A" ends at
        // 9 and its tab gives 7, to 16. From column 76 the next stop would be 80, past the grid,
        // so 3 spaces lead to column 79.
        std::string log;
    } tabs[] = {
        {"tab:\tA\tB\tCend", 0, "tab:    A       B       Cend"},
        {"\t\tx", 3, "     " + std::string(8, ' ') + "x"},
        {"\tz", 76, "   z"}, // to the last column, not past it
        {"\t\tz", 79, "z"},  // on the last column it stays
    };
    for (const auto &t : tabs) {
        start();
        // Set after start(), which puts the cursor home.
        col = t.from_col;
        mirrored.clear();
        print_mirror = record_mirror;
        print_term_str(t.input);
        print_mirror = nullptr;
        std::string log;
        // Joined before the comparison, so the test does not depend on how many calls the mirror
        // got for the same bytes.
        for (const Mirrored &m : mirrored)
            log += m.bytes;
        EXPECT_EQ(log, t.log) << t.input << " from column " << t.from_col;
    }
}

TEST(Terminal, CursorModeGoesThroughTheCursorCompanion)
{
    start();
    print_term_str("ab");
    EXPECT_EQ(cursor_calls.moved, 0) << "the hardware cursor is the kernel's until ?25h";
    // One call that shows the cursor and then moves it: the position recorded must be the one at
    // the end, row 3 and column 4 counted from 1, thus 2 and 3 below.
    print_term_str("\x1b[?25h\x1b[3;4H");
    EXPECT_EQ(cursor_calls.shown, 1);
    // At least one move, not exactly one: the test fixes where the cursor ends, not how often the
    // layer says so.
    EXPECT_GE(cursor_calls.moved, 1);
    EXPECT_EQ(cursor_calls.row, 2u);
    EXPECT_EQ(cursor_calls.col, 3u);
    // print_str moves the console's cursor without going through the terminal layer, from column 3
    // to 5. The empty print_term call after it has no bytes to act on and still has to pass the
    // new position on.
    print_str("ab");
    print_term("", 0);
    EXPECT_EQ(cursor_calls.row, 2u) << "an empty call leaves the hardware cursor on the cursor";
    EXPECT_EQ(cursor_calls.col, 5u) << "an empty call leaves the hardware cursor on the cursor";
    print_term_str("\x1b[?25l");
    EXPECT_EQ(cursor_calls.hidden, 1);
    // The count so far is kept, since what matters below is that a call made while the cursor is
    // hidden adds nothing to it.
    const int moved = cursor_calls.moved;
    print_term_str("x");
    EXPECT_EQ(cursor_calls.moved, moved) << "a hidden cursor is not moved";
    // Two literals, because a hex escape takes all the hex digits that follow: "\x1bc" would be
    // read as one escape, 0x1BC, and not as ESC and the letter c.
    print_term_str("\x1b"
                   "c");
    EXPECT_EQ(cursor_calls.shown, 2) << "ESC c shows the cursor ?25l hid";
}

// DECSCUSR: each steady or blinking form as its steady shape; another
// value, a private marker or another intermediate is no shape; ESC c and
// print_term_reset give the underline back, once a shape was set.
TEST(Terminal, CursorShapesGoThroughTheCursorCompanion)
{
    const struct {
        const char *input;
        // The calls expected, in order; an empty list requires that no shape was set at all.
        std::vector<int> shapes;
    } cases[] = {
        {"\x1b[ q", {PRINT_CURSOR_BLOCK}},
        {"\x1b[0 q\x1b[1 q\x1b[2 q", {PRINT_CURSOR_BLOCK, PRINT_CURSOR_BLOCK, PRINT_CURSOR_BLOCK}},
        {"\x1b[3 q\x1b[4 q", {PRINT_CURSOR_UNDERLINE, PRINT_CURSOR_UNDERLINE}},
        {"\x1b[5 q\x1b[6 q", {PRINT_CURSOR_BAR, PRINT_CURSOR_BAR}},
        {"\x1b[7 q\x1b[?2 q\x1b[2!q\x1b[2q", {}},
        {"\x1b[6 q\x1b"
         "c",
         {PRINT_CURSOR_BAR, PRINT_CURSOR_UNDERLINE}},
        {"\x1b"
         "c",
         {}},
    };
    for (const auto &c : cases) {
        start();
        print_term_reset();
        // The resets above give the underline back when the case before set a shape. Clearing
        // after them keeps that call out of this case's list.
        cursor_calls = {};
        print_term_str(c.input);
        EXPECT_EQ(cursor_calls.shapes, c.shapes) << c.input;
    }
    start();
    print_term_str("\x1b[2 q");
    // Drops the block shape just set, so that what is compared below is the call print_term_reset
    // makes by itself, without an ESC c in the input.
    cursor_calls = {};
    print_term_reset();
    EXPECT_EQ(cursor_calls.shapes, std::vector<int>{PRINT_CURSOR_UNDERLINE});
}

// The layer's cursor is the console's: a kernel's own calls and
// print_term go on from each other's.
TEST(Terminal, TheCursorIsTheConsoles)
{
    start();
    print_str("ab");
    print_term_str("\x1b[31mcd");
    print_str("e");
    // The letters stand side by side, so neither kind of call started again from a position of its
    // own.
    EXPECT_EQ(shown_row(0).substr(0, 6), "abcde.");
    EXPECT_EQ(color_at(0, 2), 0x04);
    EXPECT_EQ(color_at(0, 4), 0x04) << "the colour SGR set is the console's";
}

// After anything at all, ESC c and text show that text at the top left.
TEST(Terminal, ResetAfterAnyStateShowsText)
{
    // Each leaves something behind: a sequence, string or character not yet ended, 8-bit mode,
    // autowrap off, the line drawing set, a scroll region, or colours.
    const char *states[] = {"\x1b",     "\x1b[",  "\x1b[12;",  "\x1b[?",    "\x1b[1 ",
                            "\x1b]0;",  "\x1bP",  "\x1b(",     "\xE2\x94",  "\x1b%@",
                            "\x1b[?7l", "\x1b(0", "\x1b[5;9r", "\x1b[7;1m", "\x1b\xC3"};
    for (const char *state : states) {
        start();
        print_term_str(state);
        // In another call than the state, so the layer has to carry the state over and then drop
        // it. For the unfinished ones, the ESC must end what is open as well as start the reset.
        print_term_str("\x1b"
                       "cok");
        // The blank after "ok" shows that the screen was cleared, as start() had put a dot there.
        // The message skips the state's first byte if that is ESC; "\xE2\x94" is printed from its
        // start.
        EXPECT_EQ(shown_row(0).substr(0, 3), "ok ")
            << "after \"" << state + (*state == 0x1b) << "\"";
        EXPECT_EQ(color_at(0, 0), 0x07);
    }
}

#ifdef VGATEXT_FB
// Under print_hold a print_term call draws nothing, however it scrolls and
// colours, and print_show draws what it stored; so do the rows of the
// table, held one after another and shown once.
// The rows whose cells a framebuffer shows in the pen's own colours and
// attributes, at every depth: each channel rounded as it takes it.
TEST(Terminal, LooksAtEveryDepth)
{
    // Kept to be attached again at the end, since the framebuffers made in the loop last for one
    // turn each.
    GuardedFramebuffer *const shown = framebuffer;
    for (const Layout &l : OTHER_DEPTHS) {
        GuardedFramebuffer fb(l, true);
        const PrintFramebuffer d = fb.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
        framebuffer = &fb;
        // run() reads the layout through shown_layout(), so pixels are compared in this depth's
        // format.
        layout_now = &l;
        for (const Case &c : CASES) {
            // Rows without looks are left out here; the test over the whole table runs them on the
            // 32-bit layout.
            if (!c.looks.empty()) {
                EXPECT_EQ(run(c, {c.input}), "") << c.name << ", " << l.name;
            }
        }
        // Checked while the framebuffer still exists: nothing was written beside its pixels.
        EXPECT_TRUE(fb.intact()) << l.name;
    }
    framebuffer = shown;
    layout_now = &LAYOUT;
    // The console still refers to the last framebuffer of the loop, which is gone by now, so the
    // shared one is attached before another test draws.
    const PrintFramebuffer d = shown->description();
    ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
}

// A palette entry changed: the cells that show it drawn again, and no
// other; the default colours the same.
TEST(Terminal, APaletteChangeDrawsTheCellsThatShowIt)
{
    start();
    // x is red by its palette index and z is the same red given as a direct colour, so a change of
    // the entry must reach x and leave z. "default" is the 7 cells in the default foreground; the
    // dots of start() are not among them.
    print_term_str("\x1b[31mx\x1b[32my\x1b[38;2;170;0;0mz\x1b[m\x1b[2;1Hdefault");
    struct Step {
        const char *what;
        unsigned index;
        uint32_t rgb;
        // The steps build on each other: each starts from the colours the one before left, so
        // their order matters.
        size_t cells;      // drawn again
        uint32_t red;      // as x shows it then
        uint32_t standard; // the default foreground, as row 1 shows it
    };
    const Step steps[] = {
        {"red, which x shows", PRINT_COLOR_RED, 0x123456, 1, 0x123456, GREY},
        {"red again, unchanged", PRINT_COLOR_RED, 0x123456, 0, 0x123456, GREY},
        {"the default foreground", PRINT_DEFAULT_FOREGROUND, 0x00FF00, 7, 0x123456, 0x00FF00},
        {"an entry no cell shows", 200, 0xFFFFFF, 0, 0x123456, 0x00FF00},
        {"red back to its first colour", PRINT_COLOR_RED, PRINT_PALETTE_RESET, 1, 0xAA0000,
         0x00FF00},
    };
    for (const Step &step : steps) {
        AccessCounter counter(*framebuffer);
        // Returns 1 for an index it takes, even in the second step, where the colour is the same
        // and nothing is drawn.
        EXPECT_EQ(print_set_palette(step.index, step.rgb, 0), 1) << step.what;
        // A cell is 8 by 16 pixels of 4 bytes, 512 bytes: one cell for red, 3584 bytes for the 7
        // letters of "default". An exact count also rules out another cell drawn and a pixel
        // written twice.
        EXPECT_EQ(counter.bytes_written(), step.cells * 8 * 16 * 4) << step.what;
        // The cells are redrawn from what the console stores, without reading the framebuffer
        // back.
        EXPECT_EQ(counter.reads(), 0u) << step.what;
        // Serves only to carry the looks to expect_looks; it is not run, since start() would undo
        // the step.
        Case c{step.what, "", {"."}, 0, 0};
        // The direct colour of z is expected to be 0xAA0000 in every step, whatever red has
        // become.
        c.looks = {{0, 0, step.red, 0}, {0, 2, 0xAA0000, 0}};
        for (size_t col = 0; col < 7; ++col)
            c.looks.push_back({1, col, step.standard, 0});
        expect_looks(c);
        EXPECT_EQ(reference::difference(LAYOUT, framebuffer->pixels(),
                                        reinterpret_cast<const uint8_t *>(buffer)),
                  "")
            << step.what;
        reference::looks.clear();
    }
    // PRINT_DEFAULT_BACKGROUND is the last index taken; the next one is refused with 0.
    EXPECT_EQ(print_set_palette(PRINT_DEFAULT_BACKGROUND + 1, 0, 0), 0) << "an index past them";
    print_set_palette(PRINT_DEFAULT_FOREGROUND, PRINT_PALETTE_RESET, 0);
}

// A kernel's own pen, through the cell operations with PRINT_PEN: a
// colour that is neither PRINT_RGB nor an index is the default, and
// print_cell_pen reads back what the cell shows.
TEST(Terminal, AKernelsPenOfAColourThatIsNeitherIsTheDefault)
{
    start();
    // The pen is the console's global state, so it is put back right after the one glyph is
    // written.
    const PrintPen saved = print_pen;
    print_pen = PrintPen{0x03123456, PRINT_RGB(1, 2, 3), PRINT_UNDERLINE};
    // PRINT_PEN makes the cell take its colours and attributes from print_pen.
    print_glyphs(0, 0, "x", 1, PRINT_PEN);
    print_pen = saved;
    PrintPen pen{};
    ASSERT_EQ(print_cell_pen(0, 0, &pen), 1);
    // Reads back as the default foreground, not as the value stored in the pen, while the valid
    // background and the underline come back as they were given.
    EXPECT_EQ(pen.foreground, PRINT_DEFAULT_FOREGROUND);
    EXPECT_EQ(pen.background, PRINT_RGB(1, 2, 3));
    EXPECT_EQ(pen.attributes, PRINT_UNDERLINE);
    // Entry 0 is the cell at row 0, column 0; the default foreground shows there as GREY.
    reference::looks[0] = reference::Look{GREY, 0x010203, PRINT_UNDERLINE};
    EXPECT_EQ(reference::difference(LAYOUT, framebuffer->pixels(),
                                    reinterpret_cast<const uint8_t *>(buffer)),
              "");
    reference::looks.clear();
}

// UTF-8 as UTF-8 encodes a character.
std::string utf8(uint32_t c)
{
    std::string out;
    // Picks the shortest form that holds the character. Surrogates and values past U+10FFFF are
    // not refused, so the caller must not pass them.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // A shift binds tighter than the bitwise operators, so this is 0xC0 | (c >> 6): U+00E9
        // gives C3 A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2500 gives E2 94 80: the top 4 bits in the lead byte, then 6 bits in each of the two
        // that follow.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+1F600 gives F0 9F 98 80; its top 3 bits are 0, so the lead byte is F0 alone.
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The byte code page 437 has for a character, or none (-1).
int cp437_byte(uint32_t c)
{
    // Printable ASCII is its own byte. 0x7F is left to the search, because that byte has a glyph
    // in the table that is not the character U+007F.
    if (c >= 0x20 && c < 0x7F)
        return static_cast<int>(c);
    // Searches the glyphs of 0x01 to 0x1F and of 0x7F to 0xFF; byte 0 is passed over and the
    // printable bytes between were dealt with above. U+25D9 is found at 0x0A and U+2500 at 0xC4.
    for (int b = 0; b < 256; ++b)
        if ((b < 0x20 && b != 0 && cp437::LOW_GLYPHS[b] == c) ||
            (b >= 0x7F && cp437::HIGH_GLYPHS[b - 0x7F] == c))
            return b;
    return -1;
}

// With each of Debian's fonts set, every character of its table that
// the terminal prints, written through print_term, shows the font's
// glyph for it, and characters it lacks, malformed input and U+FFFD the
// font's replacement glyph; buffer holds the code page 437 byte, or the
// replacement's. A screen at a time, on a full grid at 1920x1080.
TEST(Terminal, AFontShowsEachCharacterOfItsTable)
{
    GuardedFramebuffer *const shown = framebuffer;
    const Layout big = {"1920x1080x32", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8};
    GuardedFramebuffer fb(big, true);
    // Sized for cells of 6 by 12 pixels, the smallest font in the list, so one block serves each
    // font: at most 320 columns and 90 rows.
    GridMemory memory{PRINT_GRID_BYTES_OF(1920, 1080, 1, 6, 12)};
    const PrintFramebuffer d = fb.description();
    ASSERT_EQ(print_attach_grid(&d, 1, memory.at(), memory.bytes()), PRINT_FRAMEBUFFER_ATTACHED);
    framebuffer = &fb;
    layout_now = &big;
    for (const char *name : {"Uni2-Terminus32x16", "Uni2-Terminus16", "Lat15-Terminus32x16",
                             "Uni2-Terminus12x6", "Uni2-Terminus28x14"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = read_file(std::string(FONT_DIR "/") + name + ".psf");
        // The test reads the font file itself, apart from print_set_font, so the reference does
        // not repeat a mistake the console makes in reading it.
        const TestFont font = read_test_font(bytes);
        ASSERT_EQ(print_set_font(bytes.data(), bytes.size()), PRINT_FONT_SET);
        reference::set_font(&font);
        // Whole cells only: with 16 by 32 pixels, 1920 / 16 is 120 columns and 1080 / 32 is 33
        // rows, the 24 lines of pixels left over belonging to no cell.
        const Shape shape{1920 / font.width, 1080 / font.height, 1};
        ASSERT_EQ(print_columns, shape.cols);
        std::vector<uint32_t> codes;
        for (const auto &[code, glyph] : font.glyph_for)
            if (code >= 0xA0 || (code >= 0x20 && code < 0x7F)) // not a control
                codes.push_back(code);
        // Two characters the fonts are expected to lack, and U+FFFD. They go through the same path
        // as the rest, where a character missing from the table gives the replacement glyph.
        for (const uint32_t lacking : {0x4E2Du, 0x1F600u, 0xFFFDu})
            codes.push_back(lacking);
        // One row less than the grid, so that a full screen of characters never reaches a wrap on
        // the bottom row, which would scroll and shift the cells from where they are expected.
        const size_t per_screen = shape.cols * (shape.rows - 1);
        for (size_t first = 0; first < codes.size(); first += per_screen) {
            start();
            // Blanks the dots of start(), so that cells past the last character match the blanks
            // in want.
            std::string stream = "\x1b[2J\x1b[H";
            std::vector<uint8_t> want(shape.cols * shape.rows * 2);
            for (size_t i = 0; i < want.size(); i += 2) {
                want[i] = ' ';
                // The console's current colour, which start() has just set.
                want[i + 1] = color;
            }
            // Entries go by cell, so those of the screen before would apply to other characters
            // here.
            reference::own_glyphs.clear();
            size_t k = 0;
            const auto expect = [&](uint32_t code, bool in_table) {
                // For malformed input in_table is false and the code given is not looked at: the
                // result is -1, thus the replacement's byte and glyph.
                const int byte = in_table ? cp437_byte(code) : -1;
                want[2 * k] = static_cast<uint8_t>(byte >= 0 ? byte : PRINT_TERM_REPLACEMENT);
                if (byte < 0) {
                    const auto it = font.glyph_for.find(code);
                    // buffer can hold only a byte, so a character without one in code page 437
                    // stands there as the replacement, while the glyph to be drawn is noted here
                    // from the font's own table.
                    reference::own_glyphs[k] =
                        in_table && it != font.glyph_for.end() ? it->second : font.replacement();
                }
                ++k;
            };
            for (size_t i = first; i < codes.size() && i < first + per_screen; ++i) {
                stream += utf8(codes[i]);
                expect(codes[i], true);
            }
            // On the last screen only, and only if three more cells fit in the rows counted above.
            if (first + per_screen >= codes.size() && k + 3 <= per_screen) {
                stream += "\xC3(\x80"; // a lead cut short, then the '(', and a continuation alone
                expect(0, false);
                expect('(', true);
                expect(0, false);
            }
            print_term(stream.data(), stream.size());
            // Compares characters and colours alike. An ASSERT, because the pixels below are drawn
            // from want, which says nothing useful if the cells already differ.
            ASSERT_EQ(std::memcmp(buffer, want.data(), want.size()), 0) << "the cells' bytes";
            ASSERT_EQ(reference::difference(big, shape, fb.pixels(), want.data()), "")
                << "the characters from " << first;
        }
    }
    // The font is dropped on the console and in the reference before the shared framebuffer
    // returns; the palette test, for one, counts on cells of 8 by 16 pixels.
    ASSERT_EQ(print_set_font(nullptr, 0), PRINT_FONT_SET);
    reference::set_font(nullptr);
    reference::own_glyphs.clear();
    EXPECT_TRUE(fb.intact() && memory.intact());
    framebuffer = shown;
    layout_now = &LAYOUT;
    const PrintFramebuffer back = shown->description();
    ASSERT_EQ(print_attach_framebuffer(&back), PRINT_FRAMEBUFFER_ATTACHED);
}

// Where the framebuffer differs from what attaching it again draws of
// the cells and their looks, or "".
std::string drawn_as_attaching_draws()
{
    // A copy is needed because attaching draws into the same memory. Afterwards the framebuffer
    // holds the fresh drawing, whatever the comparison says.
    const std::vector<uint8_t> now(framebuffer->pixels(), framebuffer->pixels() + LAYOUT.bytes());
    const PrintFramebuffer d = framebuffer->description();
    if (print_attach_framebuffer(&d) != PRINT_FRAMEBUFFER_ATTACHED)
        return "the framebuffer did not attach again";
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != framebuffer->pixels()[i])
            return "byte " + std::to_string(i) + " differs";
    return "";
}

TEST(Terminal, HeldCallsDrawNothingUntilShown)
{
    start();
    const std::vector<uint8_t> before(framebuffer->pixels(),
                                      framebuffer->pixels() + LAYOUT.bytes());
    print_hold();
    // The rows run on from each other with no start() between them. What they show is not checked
    // here, only that the framebuffer stays as it was and later agrees with the cells.
    for (const Case &c : CASES)
        print_term_str(c.input.c_str());
    // 30 lines on 25 rows, so the screen scrolls while drawing is held.
    for (int line = 0; line < 30; ++line)
        print_term_str("\x1b[33mheld\x1b[0m a line of the log\n");
    EXPECT_EQ(std::memcmp(before.data(), framebuffer->pixels(), before.size()), 0)
        << "a held call drew";
    print_show();
    EXPECT_EQ(drawn_as_attaching_draws(), "");
    print_term_str("\x1b[2;3Hshown at once");
    EXPECT_EQ(drawn_as_attaching_draws(), "") << "after print_show, a call draws as it ends";
}
#endif

} // namespace

#ifdef VGATEXT_FB
// The framebuffer attached for every row, at 80x25.
class Attached : public testing::Environment {
public:
    void SetUp() override
    {
        // Made in SetUp, which GoogleTest runs before the first test, and kept for the whole run.
        framebuffer = new GuardedFramebuffer(LAYOUT, true);
        const PrintFramebuffer d = framebuffer->description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
    }
    void TearDown() override
    {
        // Runs after the last test, so it covers the writes of the whole run.
        EXPECT_TRUE(framebuffer->intact()) << "a byte beside the framebuffer's pixels changed";
    }
};
// The initialiser runs before main and so registers the environment in time. GoogleTest takes
// ownership of the object, which must not be deleted here.
const testing::Environment *const attached = testing::AddGlobalTestEnvironment(new Attached);
#else
// The text console's counterpart of Attached: one guarded screen, shared by the whole run.
class OnScreen : public testing::Environment {
public:
    void SetUp() override
    {
        screen = new GuardedScreen(false);
        // Points the console at the guarded memory before a test writes its first cell; glyph_at
        // and color_at read through the same pointer.
        buffer = screen->cells();
    }
    void TearDown() override
    {
        EXPECT_TRUE(screen->intact()) << "a byte beside the screen changed";
    }
};
const testing::Environment *const on_screen = testing::AddGlobalTestEnvironment(new OnScreen);
#endif

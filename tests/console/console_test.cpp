// SPDX-License-Identifier: MIT
// Behaviour of the console object, on an aligned and on an odd screen.
// Each table row is one case; a failure names its row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model.h"
#include "screen.h"
#include "vgatext.h"

// Defined in plain C, so it needs C linkage here to link. It returns the text of the first failed
// expectation, or null when all hold.
extern "C" const char *c_api_check(Char *screen);

namespace {

// The state as the object was loaded, read before any test runs.
struct Loaded {
    Char *buffer;
    size_t row, col;
    uint8_t color;
};
// Copied during static initialisation, before main starts the tests. The live variables cannot
// serve for this check, as the tests overwrite them.
const Loaded loaded{buffer, row, col, color};

// The high four bits are the background and the low four the foreground: 0 for black, 15 for
// white.
constexpr uint8_t WHITE_ON_BLACK = 0x0F;
constexpr uint8_t DOT_ATTR = 0x07; // what the fixture's untouched cells hold

// Runs each test on two screens: the parameter is false for an aligned one and true for an odd
// one. The expectations are the same for both, so a path that depends on alignment must not change
// the result.
class Console : public testing::TestWithParam<bool> {
protected:
    GuardedScreen screen{GetParam()};

    // Runs before each test, and table tests also call it in their loops to start a case afresh.
    // Those cases count on the cursor being at row 0, column 0 and the colour being white on black
    // afterwards.
    void SetUp() override
    {
        fill(0, 25, '.', DOT_ATTR);
        reset_console(screen);
    }
    // Runs once after the whole test body, so for a table test it tells that some case wrote
    // outside the screen, but not which one.
    void TearDown() override
    {
        EXPECT_TRUE(screen.intact()) << "a byte outside the screen changed";
    }

    // Fills rows [from_row, to_row) by storing the cells directly. The console is not involved, so
    // its cursor and colour stay as they are.
    void fill(size_t from_row, size_t to_row, uint8_t glyph, uint8_t attr)
    {
        for (size_t i = from_row * 80; i < to_row * 80; ++i)
            screen.cells()[i] = Char{glyph, attr};
    }
    Char at(size_t r, size_t c) const { return screen.cells()[r * 80 + c]; }
    std::string text(size_t r) const
    {
        std::string s;
        for (size_t c = 0; c < 80; ++c)
            s += static_cast<char>(at(r, c).character);
        return s;
    }
    // Goes by the string's size, so a NUL inside it reaches print_char like any other byte.
    static void feed(const std::string &bytes)
    {
        for (char b : bytes)
            print_char(b);
    }
};

// Repeats s n times; zero gives an empty string.
std::string operator*(const std::string &s, size_t n)
{
    std::string out;
    while (n--)
        out += s;
    return out;
}

// -- Text, newline and the deferred wrap -----------------------------------

struct TextCase {
    const char *name;
    std::string input;
    // The cursor expected after the input. A col of 80 means that the row is full and the wrap
    // still pending: the cursor moves to the next row only with the next character or newline.
    size_t row, col;
    // The text each row starts with, in white on black; the rest of the
    // screen keeps the fixture's dots.
    std::vector<std::string> rows;
};

// Must stay above text_cases, which copies it: objects in one file are initialised in the order of
// their definitions.
const std::string A80 = std::string("a") * 80;

// Inputs holding a NUL give their length explicitly, since a string built from a bare literal
// would end at the NUL. For the wrap, 80 letters leave the cursor at 0,80; a following 'b' first
// moves it to 1,0, is stored there and leaves it at 1,1. A '\n' at 0,80 also goes to 1,0, so it
// adds no empty line. An empty string in the last column stands for a row whose dots are all kept.
const TextCase text_cases[] = {
    {"two_letters", "Hi", 0, 2, {"Hi"}},
    {"newline_writes_no_cell", "\n", 1, 0, {}},
    {"full_row_defers_the_wrap", A80, 0, 80, {A80}},
    {"newline_after_full_row_breaks_once", A80 + "\n", 1, 0, {A80}},
    {"char_after_full_row_wraps", A80 + "b", 1, 1, {A80, "b"}},
    {"newline_then_char_after_full_row", A80 + "\nb", 1, 1, {A80, "b"}},
    {"empty_line", "a\n\nb", 2, 1, {"a", "", "b"}},
    {"control_bytes_are_glyphs",
     std::string("\r\t\b\x1b\x7f\x80\xff", 7),
     0,
     7,
     {std::string("\r\t\b\x1b\x7f\x80\xff", 7)}},
    {"nul_is_a_glyph", std::string("x\0y", 3), 0, 3, {std::string("x\0y", 3)}},
    {"nothing", "", 0, 0, {}},
    {"bottom_row_full_does_not_scroll",
     std::string("\n") * 24 + std::string("z") * 80,
     24,
     80,
     {"", "", "", "", "",
      "", "", "", "", "",
      "", "", "", "", "",
      "", "", "", "", "",
      "", "", "", "", std::string("z") * 80}},
};

TEST_P(Console, TextTable)
{
    // Held by print_hold too: the cells are stored as the calls go.
    for (const TextCase &tc : text_cases)
        for (bool held : {false, true})
            for (bool via_str : {false, true}) {
                // print_str ends at the first NUL, so it cannot deliver these inputs whole.
                if (via_str && tc.input.find('\0') != std::string::npos)
                    continue;
                SCOPED_TRACE(std::string(tc.name) +
                             (via_str ? " via print_str" : " via print_char") +
                             (held ? ", held" : ""));
                // All eight combinations of a case share one fixture, so the screen and cursor are
                // restored before each.
                SetUp();
                if (held)
                    print_hold();
                if (via_str)
                    print_str(tc.input.c_str());
                else
                    feed(tc.input);
                EXPECT_EQ(row, tc.row);
                EXPECT_EQ(col, tc.col);
                for (size_t r = 0; r < 25; ++r) {
                    // Rows after the last one listed must still hold nothing but dots, which
                    // catches text stored on a wrong row.
                    const std::string want = r < tc.rows.size() ? tc.rows[r] : "";
                    // An expected row must not be longer than 80 characters, or the subtraction
                    // wraps round to a huge count.
                    std::string want_text = want + std::string(80 - want.size(), '.');
                    EXPECT_EQ(text(r), want_text) << "row " << r;
                    for (size_t c = 0; c < 80; ++c)
                        if (at(r, c).color != (c < want.size() ? WHITE_ON_BLACK : DOT_ATTR)) {
                            // One report per row is enough; the break stops a wrongly coloured row
                            // from giving up to 80 failures.
                            ADD_FAILURE() << "attribute of row " << r << " col " << c;
                            break;
                        }
                }
                // Pairs with print_hold above, so that a hold does not last into the next case. It
                // comes after the checks, which must see the cells stored while the hold is still
                // on.
                print_show();
            }
}

TEST_P(Console, LongStringWrapsAndScrolls)
{
    std::string s;
    for (size_t i = 0; i < 2600; ++i)
        s += static_cast<char>('A' + i % 26);
    print_str(s.c_str());
    // 2600 characters are 32 full rows and 40 more: 8 rows scrolled off.
    EXPECT_EQ(row, 24u);
    EXPECT_EQ(col, 40u);
    for (size_t r = 0; r < 25; ++r)
        for (size_t c = 0; c < 80; ++c) {
            // Byte shown at this cell after 8 rows have gone. The top left cell shows byte 640;
            // row 24, column 39 shows byte 2599, the last; column 40 gives 2600, past the end, so
            // from there on the row must hold the blanks that scrolling brought in.
            const size_t i = (r + 8) * 80 + c;
            const Char want = i < s.size() ? Char{static_cast<uint8_t>(s[i]), WHITE_ON_BLACK}
                                           : Char{' ', WHITE_ON_BLACK};
            ASSERT_EQ(at(r, c).character, want.character) << "row " << r << " col " << c;
            ASSERT_EQ(at(r, c).color, want.color) << "row " << r << " col " << c;
        }
}

// -- Text in runs -------------------------------------------------------------

// print_str and print_text from every column, of lengths about the groups
// of four cells and a row, on a middle and the bottom row, plain and with a
// '\n' or (for print_text) a NUL inside: screen and cursor as the model,
// byte by byte, gives them.
TEST_P(Console, TextFromEveryColumnAsByteByByte)
{
    const size_t lengths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,   11,
                              12, 13, 79, 80, 81, 83, 84, 85, 160, 163};
    const size_t inserts[] = {SIZE_MAX, 0, 1, 3, 4, 5, 77, 80}; // SIZE_MAX: none
    // The byte inserted, and the call: print_str cannot take a NUL.
    const struct {
        char special;
        bool counted;
    } ways[] = {{'\n', false}, {'\n', true}, {'\0', true}};
    // The reference: it is given the same screen, cursor and colour as the console, then takes the
    // same bytes one at a time.
    Model model;
    std::string failure;
    // Column 80 is included, as it is the state of a full row with its wrap pending. A failure
    // ends the column loop only after the current column is done, so the message kept is that of
    // the last mismatch in that column.
    for (size_t start_row : {12, 24})
        for (size_t start_col = 0; start_col <= 80 && failure.empty(); ++start_col)
            for (size_t length : lengths)
                for (size_t insert : inserts)
                    for (const auto &way : ways) {
                        // Skips an insert that would lie beyond the text. Without an insert the
                        // NUL variant would repeat the counted '\n' one, byte for byte.
                        if ((insert != SIZE_MAX && insert >= length) ||
                            (insert == SIZE_MAX && way.special == '\0'))
                            continue;
                        std::string text;
                        // Bit 5 of the index switches to lower case: byte 6 is 'G', byte 32 is
                        // 'g'. Bytes 32 apart thus always differ in case, and a group copied from
                        // the wrong place shows.
                        for (size_t i = 0; i < length; ++i)
                            text += static_cast<char>(i == insert ? way.special
                                                                  : 'A' + i % 26 + (i & 32));
                        // Every case starts from a fresh pattern, since the one before has written
                        // on the screen and may have scrolled it.
                        screen.fill_pattern(static_cast<uint32_t>(start_col + length));
                        row = start_row;
                        col = start_col;
                        color = 0x3C;
                        // Has to come before the print call: the model starts from the screen and
                        // cursor as they are now.
                        model.load(screen.bytes(), row, col, color);
                        for (char c : text)
                            model.put(static_cast<uint8_t>(c));
                        if (way.counted)
                            print_text(text.data(), text.size());
                        else
                            print_str(text.c_str());
                        const long cell = model.mismatch(screen.bytes());
                        // A negative cell means that the screens agree. The cursor needs its own
                        // check: column 80 of one row and column 0 of the next can go with
                        // identical cells.
                        if (cell >= 0 || row != model.row || col != model.col)
                            failure = std::string(way.counted ? "print_text" : "print_str") +
                                      " from row " + std::to_string(start_row) + " col " +
                                      std::to_string(start_col) + ", " + std::to_string(length) +
                                      " bytes, " + (way.special == '\n' ? "'\\n'" : "NUL") +
                                      " at " + std::to_string(insert) + ": cell " +
                                      std::to_string(cell) + ", cursor " + std::to_string(row) +
                                      "," + std::to_string(col) + " where the model has " +
                                      std::to_string(model.row) + "," + std::to_string(model.col);
                    }
    EXPECT_EQ(failure, "");
}

// print_glyphs from every column, on a middle and the bottom row, with
// and without PRINT_PRINTABLE, and with a byte that is not printable ASCII
// at places in and across a group: it stores up to the row's end (or
// that byte), returns the count, and changes no other cell.
TEST_P(Console, GlyphsFromEveryColumnStopAtTheRowsEnd)
{
    const size_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 79, 80, 81, 100};
    const size_t inserts[] = {SIZE_MAX, 0, 1, 3, 4, 6, 7, 8, 11, 12, 15, 16, 40, 77, 79};
    // None of these is printable ASCII. Without PRINT_PRINTABLE they are stored as glyphs like the
    // rest; with it, the first one ends the run.
    const char others[] = {'\x1b', '\x7f', '\n', '\x80', '\0'};
    std::string failure;
    // Column 80 is left out here, unlike in the test above: print_glyphs is given a cell to start
    // at, and a row has none there.
    for (size_t start_row : {12, 24})
        for (size_t start_col = 0; start_col < 80 && failure.empty(); ++start_col)
            for (size_t length : lengths)
                for (size_t insert : inserts)
                    for (unsigned flags : {0u, PRINT_PRINTABLE}) {
                        if (insert != SIZE_MAX && insert >= length)
                            continue;
                        std::string text;
                        // The other bytes cycle through the 95 printable characters from space to
                        // '~'. From column 0, byte 14 gives 98 % 95 = 3, which is '#'.
                        for (size_t i = 0; i < length; ++i)
                            text += i == insert ? others[(start_col + i) % sizeof others]
                                                : static_cast<char>(' ' + (i * 7 + start_col) % 95);
                        screen.fill_pattern(static_cast<uint32_t>(start_col * 3 + length));
                        // Copied after the pattern is laid and before the call; only the cells
                        // that should be stored are then changed in it.
                        std::vector<uint8_t> expected(screen.bytes(),
                                                      screen.bytes() + GuardedScreen::BYTES);
                        // The smaller of the length and the room left in the row: from column 77,
                        // 5 bytes store 3. With PRINT_PRINTABLE and another byte at index 1, only
                        // 1 is stored. With no insert, SIZE_MAX is never below the count, so it
                        // does not shorten the run.
                        size_t stored = length < 80 - start_col ? length : 80 - start_col;
                        if (flags != 0 && insert < stored)
                            stored = insert;
                        for (size_t i = 0; i < stored; ++i) {
                            // A cell is two bytes, glyph first and attribute second. Row 12,
                            // column 5 is cell 965, so bytes 1930 and 1931.
                            expected[(start_row * 80 + start_col + i) * 2] =
                                static_cast<uint8_t>(text[i]);
                            expected[(start_row * 80 + start_col + i) * 2 + 1] = 0x3C;
                        }
                        color = 0x3C;
                        const size_t returned =
                            print_glyphs(start_row, start_col, text.data(), text.size(), flags);
                        // Finds the first cell that differs, over the whole screen; it ends at the
                        // cell count when there is none.
                        size_t cell = 0;
                        while (cell < GuardedScreen::BYTES / 2 &&
                               expected[cell * 2] == screen.bytes()[cell * 2] &&
                               expected[cell * 2 + 1] == screen.bytes()[cell * 2 + 1])
                            ++cell;
                        if (returned != stored || cell != GuardedScreen::BYTES / 2)
                            failure = std::string(flags != 0 ? "PRINT_PRINTABLE" : "plain") +
                                      " from row " + std::to_string(start_row) + " col " +
                                      std::to_string(start_col) + ", " + std::to_string(length) +
                                      " bytes, another at " +
                                      (insert == SIZE_MAX ? "none" : std::to_string(insert)) +
                                      ": returned " + std::to_string(returned) + " of " +
                                      std::to_string(stored) + ", first wrong cell " +
                                      std::to_string(cell);
                    }
    EXPECT_EQ(failure, "");
}

// A text that ends against an inaccessible page, from columns in and
// across a group: nothing past its NUL, or its length, is read.
TEST_P(Console, TextIsReadOnlyToItsEnd)
{
    const GuardedPage memory;
    for (size_t length = 0; length <= 9; ++length)
        for (size_t start_col = 0; start_col < 8; ++start_col) {
            // Puts the NUL on the last readable byte: for length 3 the text starts at end() - 4
            // and its NUL is at end() - 1. Reading one byte more would fault.
            char *const terminated = memory.end() - length - 1;
            std::memset(terminated, 'r', length);
            terminated[length] = '\0';
            col = start_col;
            print_str(terminated);
            EXPECT_EQ(col, start_col + length);
            // Here the last counted byte touches the inaccessible page, with no NUL to spare. For
            // length 0 the pointer is end() itself, which must not be read at all.
            char *const counted = memory.end() - length;
            col = start_col;
            print_text(counted, length);
            EXPECT_EQ(col, start_col + length);
        }
}

// -- Scrolling --------------------------------------------------------------

struct ScrollCase {
    const char *name;
    size_t start_col;
    std::string input;  // fed through print_char on row 24
    size_t shift;       // rows scrolled
    std::string bottom; // what row 24 starts with; the rest is blank
    // The column expected afterwards; the row stays 24 in each case.
    size_t end_col;
};

// A newline at column 80 scrolls once, not twice, because it takes the place of the pending wrap.
// In the last case 'u' and 'v' fill columns 78 and 79, 'w' brings the scroll, and "wxyz" lands in
// columns 0 to 3, leaving the cursor at 4.
const ScrollCase scroll_cases[] = {
    {"newline_on_bottom_row", 5, "\n", 1, "", 0},
    {"newline_on_full_bottom_row", 80, "\n", 1, "", 0},
    {"char_on_full_bottom_row", 80, "x", 1, "x", 1},
    {"two_newlines", 0, "\n\n", 2, "", 0},
    {"text_across_the_bottom_row_end", 78, "uvwxyz", 1, "wxyz", 4},
};

TEST_P(Console, ScrollTable)
{
    // Differs from the attribute of every row filled below, which run 0x01, 0x12, 0x23 up to 0xEF,
    // so cells written or blanked by the console stand apart from moved ones.
    constexpr uint8_t NEW_COLOR = 0x4E;
    for (const ScrollCase &sc : scroll_cases) {
        SCOPED_TRACE(sc.name);
        // Row r holds its letter in its own attribute, so a moved cell shows
        // where it came from and that it kept its colour.
        for (size_t r = 0; r < 25; ++r)
            fill(r, r + 1, static_cast<uint8_t>('A' + r),
                 static_cast<uint8_t>(0x11 * (r % 15) + 1));
        // The tail of row 24 that the input overwrites before scrolling.
        for (size_t c = sc.start_col; c < 80; ++c)
            screen.cells()[24 * 80 + c] = Char{'A' + 24, 0x11 * (24 % 15) + 1};
        row = 24;
        col = sc.start_col;
        color = NEW_COLOR;
        // What the screen holds just before it scrolls. It is built before feed, while col is
        // still the start column: from 78, "uvwxyz" changes only cells 1998 and 1999, and those
        // two must turn up on row 23.
        std::vector<Char> before(screen.cells(), screen.cells() + 2000);
        // Characters written on row 24 before the scroll move up with it.
        for (size_t i = 0; i < sc.input.size() && sc.input[i] != '\n' && col + i < 80; ++i)
            before[24 * 80 + col + i] = Char{static_cast<uint8_t>(sc.input[i]), NEW_COLOR};

        feed(sc.input);

        EXPECT_EQ(row, 24u);
        EXPECT_EQ(col, sc.end_col);
        // The rows that survive: row r must now hold what was shift rows below it, glyph and
        // attribute.
        for (size_t r = 0; r + sc.shift < 25; ++r)
            for (size_t c = 0; c < 80; ++c) {
                const Char want = before[(r + sc.shift) * 80 + c];
                ASSERT_EQ(at(r, c).character, want.character) << "row " << r << " col " << c;
                ASSERT_EQ(at(r, c).color, want.color) << "row " << r << " col " << c;
            }
        // The rows that came in at the bottom must be blank in the current colour, not in that of
        // the old row 24. Only row 24 can hold text; with two newlines both 23 and 24 are blank.
        for (size_t r = 25 - sc.shift; r < 25; ++r)
            for (size_t c = 0; c < 80; ++c) {
                const uint8_t glyph = r == 24 && c < sc.bottom.size() ? sc.bottom[c] : ' ';
                ASSERT_EQ(at(r, c).character, glyph) << "row " << r << " col " << c;
                ASSERT_EQ(at(r, c).color, NEW_COLOR) << "row " << r << " col " << c;
            }
    }
}

TEST_P(Console, PrintNewlineScrollsLikeNewlineCharacter)
{
    // The top row differs from all the others, so its loss shows: after the scroll row 0 must be a
    // 'B' row with its own attribute.
    fill(0, 1, 'A', 0x1F);
    fill(1, 25, 'B', 0x2F);
    row = 24;
    col = 17;
    print_newline();
    EXPECT_EQ(row, 24u);
    EXPECT_EQ(col, 0u);
    EXPECT_EQ(text(0), std::string("B") * 80);
    EXPECT_EQ(at(0, 0).color, 0x2F);
    EXPECT_EQ(text(24), std::string(" ") * 80);
    EXPECT_EQ(at(24, 79).color, WHITE_ON_BLACK);
}

// -- Clearing -----------------------------------------------------------------

struct ClearCase {
    const char *name;
    // A plain function pointer; the lambdas in the table capture nothing, so they convert to it
    // and fix the argument of clear_row.
    void (*clear)();
    // Equal values mean that no cell may change.
    size_t first, last; // the rows cleared, [first, last)
};

// The rows past the end must be refused before any address is formed from them: SIZE_MAX * 80
// wraps round to 80 cells before the screen.
const ClearCase clear_cases[] = {
    {"print_clear", [] { print_clear(); }, 0, 25},
    {"clear_row_top", [] { clear_row(0); }, 0, 1},
    {"clear_row_middle", [] { clear_row(12); }, 12, 13},
    {"clear_row_bottom", [] { clear_row(24); }, 24, 25},
    {"clear_row_25_writes_nothing", [] { clear_row(25); }, 0, 0},
    {"clear_row_1000_writes_nothing", [] { clear_row(1000); }, 0, 0},
    {"clear_row_max_writes_nothing", [] { clear_row(SIZE_MAX); }, 0, 0},
};

TEST_P(Console, ClearTable)
{
    for (const ClearCase &cc : clear_cases) {
        SCOPED_TRACE(cc.name);
        screen.fill_pattern(3);
        const std::vector<Char> before(screen.cells(), screen.cells() + 2000);
        // A cursor away from the origin, so that a clear which moved it home would be noticed.
        row = 7;
        col = 33;
        color = 0x2A;
        cc.clear();
        EXPECT_EQ(row, 7u);
        EXPECT_EQ(col, 33u);
        for (size_t r = 0; r < 25; ++r)
            for (size_t c = 0; c < 80; ++c) {
                const bool cleared = r >= cc.first && r < cc.last;
                const Char want = cleared ? Char{' ', 0x2A} : before[r * 80 + c];
                ASSERT_EQ(at(r, c).character, want.character) << "row " << r << " col " << c;
                ASSERT_EQ(at(r, c).color, want.color) << "row " << r << " col " << c;
            }
    }
}

TEST_P(Console, OutputAfterClearContinuesAtTheCursor)
{
    // Leaves the cursor at row 1, column 3. Clearing must keep it, so the '!' follows three
    // blanks.
    print_str("one\ntwo");
    print_clear();
    print_char('!');
    EXPECT_EQ(text(1).substr(0, 5), "   ! ");
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(col, 4u);
}

// -- Colours ------------------------------------------------------------------

struct ColorCase {
    const char *name;
    // The expected attribute is the foreground plus 16 times the background, cut to eight bits. It
    // is a sum, not an OR: 16 on 1 gives 16 + 16 = 0x20, and 255 on 255 gives 0x10EF, cut to 0xEF.
    // A background of 16 adds 256, which drops out.
    uint8_t foreground, background, attribute;
};

const ColorCase color_cases[] = {
    {"yellow_on_blue", PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE, 0x1E},
    {"white_on_black", PRINT_COLOR_WHITE, PRINT_COLOR_BLACK, 0x0F},
    {"light_gray_on_white", PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_WHITE, 0xF7},
    {"black_on_black", PRINT_COLOR_BLACK, PRINT_COLOR_BLACK, 0x00},
    {"foreground_16_carries", 16, 0, 0x10},
    {"foreground_16_carries_into_background", 16, 1, 0x20},
    {"background_16_drops_out", 3, 16, 0x03},
    {"both_255", 255, 255, 0xEF},
};

TEST_P(Console, ColorTable)
{
    for (const ColorCase &cc : color_cases) {
        SCOPED_TRACE(cc.name);
        SetUp();
        print_set_color(cc.foreground, cc.background);
        EXPECT_EQ(color, cc.attribute);
        // The colour must reach both ways of storing cells: a printed character and the blanks of
        // a cleared row, here looked at in its last cell.
        print_char('x');
        EXPECT_EQ(at(0, 0).color, cc.attribute);
        clear_row(3);
        EXPECT_EQ(at(3, 79).color, cc.attribute);
    }
}

TEST_P(Console, ColorChangeKeepsExistingCells)
{
    print_str("ab");
    print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
    EXPECT_EQ(at(0, 0).color, WHITE_ON_BLACK);
    EXPECT_EQ(at(0, 1).color, WHITE_ON_BLACK);
    print_char('c');
    EXPECT_EQ(at(0, 2).color, 0x1E);
    print_clear();
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(screen.cells()[i].color, 0x1E) << "cell " << i;
}

// -- The buffer pointer ---------------------------------------------------

TEST_P(Console, ReassignedBufferTakesEffectAtOnce)
{
    // The other kind of screen than the fixture's, so the switch also goes between aligned and
    // odd.
    GuardedScreen other(!GetParam());
    other.fill_pattern(9);
    const std::vector<uint8_t> untouched(other.bytes(), other.bytes() + GuardedScreen::BYTES);
    print_str("first");
    // Only the pointer changes; the cursor stays at column 5, so "second" fills columns 5 to 10 of
    // the new screen.
    buffer = other.cells();
    print_str("second");
    EXPECT_EQ(text(0).substr(0, 6), "first.");
    EXPECT_EQ(other.cells()[5].character, 's');
    EXPECT_EQ(other.cells()[10].character, 'd');
    // Ten bytes are the five cells left of the cursor, which the new screen must keep as they
    // were.
    EXPECT_EQ(std::memcmp(other.bytes(), untouched.data(), 10), 0)
        << "first cells of the new screen";
    // TearDown looks only at the fixture's own screen, so this one is checked here.
    EXPECT_TRUE(other.intact());
}

INSTANTIATE_TEST_SUITE_P(Screen, Console, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &p) {
                             // Ends the test's name in the output, as in
                             // Screen/Console.TextTable/Odd.
                             return p.param ? "Odd" : "Aligned";
                         });

// -- Outside the fixture --------------------------------------------------

TEST(ConsoleObject, StartsAtTheFrameBufferInWhiteOnBlack)
{
    // The address of the VGA text buffer. It is compared as a number only; nothing is read through
    // the pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded.buffer), 0xB8000u);
    EXPECT_EQ(loaded.row, 0u);
    EXPECT_EQ(loaded.col, 0u);
    EXPECT_EQ(loaded.color, 0x0F);
}

TEST(ConsoleObject, UsableFromC)
{
    GuardedScreen screen(false);
    // The C function sets the buffer, cursor and colour itself, so the test needs no fixture.
    const char *failure = c_api_check(screen.cells());
    // The message is streamed only when the comparison fails, and then failure is not null.
    EXPECT_EQ(failure, nullptr) << failure;
    EXPECT_TRUE(screen.intact());
}

} // namespace

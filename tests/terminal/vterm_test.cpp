// SPDX-License-Identifier: MIT
// The terminal layer beside a maintained terminal, libvterm, which tracks
// xterm: random streams of the sequences the layer supports, text and
// UTF-8 go to both, and after each stream every cell must agree, its
// character (through code page 437) and its colours, and so must the
// cursor. Where libvterm departs from the documentation the layer
// follows, the stream leaves that form out; DEVIATIONS lists them.

#include <gtest/gtest.h>
#include <vterm.h>

#include <map>
#include <string>
#include <vector>

#include "cp437.h"
#include "far-screen.h"
#include "ops.h"
#include "screen.h"
#include "streams.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"
#include "vgatext-fb.h"
#endif

extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

namespace {

#ifdef VGATEXT_FB
// A full grid of 100x37 cells on 800x600: its cells' colours are the
// pen's own, compared with libvterm's exactly, and their underline and
// line through, on the pixels.
const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
constexpr int ROWS = 37, COLS = 100;
constexpr unsigned SEEDS = 600;
#else
constexpr int ROWS = 25, COLS = 80;
constexpr unsigned SEEDS = 20000;
#endif

// Where libvterm (0.1, as Debian 12 has it) and the documentation differ, and what the streams
// do about it.
// clang-format off
[[maybe_unused]] const char *const DEVIATIONS[][2] = {
    {"LF, VT and FF go to column 0 as well",
     "libvterm is given LNM (CSI 20 h), which does the same"},
    {"malformed UTF-8 shows one replacement for each maximal bad part",
     "left out of the streams: libvterm's decoder drops or merges some parts; the table test has them"},
    {"ESC % @ (8-bit mode)", "left out: libvterm does not know it"},
    {"C1 controls in UTF-8 are ignored", "left out: libvterm acts on some of them"},
    {"DECSTBM with its top not above its bottom is ignored, as xterm does",
     "left out: libvterm moves the cursor home for it; the table test has it"},
    {"IL and DL move the cursor to column 0, as DEC's and ECMA-48's documentation says",
     "libvterm keeps the column: each IL and DL in the streams is followed by CR"},
    {"a character outside code page 437 is one replacement glyph, in one cell",
     "wide characters left out: libvterm gives them two cells"},
    {"CSI s and CSI u save and restore the cursor, as xterm does while DECLRMM is off",
     "left out: libvterm takes CSI s for DECSLRM, which moves the cursor home"},
    {"ICH and DCH act on any row, a scroll region or not, as xterm's do",
     "left out while a scroll region is set: libvterm ignores them on rows outside it"},
    {"ESC 8 with nothing saved goes home with the default colours, as xterm's does",
     "left out: libvterm restores a saved state of zeroes, black on black"},
    {"CUU, CUD, CNL and CPL stop at the region's edge from the side the region is on, as xterm's do",
     "left out while a scroll region is set: libvterm stops at the edge only from inside the region"},
    {"ESC ( 0 maps the bytes 0x5F-0x7E whatever came before them",
     "UTF-8 left out while it is in force: libvterm does not map ASCII that follows a UTF-8 "
     "character in the same run"},
    {"?7l with a wrap pending: the next glyph overwrites the last column",
     "each ?7l in the streams is followed by CR: libvterm still wraps once"},
    {"ESC 7 and ESC 8 save and restore the character set too, as DEC's documentation says",
     "ESC 8 left out where the set changed since ESC 7: libvterm keeps the one in force"},
    {"ESC D and ESC M end a pending wrap, as cursor moves, where they do not scroll or move",
     "each ESC D and ESC M in the streams follows a CR: libvterm keeps the wrap pending"},
    {"ESC 8 restores a pending wrap that ESC 7 saved, as xterm does",
     "libvterm 0.1 drops it: each ESC 8 in the streams is followed by BS and CUF, which end the wrap "
     "and leave any other column as it was"},
    {"erased cells, and the rows a scroll brings in, take the pen's colours and no attribute, as "
     "xterm's do",
     "libvterm 0.1 keeps the pen's underline and line through on them: on a framebuffer an erased "
     "cell's colours alone are compared"},
    {"SGR 2 (half intensity) and 8 (hidden)",
     "left out of the streams: libvterm 0.1 has neither; the table test has them"},
    {"DEC line drawing's y and z are less-than-or-equal and greater-than-or-equal",
     "libvterm gives the slanted forms, U+2A7D and U+2A7E, which code page 437 lacks: "
     "compared as U+2264 and U+2265, the glyphs the layer shows"},
};
// clang-format on

// Code page 437's byte for a character, as the chart gives it; 0xFE, the
// layer's replacement, for one it lacks.
uint8_t cp437_byte(char32_t code)
{
    // Built on the first call and kept, because the function runs for each cell of each
    // comparison.
    static const std::map<char32_t, uint8_t> bytes = [] {
        std::map<char32_t, uint8_t> m;
        // Counts down so that, should two bytes stand for the same character, the lower one is
        // stored last and wins. Byte 0 is left out, as an empty cell is handled below.
        for (unsigned b = 255; b >= 1; --b)
            m[cp437::code_point(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
        return m;
    }();
    // libvterm reports a cell nothing was written to as character 0, where the layer has a blank.
    if (code == 0)
        return ' ';
    // Both slanted forms move by the same distance: U+2A7D becomes U+2264 and U+2A7E becomes
    // U+2265.
    if (code == 0x2A7D || code == 0x2A7E) // see DEVIATIONS
        code -= 0x2A7D - 0x2264;
    const auto it = bytes.find(code);
    return it == bytes.end() ? PRINT_TERM_REPLACEMENT : it->second;
}

// One of the 16 for a cell's colour as libvterm keeps it: the defaults
// light grey and black, the others the nearest.
int color16(const VTermColor &c)
{
    return static_cast<int>(far_screen::nearest16(far_screen::pen_color(c)));
}

// The attribute the layer must give a cell libvterm shows: bold as the
// bright foreground, reverse swapping the two.
uint8_t attribute(const VTermScreenCell &cell)
{
    int fg = color16(cell.fg), bg = color16(cell.bg);
    if (cell.attrs.bold && fg < 8)
        fg += 8;
    if (cell.attrs.reverse)
        std::swap(fg, bg);
    return static_cast<uint8_t>(fg | bg << 4);
}

#ifdef VGATEXT_FB
// The 16 colours, in the console's order, as the text-mode palette shows
// them.
const int RGB16[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                          {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                          {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                          {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// The palette's colours, as a framebuffer shows entry n: the 16 in
// xterm's order, the cube and the greys.
uint32_t palette_rgb(int n)
{
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (n < 16) {
        const int *c = RGB16[ansi[n & 7] | (n & 8)];
        return static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
    }
    if (n < 232) {
        static const uint32_t level[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return level[n / 36] << 16 | level[n / 6 % 6] << 8 | level[n % 6];
    }
    const auto grey = static_cast<uint32_t>(8 + 10 * (n - 232));
    return grey << 16 | grey << 8 | grey;
}

// What a framebuffer must show of a cell libvterm holds: its colours,
// bold brightening the 8 base ones alone, reverse swapping the two, and
// its underline and line through.
reference::Look look_of(const VTermScreenCell &cell)
{
    const auto rgb = [](const VTermColor &c, uint32_t fallback, bool bright) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
            return fallback;
        if (VTERM_COLOR_IS_INDEXED(&c))
            return palette_rgb(bright && c.indexed.idx < 8 ? c.indexed.idx + 8 : c.indexed.idx);
        return static_cast<uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
    };
    uint32_t fg = rgb(cell.fg, 0xAAAAAA, cell.attrs.bold != 0), bg = rgb(cell.bg, 0, false);
    if (cell.attrs.reverse)
        std::swap(fg, bg);
    if (cell.chars[0] == 0) // erased: see DEVIATIONS
        return reference::Look{fg, bg, 0};
    return reference::Look{fg, bg,
                           (cell.attrs.underline != 0 ? PRINT_UNDERLINE : 0u) |
                               (cell.attrs.strike != 0 ? PRINT_STRIKE : 0u)};
}
#endif

class Both {
public:
#ifdef VGATEXT_FB
    Both()
    {
        const PrintFramebuffer d = fb_.description();
        if (print_attach_grid(&d, 1, memory_.at(), memory_.bytes()) != PRINT_FRAMEBUFFER_ATTACHED ||
            print_columns != COLS || print_rows != ROWS)
            std::abort();
    }
#else
    Both()
    {
        buffer = screen_.cells();
    }
#endif
    ~Both()
    {
        vterm_free(vt_);
    }
    Both(const Both &) = delete;
    Both &operator=(const Both &) = delete;

    // Each stream on a new libvterm: its ESC c keeps the saved cursor.
    void start()
    {
        // The reset brings the layer back to its starting state whatever the last stream left
        // unfinished, and ESC c then clears the cells.
        print_term_reset();
        print_term_str("\x1b"
                       "c");
        if (vt_ != nullptr)
            vterm_free(vt_);
        vt_ = vterm_new(ROWS, COLS);
        vterm_set_utf8(vt_, 1);
        // The screen belongs to the terminal and goes away with it, so it has to be fetched again
        // for each new one.
        vs_ = vterm_obtain_screen(vt_);
        // libvterm needs this reset before its screen is used. It comes before the LNM sequence,
        // which it would otherwise undo.
        vterm_screen_reset(vs_, 1);
        // Sent to libvterm alone, since the layer treats LF this way without being told.
        write_vterm("\x1b[20h"); // LNM: LF, VT and FF to column 0 too
    }
    void write(const std::string &bytes)
    {
        print_term(bytes.data(), bytes.size());
        write_vterm(bytes);
    }

    // The first difference, or "".
    std::string differs() const
    {
        char why[200];
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c) {
                VTermScreenCell cell;
                vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
                const uint8_t glyph = cp437_byte(cell.chars[0]), color = attribute(cell);
                const Char &ours = buffer[r * COLS + c];
                if (ours.character != glyph || ours.color != color) {
                    std::snprintf(why, sizeof why,
                                  "cell (%d, %d): libvterm shows U+%04X (byte %02x) in %02x, the "
                                  "layer %02x in %02x",
                                  r, c, static_cast<unsigned>(cell.chars[0]), glyph, color,
                                  ours.character, ours.color);
                    return why;
                }
            }
#ifdef VGATEXT_FB
        // The pixels: every cell's exact colours and lines.
        reference::looks.clear();
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c) {
                VTermScreenCell cell;
                vterm_screen_get_cell(vs_, VTermPos{r, c}, &cell);
                reference::looks[static_cast<size_t>(r * COLS + c)] = look_of(cell);
            }
        const std::string drawn = reference::difference(LAYOUT, Shape{COLS, ROWS, 1}, fb_.pixels(),
                                                        reinterpret_cast<const uint8_t *>(buffer));
        reference::looks.clear();
        if (!drawn.empty())
            return "the framebuffer: " + drawn;
#endif
        VTermPos at;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
        // libvterm keeps a pending wrap on the last column, the console past it.
        const size_t c = col < COLS ? col : COLS - 1;
        if (static_cast<int>(row) != at.row || static_cast<int>(c) != at.col) {
            std::snprintf(why, sizeof why, "the cursor: libvterm (%d, %d), the layer (%zu, %zu)",
                          at.row, at.col, row, col);
            return why;
        }
        return "";
    }

private:
    void write_vterm(const std::string &bytes)
    {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }

    VTerm *vt_ = nullptr;
    VTermScreen *vs_ = nullptr;
#ifdef VGATEXT_FB
    GuardedFramebuffer fb_{LAYOUT};
    GridMemory memory_{PRINT_GRID_BYTES(800, 600, 1)};
#else
    GuardedScreen screen_{false};
#endif
};

// A failing stream cut down to its shortest failing prefix of pieces.
std::string shortest(const std::vector<std::string> &pieces, Both &both)
{
    std::string bytes;
    for (const std::string &p : pieces) {
        bytes += p;
        // Each prefix is replayed from a fresh start, which makes this slow for many pieces, but
        // it runs only once a stream has failed.
        both.start();
        both.write(bytes);
        // Stops with both terminals still in the failing state, which the call of differs() at the
        // end describes.
        if (!both.differs().empty())
            break;
    }
    std::string shown;
    // Only the end of a long prefix is shown. The bytes are taken as unsigned, or those of UTF-8
    // characters would be negative and count as control characters.
    for (unsigned char ch : bytes.substr(bytes.size() > 300 ? bytes.size() - 300 : 0))
        shown += ch == 0x1b  ? std::string("\\e")
                 : ch < 0x20 ? "\\x" + std::to_string(ch)
                             : std::string(1, ch);
    return both.differs() + "\n  after (last 300 bytes): " + shown;
}

TEST(BesideLibvterm, RandomStreamsGiveTheSameCellsAndCursor)
{
    Both both;
    for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
        Stream s{Rng{seed}, ""};
#ifdef VGATEXT_FB
        s.attributes = true;
        s.rows = ROWS;
#endif
        std::vector<std::string> pieces;
        for (int i = 0; i < 60; ++i) {
            const size_t before = s.bytes.size();
            s.piece();
            pieces.push_back(s.bytes.substr(before));
        }
        both.start();
        both.write(s.bytes);
        if (!both.differs().empty()) {
            ADD_FAILURE() << "seed " << seed << ": " << shortest(pieces, both);
            return;
        }
    }
}

} // namespace

// SPDX-License-Identifier: MIT
// The serial companion's screen mode on the host, through the stand-in
// port: random streams through the terminal layer, mixed with the
// console's own calls and its cell operations, and random bytes; what
// went out on the port, read by libvterm at the terminal's size, must
// show every cell the screen holds, character and colour, and the
// cursor; and no byte of it may start a control the companion does not
// write itself. Built on the text console and, with VGATEXT_FB, on the
// framebuffer console with a full grid attached.

#include <gtest/gtest.h>
#include <vterm.h>

#include <cctype>
#include <string>
#include <vector>

#include "far-screen.h"
#include "ops.h"
#include "streams.h"
#include "vgaserial.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"
#else
#include "screen.h"
#endif

extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

namespace {

constexpr uint16_t COM1 = 0x3F8;
uint8_t scratch, line_control;
std::string sent;

} // namespace

void stand_in_write(uint16_t port, uint8_t value)
{
    if (port == COM1 + 7)
        scratch = value;
    else if (port == COM1 + 3)
        line_control = value;
    else if (port == COM1 && (line_control & 0x80) == 0) // not the divisor
        sent += static_cast<char>(value);
}

uint8_t stand_in_read(uint16_t port)
{
    if (port == COM1 + 5)
        return 0x60; // room in the transmitter
    return port == COM1 + 7 ? scratch : 0;
}

uint64_t stand_in_interrupts_off()
{
    return 0;
}

void stand_in_interrupts_restore(uint64_t) {}

namespace {

#ifdef VGATEXT_FB
const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
#endif

// The console, on a screen of its own: the text screen, or a full grid.
class Console {
public:
    Console()
    {
#ifdef VGATEXT_FB
        const PrintFramebuffer fb = framebuffer_.description();
        memory_.resize(print_grid_bytes(&fb, 1) / 8 + 1);
        if (print_attach_grid(&fb, 1, memory_.data(), memory_.size() * 8) !=
            PRINT_FRAMEBUFFER_ATTACHED)
            std::abort();
#else
        buffer = screen_.cells();
#endif
    }
    ~Console()
    {
        print_serial_detach();
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    const uint8_t *cells() const
    {
        return reinterpret_cast<const uint8_t *>(buffer);
    }

private:
#ifdef VGATEXT_FB
    GuardedFramebuffer framebuffer_{LAYOUT};
    std::vector<uint64_t> memory_;
#else
    GuardedScreen screen_{false};
#endif
};

// What a kernel does between its terminal's streams: the console's own
// calls, with the cursor set by hand, and the cell operations at any
// place, with counts past the grid.
struct Step {
    enum Kind {
        TERM,
        STR,
        CHAR,
        TEXT,
        COLOR,
        CLEAR_ROW,
        CLEAR,
        CURSOR,
        GLYPHS,
        ERASE,
        MOVE,
        UP,
        DOWN
    };
    Kind kind;
    std::string bytes;
    size_t a = 0, b = 0, c = 0;

    void run() const
    {
        switch (kind) {
        case TERM: // in two calls, split anywhere
            print_term(bytes.data(), a);
            print_term(bytes.data() + a, bytes.size() - a);
            return;
        case STR:
            print_str(bytes.c_str());
            return;
        case CHAR:
            print_char(bytes[0]);
            return;
        case TEXT:
            print_text(bytes.data(), bytes.size());
            return;
        case COLOR:
            print_set_color(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
            return;
        case CLEAR_ROW:
            clear_row(a);
            return;
        case CLEAR:
            print_clear();
            return;
        case CURSOR:
            row = a;
            col = b;
            return;
        case GLYPHS:
            print_glyphs(a, b, bytes.data(), bytes.size(), 0);
            return;
        case ERASE:
            print_erase(a, b, c, 0);
            return;
        case MOVE:
            print_move(a, b, c, bytes.size(), 0);
            return;
        case UP:
            print_scroll_up(a, b, c, 0);
            return;
        case DOWN:
            print_scroll_down(a, b, c, 0);
            return;
        }
    }
};

std::string random_bytes(Rng &rng, size_t n)
{
    static const char FAVOURED[] = "\x1b[];?0123456789:\a\\P^_X\x9b\x90\xc2\x80\n\r\t\b";
    std::string bytes;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t v = rng.next();
        bytes += v % 3 == 0 ? FAVOURED[v / 3 % (sizeof FAVOURED - 1)] : static_cast<char>(v >> 8);
    }
    return bytes;
}

Step random_step(Stream &s, bool any_bytes)
{
    const size_t columns = print_columns, rows = print_rows;
    const auto place = [&](size_t most) { return static_cast<size_t>(s.rng.next() % (most + 3)); };
    if (s.below(3) != 0) {
        const size_t before = s.bytes.size();
        if (any_bytes && s.below(2) == 0)
            s.bytes += random_bytes(s.rng, 1 + s.below(40));
        else
            s.piece();
        std::string bytes = s.bytes.substr(before);
        const size_t split = bytes.empty() ? 0 : s.below(static_cast<unsigned>(bytes.size()) + 1);
        return Step{Step::TERM, bytes, split};
    }
    switch (s.below(13)) {
    case 0:
        return Step{Step::STR, "console line\n"};
    case 1:
        return Step{Step::CHAR, std::string(1, static_cast<char>(s.rng.next()))};
    case 2:
        return Step{Step::TEXT, random_bytes(s.rng, s.below(100))};
    case 3:
        return Step{Step::COLOR, "", s.below(16), s.below(16)};
    case 4:
        return Step{Step::CLEAR_ROW, "", place(rows)};
    case 5:
        return Step{s.below(4) == 0 ? Step::CLEAR : Step::STR, "x"};
    case 6:
        return Step{Step::CURSOR, "", s.below(static_cast<unsigned>(rows)),
                    s.below(static_cast<unsigned>(columns) + 1)};
    case 7:
        return Step{Step::GLYPHS, random_bytes(s.rng, s.below(30)), place(rows), place(columns)};
    case 8:
        return Step{Step::ERASE, "", place(rows), place(columns), place(columns * 3)};
    case 9:
        return Step{Step::MOVE, std::string(place(columns), 'x'), place(rows), place(columns),
                    place(columns)};
    case 10:
        return Step{Step::UP, "", place(rows), place(rows), place(rows / 2)};
    case 11:
        return Step{Step::DOWN, "", place(rows), place(rows), place(rows / 2)};
    default:
        return Step{Step::TEXT, "\n\n"};
    }
}

// The terminal at the other end, of the size the companion was given (0
// by 0: the grid's).
class Far {
public:
    Far(size_t columns, size_t rows) : columns_(columns), rows_(rows) {}
    ~Far()
    {
        if (vt_ != nullptr)
            vterm_free(vt_);
    }
    Far(const Far &) = delete;
    Far &operator=(const Far &) = delete;

    // A known screen, then the companion attached to it afresh.
    void start()
    {
        print_serial_detach();
        print_term_reset();
        print_term_str("\x1b"
                       "c\x1b[1;33;44mstart\r\n\x1b[0mscreen\x1b[4;1r");
        print_term_reset();
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        sent.clear();
        ASSERT_EQ(print_serial_attach_screen(COM1, columns_, rows_), PRINT_SERIAL_ATTACHED);
        if (vt_ != nullptr)
            vterm_free(vt_);
        vt_ = vterm_new(static_cast<int>(rows_ != 0 ? rows_ : print_rows),
                        static_cast<int>(columns_ != 0 ? columns_ : print_columns));
        vterm_set_utf8(vt_, 1);
        vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    }

    // What the terminal shows against the screen, after the bytes sent
    // so far, and the cursor too if a terminal call came last; "" if all
    // agree, and no byte is a control of another's.
    std::string differs(const uint8_t *cells, bool cursor)
    {
        if (std::string why = far_screen::foreign(sent); !why.empty())
            return "a control the companion does not write, " + why;
        vterm_input_write(vt_, sent.data(), sent.size());
        sent.clear();
        const int columns = static_cast<int>(print_columns), rows = static_cast<int>(print_rows);
        const auto pen_at = [](size_t r, size_t c, PrintPen &pen) { print_cell_pen(r, c, &pen); };
        if (std::string why = far_screen::differs(vt_, cells, columns, rows, pen_at); !why.empty())
            return why;
        int far_rows = 0, far_columns = 0;
        vterm_get_size(vt_, &far_rows, &far_columns);
        VTermPos at;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
        const int width = far_columns < columns ? far_columns : columns;
        const int r = static_cast<int>(row),
                  c = static_cast<int>(col) < width ? static_cast<int>(col) : width - 1;
        if (cursor && r < far_rows && (at.row != r || at.col != c)) {
            char why[100];
            std::snprintf(why, sizeof why,
                          "the cursor: the terminal's (%d, %d), the screen's (%d, %d)", at.row,
                          at.col, r, c);
            return why;
        }
        return "";
    }

private:
    size_t columns_, rows_;
    VTerm *vt_ = nullptr;
};

std::string shown(const std::vector<Step> &steps)
{
    std::string out;
    for (const Step &s : steps) {
        out += "\n    " + std::to_string(s.kind) + " " + std::to_string(s.a) + " " +
               std::to_string(s.b) + " " + std::to_string(s.c) + " ";
        for (const unsigned char ch : s.bytes)
            out += ch == 0x1b                ? std::string("\\e")
                   : ch < 0x20 || ch >= 0x7F ? "\\x" + std::string(1, "0123456789abcdef"[ch >> 4]) +
                                                   "0123456789abcdef"[ch & 15]
                                             : std::string(1, static_cast<char>(ch));
    }
    return out;
}

// Runs `seeds` random runs of 40 steps; the first that fails, cut to its
// shortest failing prefix.
void random_runs(size_t columns, size_t rows, uint64_t seeds, bool any_bytes)
{
    Console console;
    Far far(columns, rows);
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        Stream s{Rng{seed * 7919 + columns}, ""};
        std::vector<Step> steps;
        for (int i = 0; i < 40; ++i)
            steps.push_back(random_step(s, any_bytes));
        steps.push_back(Step{Step::TERM, ""});
        far.start();
        for (const Step &step : steps)
            step.run();
        if (far.differs(console.cells(), true).empty())
            continue;
        for (size_t n = 1; n <= steps.size(); ++n) {
            far.start();
            for (size_t i = 0; i < n; ++i)
                steps[i].run();
            const bool terminal_last = steps[n - 1].kind == Step::TERM;
            if (const std::string why = far.differs(console.cells(), terminal_last); !why.empty()) {
                ADD_FAILURE() << "seed " << seed << ", " << columns << "x" << rows << ": " << why
                              << "\n  after the steps:"
                              << shown({steps.begin(), steps.begin() + static_cast<long>(n)});
                return;
            }
        }
        ADD_FAILURE() << "seed " << seed << " failed whole, and no prefix of it";
        return;
    }
}

struct Size {
    size_t columns, rows;
};

class ScreenMode : public ::testing::TestWithParam<Size> {};

// Fewer on the framebuffer, where each step draws too.
#ifdef VGATEXT_FB
constexpr uint64_t STREAMS = 300, BYTE_STREAMS = 150;
#else
constexpr uint64_t STREAMS = 1500, BYTE_STREAMS = 800;
#endif

TEST_P(ScreenMode, RandomStreamsAndConsoleCallsShowTheScreen)
{
    random_runs(GetParam().columns, GetParam().rows, STREAMS, false);
}

TEST_P(ScreenMode, RandomBytesReachTheTerminalAsOurSequencesAlone)
{
    random_runs(GetParam().columns, GetParam().rows, BYTE_STREAMS, true);
}

// The grid's size; a terminal larger than it, which shows it at its top
// left; and a smaller one, which shows the grid's top left.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenMode,
                         ::testing::Values(Size{0, 0}, Size{131, 43}, Size{57, 19}),
                         [](const auto &info) {
                             return info.param.columns == 0
                                        ? std::string("GridSize")
                                        : std::to_string(info.param.columns) + "x" +
                                              std::to_string(info.param.rows);
                         });

TEST(ScreenModeSize, HalfASizeOrTooLargeIsRefusedAndChangesNothing)
{
    Console console;
    const size_t sizes[][2] = {
        {0, 25}, {80, 0}, {PRINT_SERIAL_SIZE_MAX + 1, 25}, {80, PRINT_SERIAL_SIZE_MAX + 1}};
    for (const auto &size : sizes) {
        sent.clear();
        EXPECT_EQ(print_serial_attach_screen(COM1, size[0], size[1]), PRINT_SERIAL_SIZE);
        EXPECT_EQ(print_screen_mirror, nullptr);
        EXPECT_EQ(sent, "");
    }
    EXPECT_STREQ(print_serial_result_name(PRINT_SERIAL_SIZE), "bad size");
}

// A tab is the move the screen's took, and the text after it lands at the
// stop.
TEST(ScreenModeTabs, TextAfterATabLandsAtItsStop)
{
    Console console;
    Far far(0, 0);
    far.start();
    print_term_str("\x1b[H\x1b[2Jtab:\tA\tB\t\tC\r\n\tD");
    EXPECT_EQ(far.differs(console.cells(), true), "");
    EXPECT_EQ(buffer[8].character, 'A');
}

// The log mode, the terminal's text read by libvterm: lines of text in
// the 16 colours, xterm's 256, 24 bits and the defaults, underlined,
// struck, hidden, from column 0 of a cleared screen. On a framebuffer,
// which shows each colour as itself, the log read by libvterm shows each
// cell as a libvterm that reads the stream itself does; on the text
// screen, the 16 colours alone.
#ifdef VGATEXT_FB
std::string color_name(const VTermColor &c)
{
    char name[24];
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return "default";
    if (VTERM_COLOR_IS_INDEXED(&c))
        std::snprintf(name, sizeof name, "index %d", c.indexed.idx);
    else
        std::snprintf(name, sizeof name, "#%02x%02x%02x", c.rgb.red, c.rgb.green, c.rgb.blue);
    return name;
}

std::string cell_name(const VTermScreenCell &cell)
{
    return "'" + std::string(1, static_cast<char>(cell.chars[0] != 0 ? cell.chars[0] : ' ')) +
           "' " + color_name(cell.fg) + " on " + color_name(cell.bg) +
           (cell.attrs.underline != 0 ? ", underlined" : "") +
           (cell.attrs.strike != 0 ? ", struck" : "");
}
#endif

// The first sequence of a log that is not an SGR of digits and ';', or "".
std::string not_sgr(const std::string &log)
{
    for (size_t at = log.find('\x1b'); at != std::string::npos; at = log.find('\x1b', at + 1)) {
        size_t end = at + 1;
        if (end < log.size() && log[end] == '[')
            for (++end;
                 end < log.size() &&
                 (std::isdigit(static_cast<unsigned char>(log[end])) != 0 || log[end] == ';');)
                ++end;
        if (end >= log.size() || log[end] != 'm' || log[at + 1] != '[')
            return log.substr(at, 12);
    }
    return "";
}

TEST(LogMode, TextGoesOutInTheColoursTheScreenShows)
{
    static const char *const SGRS[] = {"0",
                                       "31",
                                       "42",
                                       "94",
                                       "105",
                                       "39",
                                       "49",
                                       "38;5;1",
                                       "38;5;16",
                                       "48;5;202",
                                       "38;5;244",
                                       "38;2;18;52;86",
                                       "48;2;250;128;4",
                                       "38;2;0;0;0",
                                       "4",
                                       "21",
                                       "24",
                                       "9",
                                       "29",
                                       "8",
                                       "28",
                                       "2",
                                       "22"};
    Console console;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Stream random{Rng{seed}, ""};
        std::string stream = "\x1b[0m\x1b[H\x1b[2J";
        for (int line = 0; line < 12; ++line) {
            for (size_t width = 0; width < 60;) {
                stream += "\x1b[";
                stream += SGRS[random.below(std::size(SGRS))];
                stream += 'm';
                const size_t n = 1 + random.below(6);
                for (size_t i = 0; i < n; ++i)
                    stream +=
                        static_cast<char>(random.below(3) == 0 ? ' ' : 'a' + random.below(26));
                width += n;
            }
            stream += "\r\n";
        }
        print_term_reset();
        print_term_str("\x1b[0m\x1b[H\x1b[2J");
        sent.clear();
        ASSERT_EQ(print_serial_attach(COM1), PRINT_SERIAL_ATTACHED);
        print_term(stream.data(), stream.size());
        print_serial_detach();
        EXPECT_EQ(not_sgr(sent), "") << "seed " << seed;
#ifdef VGATEXT_FB
        const int rows = static_cast<int>(print_rows), columns = static_cast<int>(print_columns);
        VTerm *const direct = vterm_new(rows, columns), *const logged = vterm_new(rows, columns);
        for (VTerm *vt : {direct, logged}) {
            vterm_set_utf8(vt, 1);
            vterm_screen_reset(vterm_obtain_screen(vt), 1);
        }
        vterm_input_write(direct, stream.data(), stream.size());
        vterm_input_write(logged, sent.data(), sent.size());
        std::string first;
        for (int r = 0; r < rows && first.empty(); ++r)
            for (int c = 0; c < columns && first.empty(); ++c) {
                VTermScreenCell want{}, got{};
                vterm_screen_get_cell(vterm_obtain_screen(direct), VTermPos{r, c}, &want);
                vterm_screen_get_cell(vterm_obtain_screen(logged), VTermPos{r, c}, &got);
                want.attrs.underline = want.attrs.underline != 0; // 21 is a double one
                if (cell_name(want) != cell_name(got))
                    first = "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " +
                            cell_name(got) + ", the stream's " + cell_name(want);
            }
        vterm_free(direct);
        vterm_free(logged);
        EXPECT_EQ(first, "") << "seed " << seed;
#else
        EXPECT_EQ(sent.find("\x1b[0"), std::string::npos) << "seed " << seed << ": " << sent;
        EXPECT_EQ(sent.find("8;"), std::string::npos) << "seed " << seed << ": " << sent;
#endif
    }
}

// Each form the log sends a pen in, as its header lays them out; on the
// text screen, the nearest of the 16 alone.
TEST(LogMode, EachFormOfAPenAsTheHeaderSays)
{
    struct Case {
        const char *stream, *framebuffer, *text_screen;
    };
    const Case CASES[] = {
        {"\x1b[38;2;1;2;3mx", "\x1b[0;38;2;1;2;3;49mx", "\x1b[30;40mx"},
        {"\x1b[48;5;17mx", "\x1b[0;39;48;5;17mx", "\x1b[37;44mx"},
        {"\x1b[4;9;2;8;31mx", "\x1b[0;4;9;2;8;31;49mx", "\x1b[31;40mx"},
        {"\x1b[7mx", "\x1b[0;7;39;49mx", "\x1b[30;47mx"},
        {"\x1b[31;40mx\x1b[4my\x1b[24mz", "\x1b[31;40mx\x1b[0;4;31;40my\x1b[0;31;40mz",
         "\x1b[31;40mxyz"},
        {"\x1b[32mx\ty\n", "\x1b[0;32;49mx       y\r\n", "\x1b[32;40mx       y\r\n"},
    };
    Console console;
    for (const Case &c : CASES) {
        print_term_reset();
        print_term_str("\x1b[0m\x1b[H\x1b[2J");
        sent.clear();
        ASSERT_EQ(print_serial_attach(COM1), PRINT_SERIAL_ATTACHED);
        print_term_str(c.stream);
        print_serial_detach();
#ifdef VGATEXT_FB
        EXPECT_EQ(sent, c.framebuffer) << shown({Step{Step::TERM, c.stream}});
#else
        EXPECT_EQ(sent, c.text_screen) << shown({Step{Step::TERM, c.stream}});
#endif
    }
}

// The reader's own failure path: each of these is a control the
// companion never writes, and the reader must name it.
TEST(ForeignControls, TheReaderFindsEach)
{
    const char *const CASES[] = {"ok\x1b]0;title\a",
                                 "\x1b[6n",
                                 "\x1b[?1049h",
                                 "\xc2\x9b"
                                 "2J",
                                 "\x07",
                                 "\x1b[1m",
                                 "\x1b[38;5;256m",
                                 "\x1b[48;2;1;2m",
                                 "\x1b"
                                 "c",
                                 "\x1b[1;2",
                                 "\xe2\x94"};
    for (const char *bytes : CASES)
        EXPECT_NE(far_screen::foreign(bytes), "") << shown({Step{Step::TERM, bytes}});
    EXPECT_EQ(far_screen::foreign("\x1b[1;2H\x1b[K\x1b[3X\x1b[2;24r\x1b[S\x1b[0;31;104m\x1b[?25l"
                                  "\x1b[0;4;9;2;8;7;38;5;255;48;2;1;2;3m\x1b[0;39;49m"
                                  "\xe2\x94\x80\r\n"),
              "");
}

} // namespace

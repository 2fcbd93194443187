// SPDX-License-Identifier: MIT
// Runs a stream of operations through the console and the model at once
// and checks after every step that they agree, that nothing outside the
// screen changed, that the screen not in use did not change at all, and
// that the mirror got the operation's bytes, once, in its colour, with the
// screen already as the operation leaves it, and was not called for an
// operation that prints no bytes. Shared by the differential test and the
// fuzzer.
#pragma once

#include <cstdio>
#include <string>

#include "model.h"
#include "ops.h"
#include "screen.h"

// What the mirror was given in one step: its calls, and the first one's
// bytes and colour, and the screen it could read then.
struct Mirrored {
    std::string bytes;
    uint8_t color;
    size_t calls;
    uint8_t screen[GuardedScreen::BYTES];

    static Mirrored *now;
    static void record(const char *text, size_t length, uint8_t in_color)
    {
        if (now->calls++ == 0) {
            now->bytes.assign(text, length);
            now->color = in_color;
            std::memcpy(now->screen, buffer, sizeof now->screen);
        }
    }
};
inline Mirrored *Mirrored::now;

// The bytes an operation prints, which the mirror must get.
inline std::string printed(const Op &op)
{
    switch (op.kind) {
    case OP_GLYPHS: { // as many as fit on the row, on the 80x25 screen
        size_t n = 0;
        while (op.row < 25 && op.col + n < 80 && n < op.length &&
               (op.a == 0 || (op.text[n] >= 0x20 && op.text[n] < 0x7F)))
            ++n;
        return std::string(op.text, n);
    }
    case OP_CHAR:
        return std::string(1, static_cast<char>(op.a));
    case OP_STR:
        return op.text; // up to its NUL
    case OP_TEXT:
        return std::string(op.text, op.length);
    case OP_NEWLINE:
        return "\n";
    default:
        return "";
    }
}

class Harness {
public:
    Harness() : screens_{GuardedScreen(false), GuardedScreen(true)} {}

    void start(uint32_t seed)
    {
        screens_[0].fill_pattern(seed);
        screens_[1].fill_pattern(seed + 1);
        active_ = 0;
        reset_console(screens_[0]);
        model_.load(screens_[0].bytes(), row, col, color);
        std::memcpy(idle_, screens_[1].bytes(), sizeof idle_);
    }

    // Runs one operation; returns what went wrong, or an empty string.
    std::string step(const Op &op)
    {
        if (op.kind == OP_MOVE_BUFFER && op.a != active_) {
            active_ = op.a;
            std::memcpy(idle_, screens_[1 - active_].bytes(), sizeof idle_);
            buffer = screens_[active_].cells();
            model_.load(screens_[active_].bytes(), row, col, color);
        }
        mirrored_.calls = 0;
        Mirrored::now = &mirrored_;
        print_mirror = Mirrored::record;
        const uint8_t in_color = model_.color;
        apply_op(op, model_);
        print_mirror = nullptr;
        const std::string why = check();
        return why.empty() ? check_mirror(printed(op), in_color) : why;
    }

private:
    // One call with the bytes and colour, or none for no bytes.
    std::string check_mirror(const std::string &want, uint8_t in_color) const
    {
        const Mirrored &m = mirrored_;
        if (want.empty() && m.calls == 0)
            return "";
        char why[160];
        if (want.empty()) {
            std::snprintf(why, sizeof why,
                          "the mirror was called %zu times (first with %zu bytes) "
                          "for an operation that printed none",
                          m.calls, m.bytes.size());
            return why;
        }
        if (m.calls != 1) {
            std::snprintf(why, sizeof why, "the mirror was called %zu times, not once", m.calls);
            return why;
        }
        if (m.bytes != want) {
            std::snprintf(why, sizeof why, "the mirror got %zu bytes, the operation printed %zu%s",
                          m.bytes.size(), want.size(),
                          m.bytes.size() == want.size() ? ", other ones" : "");
            return why;
        }
        if (m.color != in_color) {
            std::snprintf(why, sizeof why, "the mirror got colour %02x, the text was in %02x",
                          m.color, in_color);
            return why;
        }
        if (std::memcmp(m.screen, screens_[active_].bytes(), sizeof m.screen) != 0)
            return "the mirror was called before the operation's cells were on the screen";
        return "";
    }

    std::string check() const
    {
        char why[160];
        const GuardedScreen &screen = screens_[active_];
        const long cell = model_.mismatch(screen.bytes());
        if (cell >= 0) {
            const size_t r = cell / 80, c = cell % 80;
            std::snprintf(why, sizeof why,
                          "cell (row %zu, col %zu) is %02x/%02x, model says %02x/%02x", r, c,
                          screen.bytes()[2 * cell], screen.bytes()[2 * cell + 1],
                          model_.at(r, c)[0], model_.at(r, c)[1]);
            return why;
        }
        if (row != model_.row || col != model_.col || color != model_.color) {
            std::snprintf(why, sizeof why,
                          "cursor %zu,%zu colour %02x, model says %zu,%zu colour %02x", row, col,
                          color, model_.row, model_.col, model_.color);
            return why;
        }
        if (!screens_[0].intact() || !screens_[1].intact())
            return "a byte outside the screens changed";
        if (std::memcmp(idle_, screens_[1 - active_].bytes(), sizeof idle_) != 0)
            return "the screen not in use changed";
        return "";
    }

    GuardedScreen screens_[2];
    Model model_;
    int active_ = 0;
    uint8_t idle_[GuardedScreen::BYTES];
    Mirrored mirrored_;
};

// SPDX-License-Identifier: MIT
// A stream of console operations decoded from bytes: the differential test
// decodes random bytes, the fuzzer its input, the emulator test kernel a
// seeded generator's output. Freestanding, like the model.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "model.h"
#include "vgatext.h"

enum OpKind : uint8_t {
    OP_CHAR,
    OP_STR,
    OP_TEXT, // print_text: counted, NUL a glyph
    OP_NEWLINE,
    OP_CLEAR,
    OP_CLEAR_ROW,
    OP_SET_COLOR,
    OP_MOVE_BUFFER, // to the other test screen, where the host has two
    // The cell operations, at (row, col): text for print_glyphs, count
    // cells for print_erase, count cells from `from` for print_move, and
    // rows row..end by count lines for the scrolls.
    OP_GLYPHS,
    OP_ERASE,
    OP_MOVE,
    OP_SCROLL_UP,
    OP_SCROLL_DOWN,
};

struct Op {
    static constexpr size_t TEXT_MAX = 255;

    OpKind kind;
    uint8_t a, b;  // the character, the colours, or the screen
    size_t row;    // for clear_row: any value, most within 0..39
    size_t length; // of the text, for print_text
    char text[TEXT_MAX + 1];
    size_t col, count, from, end; // for the cell operations
};

// Reads bytes off the front of a stream; past its end every byte is 0.
struct ByteReader {
    const uint8_t *data;
    size_t size;

    bool empty() const { return size == 0; }
    uint8_t next()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

// Decodes one operation. Characters and strings are the common case, as in
// a kernel's real output; every byte value can appear in either.
inline Op decode_op(ByteReader &in)
{
    // Not Op{}: zeroing the whole text would be a memset call in a kernel.
    Op op;
    op.a = op.b = 0;
    op.row = op.length = 0;
    op.col = op.count = op.from = op.end = 0;
    op.text[0] = '\0';
    const uint8_t selector = in.next() % 20;
    if (selector < 6) {
        op.kind = OP_CHAR;
        op.a = in.next();
    } else if (selector < 9) {
        op.kind = selector < 8 ? OP_STR : OP_TEXT;
        op.length = in.next();
        for (size_t i = 0; i < op.length; ++i)
            op.text[i] = static_cast<char>(in.next());
        op.text[op.length] = '\0';
    } else if (selector < 11) {
        op.kind = OP_NEWLINE;
    } else if (selector == 11) {
        op.kind = OP_CLEAR;
    } else if (selector == 12) {
        op.kind = OP_CLEAR_ROW;
        const uint8_t r = in.next();
        op.row = r < 240 ? r % 40 : SIZE_MAX - (r - 240) * 0x0101010101010101u;
    } else if (selector < 15) {
        op.kind = OP_SET_COLOR;
        op.a = in.next();
        op.b = in.next();
    } else if (selector == 15) {
        op.kind = OP_MOVE_BUFFER;
        op.a = in.next() % 2;
    } else {
        // Places within the grid mostly, past it now and then.
        op.row = in.next() % 40;
        op.col = in.next() % 128;
        if (selector == 16) {
            op.kind = OP_GLYPHS;
            op.a = in.next() % 2; // PRINT_PRINTABLE
            op.length = in.next();
            for (size_t i = 0; i < op.length; ++i)
                op.text[i] = static_cast<char>(in.next());
        } else if (selector == 17) {
            op.kind = OP_ERASE;
            op.count = in.next() * size_t{10};
        } else if (selector == 18) {
            op.kind = OP_MOVE;
            op.from = in.next() % 128;
            op.count = in.next();
        } else {
            const uint8_t way = in.next();
            op.kind = way % 2 == 0 ? OP_SCROLL_UP : OP_SCROLL_DOWN;
            op.end = in.next() % 45;
            op.count = way / 2 % 30;
        }
    }
    return op;
}

// Runs the operation on the console and on the model; moving the buffer is
// left to the caller, who owns the screens.
template <class M> void apply_op(const Op &op, M &model)
{
    switch (op.kind) {
    case OP_CHAR:
        print_char(static_cast<char>(op.a));
        model.put(op.a);
        break;
    case OP_STR:
        print_str(op.text);
        model.put_str(op.text);
        break;
    case OP_TEXT:
        print_text(op.text, op.length);
        for (size_t i = 0; i < op.length; ++i)
            model.put(static_cast<uint8_t>(op.text[i]));
        break;
    case OP_NEWLINE:
        print_newline();
        model.newline();
        break;
    case OP_CLEAR:
        print_clear();
        model.clear();
        break;
    case OP_CLEAR_ROW:
        clear_row(op.row);
        model.clear_row(op.row);
        break;
    case OP_SET_COLOR:
        print_set_color(op.a, op.b);
        model.set_color(op.a, op.b);
        break;
    case OP_MOVE_BUFFER:
        break;
    case OP_GLYPHS:
        print_glyphs(op.row, op.col, op.text, op.length, op.a != 0 ? PRINT_PRINTABLE : 0);
        model.glyphs(op.row, op.col, op.text, op.length, op.a != 0);
        break;
    case OP_ERASE:
        print_erase(op.row, op.col, op.count, 0);
        model.erase(op.row, op.col, op.count);
        break;
    case OP_MOVE:
        print_move(op.row, op.col, op.from, op.count, 0);
        model.move(op.row, op.col, op.from, op.count);
        break;
    case OP_SCROLL_UP:
    case OP_SCROLL_DOWN:
        if (op.kind == OP_SCROLL_UP)
            print_scroll_up(op.row, op.end, op.count, 0);
        else
            print_scroll_down(op.row, op.end, op.count, 0);
        model.scroll(op.row, op.end, op.count, op.kind == OP_SCROLL_UP);
        break;
    }
}

// A small, fast generator of test bytes (splitmix64).
struct Rng {
    uint64_t state;

    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    void fill(uint8_t *out, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            out[i] = static_cast<uint8_t>(next() >> 56);
    }
};

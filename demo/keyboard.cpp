// SPDX-License-Identifier: MIT
// PS/2 keyboard, polled: scancode set 1 to bytes for a US layout.

#include "keyboard.h"

#include <stddef.h>

#include "io.h"

namespace {

constexpr uint16_t PS2_DATA = 0x60;
constexpr uint16_t PS2_STATUS = 0x64;
constexpr uint8_t STATUS_OUTPUT_FULL = 0x01;

constexpr uint8_t RELEASED = 0x80; // bit 7 of a scancode: the key went up
constexpr uint8_t EXTENDED = 0xE0; // prefix of the keys added after the XT
constexpr uint8_t LEFT_SHIFT = 0x2A;
constexpr uint8_t RIGHT_SHIFT = 0x36;
constexpr uint8_t CAPS_LOCK = 0x3A;
constexpr uint8_t F1 = 0x3B; // F1 to F4 are consecutive
constexpr uint8_t EXTENDED_ENTER = 0x1C;
constexpr uint8_t EXTENDED_SLASH = 0x35;

// The byte of each make code from 0x00 to 0x39, unshifted and shifted; 0
// where the key has none. Enter gives '\n', Backspace '\b', Tab '\t' and
// Escape 0x1B.
const char PLAIN[] = "\0\x1b"
                     "1234567890-=\b\t"
                     "qwertyuiop[]\n\0"
                     "asdfghjkl;'`\0\\"
                     "zxcvbnm,./\0*\0 ";
const char SHIFTED[] = "\0\x1b"
                       "!@#$%^&*()_+\b\t"
                       "QWERTYUIOP{}\n\0"
                       "ASDFGHJKL:\"~\0|"
                       "ZXCVBNM<>?\0*\0 ";
constexpr size_t CODES = sizeof PLAIN - 1;
static_assert(CODES == 0x3A && sizeof SHIFTED == sizeof PLAIN, "make codes 0x00 to 0x39");

bool left_shift, right_shift, caps_lock;

uint8_t read_scancode()
{
    while ((inb(PS2_STATUS) & STATUS_OUTPUT_FULL) == 0)
        asm volatile("pause");
    return inb(PS2_DATA);
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

Key translate(uint8_t code)
{
    if (code == LEFT_SHIFT)
        left_shift = true;
    else if (code == RIGHT_SHIFT)
        right_shift = true;
    else if (code == CAPS_LOCK)
        caps_lock = !caps_lock;
    else if (code >= F1 && code < F1 + 4)
        return Key{static_cast<KeyKind>(KEY_F1 + (code - F1)), 0, code};
    else if (code < CODES && PLAIN[code] != '\0') {
        bool shifted = left_shift || right_shift;
        // Caps Lock shifts letters only, and Shift undoes it.
        if (caps_lock && is_letter(PLAIN[code]))
            shifted = !shifted;
        return Key{KEY_BYTE, static_cast<uint8_t>((shifted ? SHIFTED : PLAIN)[code]), code};
    }
    return Key{KEY_NONE, 0, code};
}

} // namespace

Key keyboard_next()
{
    for (;;) {
        uint8_t code = read_scancode();
        bool extended = false;
        if (code == EXTENDED) {
            extended = true;
            code = read_scancode();
        }
        const bool released = (code & RELEASED) != 0;
        code &= static_cast<uint8_t>(~RELEASED);
        if (released) {
            // An extended Shift is the fake one some keys send around
            // themselves; it changes nothing.
            if (!extended && code == LEFT_SHIFT)
                left_shift = false;
            if (!extended && code == RIGHT_SHIFT)
                right_shift = false;
            continue;
        }
        if (!extended)
            return translate(code);
        // Of the extended keys only the keypad's Enter and '/' have bytes.
        if (code == EXTENDED_ENTER)
            return Key{KEY_BYTE, '\n', code};
        if (code == EXTENDED_SLASH)
            return Key{KEY_BYTE, '/', code};
        return Key{KEY_NONE, 0, code};
    }
}

// SPDX-License-Identifier: MIT
// The demo's keyboard: the PS/2 controller, polled, in scancode set 1 (the
// BIOS leaves the controller translating to it).
#pragma once

#include <stdint.h>

enum KeyKind : uint8_t {
    KEY_BYTE, // a key that has a byte: letters, digits, Enter as '\n', ...
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_NONE, // Shift, Caps Lock and keys the demo does not use
};

struct Key {
    KeyKind kind;
    uint8_t byte;     // for KEY_BYTE, with Shift and Caps Lock applied
    uint8_t scancode; // the make code, without its 0xE0 prefix
};

// Waits for the next key press and translates it; releases only update
// the Shift state and return nothing.
Key keyboard_next();

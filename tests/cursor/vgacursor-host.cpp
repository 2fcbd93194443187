// SPDX-License-Identifier: MIT
// The cursor companion on the host: its CRT controller writes recorded
// by the test, in place of the port instructions.

#include <stdint.h>

void stand_in_crtc_write(uint8_t reg, uint8_t value);

namespace {

void crtc_write(uint8_t reg, uint8_t value)
{
    stand_in_crtc_write(reg, value);
}

} // namespace

#include "cursor-companion.h"

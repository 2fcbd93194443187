// SPDX-License-Identifier: MIT
// The serial companion for the benchmark: its mirror over a port whose
// transmitter always has room.

#include "serial-stand-in.h"

#include "serial-mirror.h"

// SPDX-License-Identifier: MIT
// The serial companion on the host: its mirror over the test's port and
// interrupt flag.

#include "serial-stand-in.h"

#include "serial-mirror.h"

# SPDX-License-Identifier: MIT
# The demo under gdb: a breakpoint on the console's own symbols.
CONTRACT_EMULATORS += debug
debug_RUN   = tests/debug/check-gdb.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf $(RESULTS)
debug_TOOLS = gdb

# SPDX-License-Identifier: MIT
# Each object as a kernel links it: its exports, no other outside symbol,
# no SSE, its relocations, links at both ends of the address space; the
# headers from C and C++, plain and prefixed; the checks' own fixtures.
OBJECT := tests/object/check-object.sh
CONTRACT_HOST += object object-format object-cursor object-serial object-term object-term-fb object-fb \
                 object-format-fb
object_RUN           = $(OBJECT) $(BUILD)/vgatext.o
object-format_RUN    = $(OBJECT) $(BUILD)/print_format.o $(BUILD)/vgatext.o
object-cursor_RUN    = $(OBJECT) --cursor $(BUILD)/vgacursor.o $(BUILD)/vgatext.o
object-serial_RUN    = $(OBJECT) --serial $(BUILD)/vgaserial.o $(BUILD)/vgatext.o
object-term_RUN      = $(OBJECT) --term $(BUILD)/vgaterm.o $(BUILD)/vgatext.o $(BUILD)/vgacursor.o
object-term-fb_RUN   = $(OBJECT) --term $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o $(BUILD)/vgacursor.o
object-fb_RUN        = $(OBJECT) --framebuffer $(BUILD)/vgatext-fb.o
object-format-fb_RUN = $(OBJECT) $(BUILD)/print_format.o $(BUILD)/vgatext-fb.o

OWN += headers
headers_RUN = tests/object/check-headers.sh $(CC) $(CXX) kernel

GATES += object-fixtures
object-fixtures_RUN = env KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' tests/object/fixtures.sh g++ $(CLANGXX)

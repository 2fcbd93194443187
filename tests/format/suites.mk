# SPDX-License-Identifier: MIT
# print_format against the C library's printf; and the stack bounds of
# the objects whose frames the compiler reports.
$(BUILD)/format-test: tests/format/format_test.cpp tests/format/c_format.c $(BUILD)/print_format.o \
                      $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CC) $(DEPFLAGS) $(HOST_CFLAGS) -Ikernel -c tests/format/c_format.c -o $(BUILD)/c_format.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console $< $(BUILD)/c_format.o \
	    $(BUILD)/print_format.o $(BUILD)/vgatext.o $(GTEST) -o $@

CONTRACT_HOST += format
format_RUN = $(BUILD)/format-test

OWN += stack stack-fb stack-term
stack_RUN      = tests/format/check-stack.sh $(BUILD)/print_format.su $(BUILD)/print_format.o 384 outside
stack-fb_RUN   = tests/format/check-stack.sh $(BUILD)/vgatext-fb.su $(BUILD)/vgatext-fb.o 800 outside
stack-term_RUN = tests/format/check-stack.sh $(BUILD)/vgaterm.su $(BUILD)/vgaterm.o 560 outside

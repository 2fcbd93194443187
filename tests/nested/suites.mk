# SPDX-License-Identifier: MIT
# A call nested in another at any instruction, as from an interrupt
# handler; the outer call is single-stepped.
# Linked statically: a fork at every step is most of its time, and a
# static program forks faster and binds no symbol in each child.
$(BUILD)/nested-test: tests/nested/nested_test.cpp $(BUILD)/vgatext.o $(BUILD)/print_format.o \
                      $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -static -Ikernel -Itests/console -Itests/emulator $< $(BUILD)/print_format.o \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext.o -o $@

# The same on the framebuffer console, drawing as well.
$(BUILD)/nested-fb-test: tests/nested/nested_test.cpp $(BUILD)/vgatext-fb.o $(BUILD)/print_format.o \
                         $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -static -DVGATEXT_FB -Ikernel -Itests/console -Itests/emulator -Itests/framebuffer \
	    $< $(BUILD)/print_format.o $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o -o $@

OWN += nested nested-fb
nested_RUN    = $(BUILD)/nested-test
nested-fb_RUN = $(BUILD)/nested-fb-test

# The nested test's own proof: it catches the alternative console, built
# by check-gates, which reads the cursor again mid-call.
GATES += nested-fixture
nested-fixture_RUN = tests/nested/check-fixture.sh gcc build/alternative/nested-test clang \
                     build/alternative/clang/nested-test

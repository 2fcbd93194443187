# SPDX-License-Identifier: MIT
# The terminal layer on each console object, the cursor companion's calls
# recorded; on the framebuffer console every row is checked on its pixels
# too.
$(BUILD)/term-test: tests/terminal/terminal_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console $< $(BUILD)/vgaterm.o $(BUILD)/vgatext.o \
	    $(GTEST) -o $@
$(BUILD)/term-fb-test: tests/terminal/terminal_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o | $(TEST_FONTS)
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -DFONT_DIR='"$(FONT_DIR)"' -Ikernel \
	    -Itests/console -Itests/framebuffer $< \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o $(GTEST) -o $@

# The terminal layer beside libvterm on random streams.
$(BUILD)/term-vterm-test: tests/terminal/vterm_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h /usr/include/vterm.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console -Itests/serial $< $(BUILD)/vgaterm.o \
	    $(BUILD)/vgatext.o -lvterm $(GTEST) -o $@

# The same on the framebuffer console, a full grid, on its pixels: each
# cell's exact colours, underline and line through.
$(BUILD)/term-vterm-fb-test: tests/terminal/vterm_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h /usr/include/vterm.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/serial \
	    -Itests/framebuffer $< $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o -lvterm $(GTEST) -o $@

CONTRACT_HOST += term term-fb term-vterm term-vterm-fb
term_RUN       = $(BUILD)/term-test
term-fb_RUN    = $(BUILD)/term-fb-test
term-vterm_RUN = $(BUILD)/term-vterm-test
term-vterm-fb_RUN = $(BUILD)/term-vterm-fb-test

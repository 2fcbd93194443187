# SPDX-License-Identifier: MIT
# The cursor companion's source with its CRT controller writes given to
# the test: on the text console, and on the framebuffer console, which
# draws the cursor, with the terminal layer.
CURSOR_TEST_DEPS := tests/cursor/cursor_test.cpp tests/cursor/vgacursor-host.cpp $(BUILD)/vgaterm.o
$(BUILD)/cursor-test: $(CURSOR_TEST_DEPS) $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console $< tests/cursor/vgacursor-host.cpp \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext.o $(GTEST) -o $@
$(BUILD)/cursor-fb-test: $(CURSOR_TEST_DEPS) $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer $< \
	    tests/cursor/vgacursor-host.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o $(GTEST) -o $@

CONTRACT_HOST += cursor cursor-fb
cursor_RUN    = $(BUILD)/cursor-test
cursor-fb_RUN = $(BUILD)/cursor-fb-test

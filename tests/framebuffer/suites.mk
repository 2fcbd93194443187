# SPDX-License-Identifier: MIT
# The console on framebuffers in host memory with guard pages around them.
$(BUILD)/framebuffer-test: tests/framebuffer/framebuffer_test.cpp $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/emulator $< \
	    $(BUILD)/vgatext-fb.o $(GTEST) -o $@

CONTRACT_HOST += console-fb framebuffer
console-fb_RUN  = scripts/run-shards 3 $(BUILD)/console-fb-test
framebuffer_RUN = scripts/run-shards 2 $(BUILD)/framebuffer-test

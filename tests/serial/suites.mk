# SPDX-License-Identifier: MIT
# The serial companion's source with its port and interrupt flag given to
# the test's stand-ins, mirroring the console object.
$(BUILD)/serial-test: tests/serial/serial_test.cpp tests/serial/vgaserial-host.cpp tests/serial/cp437.h \
                      $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/serial $< \
	    tests/serial/vgaserial-host.cpp $(BUILD)/vgatext.o $(GTEST) -o $@

CONTRACT_HOST += serial
serial_RUN = $(BUILD)/serial-test

# The screen mode, read back by libvterm: on the text console, and on the
# framebuffer console with a full grid.
SCREEN_TEST_DEPS := tests/serial/screen_test.cpp tests/serial/vgaserial-host.cpp tests/serial/far-screen.h \
                    tests/terminal/streams.h $(BUILD)/vgaterm.o
$(BUILD)/serial-screen-test: $(SCREEN_TEST_DEPS) $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h /usr/include/vterm.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/serial -Itests/console -Itests/terminal $< \
	    tests/serial/vgaserial-host.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext.o -lvterm $(GTEST) -o $@
$(BUILD)/serial-screen-fb-test: $(SCREEN_TEST_DEPS) $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h /usr/include/vterm.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/serial -Itests/console \
	    -Itests/terminal -Itests/framebuffer $< tests/serial/vgaserial-host.cpp $(BUILD)/vgaterm.o \
	    $(BUILD)/vgatext-fb.o -lvterm $(GTEST) -o $@

CONTRACT_HOST += serial-screen serial-screen-fb
serial-screen_RUN    = $(BUILD)/serial-screen-test
serial-screen-fb_RUN = $(BUILD)/serial-screen-fb-test

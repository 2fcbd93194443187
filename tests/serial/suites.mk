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

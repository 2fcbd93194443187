# SPDX-License-Identifier: MIT
# The console on the host: its operations against a model of the screen,
# a table of cases and random streams, and one unit in plain C.
CONSOLE_TEST_SRC := tests/console/console_test.cpp tests/console/random_test.cpp
CONSOLE_TEST_HDR := $(wildcard tests/console/*.h) kernel/vgatext.h

# The console suite's sources, an object each, which the text and the
# framebuffer programs share.
CONSOLE_TEST_OBJ := $(patsubst %.cpp,$(BUILD)/%.o,$(CONSOLE_TEST_SRC))
$(BUILD)/tests/%.o: tests/%.cpp $(BUILD)/compiler
	@./scripts/need /usr/include/gtest/gtest.h
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Ikernel -Itests/console -c $< -o $@
-include $(wildcard $(BUILD)/tests/*/*.d)

$(BUILD)/c_api.o: tests/console/c_api.c $(BUILD)/compiler
	$(CC) $(DEPFLAGS) $(HOST_CFLAGS) -Ikernel -c $< -o $@

$(BUILD)/console-test: $(CONSOLE_TEST_OBJ) $(BUILD)/c_api.o $(BUILD)/vgatext.o
	$(CXX) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) $^ $(GTEST) -o $@

# The same tests on the framebuffer console, with a framebuffer attached.
$(BUILD)/console-fb-test: $(CONSOLE_TEST_OBJ) $(BUILD)/tests/framebuffer/attached.o $(BUILD)/c_api.o \
                          $(BUILD)/vgatext-fb.o
	$(CXX) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) $^ $(GTEST) -o $@

CONTRACT_HOST += console
console_RUN = $(BUILD)/console-test

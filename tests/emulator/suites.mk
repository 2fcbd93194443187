# SPDX-License-Identifier: MIT
$(BUILD)/qemu-expect: tests/emulator/expect.cpp $(BUILD)/vgatext.o $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console -Itests/serial $< $(BUILD)/vgaterm.o \
	    $(BUILD)/vgatext.o -o $@

$(BUILD)/qemu-fb-expect: tests/emulator/expect.cpp $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgafont-16x32.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer -Itests/serial $< \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o $(BUILD)/vgafont-16x32.o -o $@

# A terminal (libvterm) reading the test kernel's serial output, beside
# the screen the kernel read back.
$(BUILD)/terminal-check: tests/emulator/terminal-check.cpp tests/serial/far-screen.h
	@./scripts/need /usr/include/vterm.h
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Ikernel -Itests/serial $< -lvterm -o $@

# The test kernel in QEMU and Bochs, its screens against the host's; its
# COM1 through libvterm.
EMULATOR_TOOLS := qemu-system-x86_64 $(BOCHS_TOOLS) $(UEFI_TOOLS)
CONTRACT_EMULATORS += qemu terminal qemu-screen qemu-no-serial bochs qemu-fb-bios qemu-fb-screen qemu-fb-uefi qemu-fb-16 \
                      qemu-fb-grid-bios qemu-fb-grid-uefi qemu-fb-font-uefi qemu-low bochs-low
QEMU := tests/emulator/run-qemu.sh
QEMU_FB := tests/emulator/run-qemu-fb.sh
qemu_RUN              = $(QEMU) $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect $(RESULTS)
qemu_TOOLS            = $(EMULATOR_TOOLS)
terminal_RUN          = $(BUILD)/terminal-check $(RESULTS)/qemu-serial.txt $(RESULTS)/qemu-guest.txt every_byte_no_clear
# COM2 in the serial screen mode, on each console object.
qemu-screen_RUN       = $(BUILD)/terminal-check $(RESULTS)/qemu-serial2.txt $(RESULTS)/qemu-guest.txt serial_screen screen
qemu-fb-screen_RUN    = $(BUILD)/terminal-check $(RESULTS)/qemu-fb-bios-serial2.txt $(RESULTS)/qemu-fb-bios-guest.txt \
                        serial_screen screen
qemu-no-serial_RUN    = $(QEMU) $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect $(RESULTS)/no-serial no-serial
bochs_RUN             = tests/emulator/run-bochs.sh $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect $(RESULTS)
qemu-fb-bios_RUN      = $(QEMU_FB) $(BUILD)/test-kernel-fb.iso $(BUILD)/qemu-fb-expect $(RESULTS) bios
qemu-fb-uefi_RUN      = $(QEMU_FB) $(BUILD)/test-kernel-fb.iso $(BUILD)/qemu-fb-expect $(RESULTS) uefi
qemu-fb-16_RUN        = $(QEMU_FB) $(BUILD)/test-kernel-vbe16.iso $(BUILD)/qemu-fb-expect $(RESULTS) bios
qemu-fb-grid-bios_RUN = $(QEMU_FB) $(BUILD)/test-kernel-grid.iso $(BUILD)/qemu-fb-expect $(RESULTS) bios grid
qemu-fb-grid-uefi_RUN = $(QEMU_FB) $(BUILD)/test-kernel-grid.iso $(BUILD)/qemu-fb-expect $(RESULTS) uefi grid
qemu-fb-font-uefi_RUN = $(QEMU_FB) $(BUILD)/test-kernel-font.iso $(BUILD)/qemu-fb-expect $(RESULTS) uefi font
qemu-low_RUN          = $(QEMU) $(BUILD)/test-kernel-low.iso $(BUILD)/qemu-expect $(RESULTS)/low
bochs-low_RUN         = tests/emulator/run-bochs.sh $(BUILD)/test-kernel-low.iso $(BUILD)/qemu-expect $(RESULTS)/low

# SPDX-License-Identifier: MIT
# Several CPUs printing at once, each interrupted by its timer, which
# prints too: the guarantee nested-* checks, on four processors in QEMU.
# Beyond the contract as nested-* is. Each storm is the kernel's command
# line; KVM here may be a paravirtual one, on which a framebuffer storm
# is a hundred times slower than under TCG, hence the small ones. The
# framebuffer kernel needs no VGA BIOS, so it boots on qboot, seconds
# sooner under such a KVM. `make test` boots the Clang objects under TCG
# alone (SMP_NO_KVM): such a KVM costs more than the rest of the storm.
SMP_TCG    := rounds=200 interrupts=400 period=400000
SMP_FB_TCG := rounds=500 interrupts=1000 period=400000
SMP_KVM    := rounds=20 interrupts=30 period=400000
SMP_FB_KVM := rounds=1 interrupts=10 period=400000
SMP_GRID   := rounds=200 interrupts=400 period=400000 grid
SMP_HELD   := rounds=200 interrupts=400 period=400000 held
SMP_SCREEN := rounds=100 interrupts=200 period=400000 screen
SMP_CURSOR := rounds=200 interrupts=400 period=400000 cursor
QBOOT      := /usr/share/qemu/qboot.rom
SMP += smp smp-fb smp-fb-grid smp-fb-held smp-fb-cursor smp-screen smp-screen-terminal
smp_RUN         = tests/smp/run-smp.sh $(BUILD)/smp-kernel.bin $(RESULTS) '$(SMP_TCG)' '$(if $(SMP_NO_KVM),-,$(SMP_KVM))'
smp_TOOLS       = qemu-system-x86_64 $(QBOOT)
smp-fb_RUN      = tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS) '$(SMP_FB_TCG)' \
                  '$(if $(SMP_NO_KVM),-,$(SMP_FB_KVM))' -bios $(QBOOT)
smp-fb-grid_RUN = tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS)/grid '$(SMP_GRID)' - -bios $(QBOOT)
smp-fb-held_RUN = tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS)/held '$(SMP_HELD)' - -bios $(QBOOT)
# The cursor shown all through, its shape changed and moved from the
# handlers: once the last call returns, it stands on the cursor's cell.
smp-fb-cursor_RUN = tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS)/cursor '$(SMP_CURSOR)' - -bios $(QBOOT)
# COM2 in the serial screen mode through the storm: every byte of it a
# control the companion writes, and, drawn afresh at the end, the screen.
smp-screen_RUN  = tests/smp/run-smp.sh $(BUILD)/smp-kernel.bin $(RESULTS)/screen '$(SMP_SCREEN)' -
smp-screen-terminal_RUN = $(BUILD)/terminal-check $(RESULTS)/screen/smp-kernel-tcg.txt.mirror \
                          $(RESULTS)/screen/smp-kernel-tcg.txt final screen

# How often the storm catches the alternative console built at -O0, as a
# debug kernel builds it: that console stores at col + 80 * row after
# reading them again. SMP_RUNS boots under each accelerator.
SMP_RUNS ?= 20
smp-rate:
	@$(MAKE) --no-print-directory build/alternative/smp-kernel-O0.bin $(ALTERNATIVE)
	tests/smp/rate.sh build/alternative/smp-kernel-O0.bin $(SMP_RUNS) '$(SMP_TCG)' '$(SMP_KVM)'

# The several-CPU kernel: the boot code with its trampoline for the other
# processors, and the console object linked between two guard pages. A
# flat image, booted with -kernel and -smp 4. Also built on the console
# compiled at -O0, as a debug kernel builds it, for `make smp-rate`.
$(BUILD)/kernel/boot-smp.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DSMP -c $< -o $@

$(BUILD)/kernel/guard-%.o: tests/smp/guard.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DSIDE=$* -c $< -o $@

$(BUILD)/kernel/smp-kernel.o: tests/smp/smp_kernel.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -c $< -o $@

$(BUILD)/kernel/smp-kernel-fb.o: tests/smp/smp_kernel.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -DVGATEXT_FB -Ikernel -c $< -o $@

$(BUILD)/kernel/vgatext-O0.o: $(CONSOLE) $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -O0 -Ikernel -c $< -o $@

SMP_LINK = ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(BUILD)/kernel/boot-smp.o $(BUILD)/kernel/guard-before.o \
           $(1) $(BUILD)/kernel/guard-after.o $(2) $(BUILD)/print_format.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o \
           $(BUILD)/vgacursor.o
SMP_DEPS = $(BUILD)/kernel/boot-smp.o $(BUILD)/kernel/guard-before.o $(BUILD)/kernel/guard-after.o \
           $(BUILD)/print_format.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o demo/kernel.ld
$(BUILD)/kernel/smp-kernel.elf: $(SMP_DEPS) $(BUILD)/vgatext.o $(BUILD)/kernel/smp-kernel.o
	$(call SMP_LINK,$(BUILD)/vgatext.o,$(BUILD)/kernel/smp-kernel.o)
$(BUILD)/kernel/smp-kernel-fb.elf: $(SMP_DEPS) $(BUILD)/vgatext-fb.o $(BUILD)/kernel/smp-kernel-fb.o
	$(call SMP_LINK,$(BUILD)/vgatext-fb.o,$(BUILD)/kernel/smp-kernel-fb.o)
$(BUILD)/kernel/smp-kernel-O0.elf: $(SMP_DEPS) $(BUILD)/kernel/vgatext-O0.o $(BUILD)/kernel/smp-kernel.o
	$(call SMP_LINK,$(BUILD)/kernel/vgatext-O0.o,$(BUILD)/kernel/smp-kernel.o)

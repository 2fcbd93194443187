# SPDX-License-Identifier: MIT
# vgatext, a text console object for x86-64 kernels; its demo kernel, tests
# and benchmark; and the vostel-version tool.  `make help` lists the targets.

CXX          ?= g++
BUILD        ?= build
PREFIX       ?= /usr/local
DESTDIR      ?=
FUZZ_SECONDS ?= 60
CLANGXX      ?= clang++
# The console source the object is built from, and the name its suites
# carry (the compiler's by default): `make test` also builds the
# alternative console of tests/alternative/ this way.
CONSOLE      ?= kernel/vgatext.cpp
FB_CONSOLE   ?= kernel/vgatext-fb.cpp
LABEL        ?=

IS_CLANG := $(findstring clang,$(shell $(CXX) --version 2>/dev/null))
CC := $(if $(IS_CLANG),clang,gcc)

# The same source gives the same bytes wherever it is built: paths in debug
# information are relative to the source tree, and the image's timestamps
# are the last commit's.
REPRODUCIBLE := -ffile-prefix-map=$(CURDIR)=.
export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 0)

# ---------------------------------------------------------------------------
# Freestanding flags, in one place, for all code that runs inside a kernel:
# the console object and the demo and test kernels that link it.
KERNEL_CXXFLAGS := -std=c++20 -O2 -g -Wall -Wextra -Werror $(REPRODUCIBLE)
KERNEL_CXXFLAGS += -ffreestanding               # no hosted library behind us
KERNEL_CXXFLAGS += -fno-exceptions              # no unwinder in a kernel
KERNEL_CXXFLAGS += -fno-rtti                    # no typeinfo objects
KERNEL_CXXFLAGS += -fno-threadsafe-statics      # no __cxa_guard_* calls
KERNEL_CXXFLAGS += -fno-asynchronous-unwind-tables -fno-unwind-tables # no .eh_frame
KERNEL_CXXFLAGS += -mno-red-zone                # interrupts push below the stack pointer
KERNEL_CXXFLAGS += -mcmodel=kernel              # linked in the top 2 GiB
KERNEL_CXXFLAGS += -mno-80387 -mno-mmx          # the kernel saves no FPU state:
KERNEL_CXXFLAGS += -mno-sse -mno-sse2           #   general registers only
KERNEL_CXXFLAGS += -fno-stack-protector         # no __stack_chk_fail to call
KERNEL_CXXFLAGS += -fno-stack-check             # no stack probes
KERNEL_CXXFLAGS += -fno-stack-clash-protection  #   of either kind
KERNEL_CXXFLAGS += -fno-pic -fno-pie            # one fixed link address, no GOT
ifeq ($(IS_CLANG),)
KERNEL_CXXFLAGS += -fno-tree-loop-distribute-patterns # GCC would call memset/memcpy
endif
KERNEL_CXXFLAGS := $(strip $(KERNEL_CXXFLAGS))
KERNEL_LDFLAGS  := -nostdlib -static -n --no-undefined -z noexecstack -z max-page-size=4096

# Hosted code: the tool, the host tests, the benchmark.
HOST_CXXFLAGS := -std=c++20 -O2 -g -Wall -Wextra -Werror $(REPRODUCIBLE)
HOST_CFLAGS   := -std=c11 -O2 -g -Wall -Wextra -Werror -pedantic $(REPRODUCIBLE)
# The console object uses the kernel code model, which only links into a
# program at a fixed address.
TEST_LDFLAGS  := -no-pie
# The tool is a PIE that needs libc.so.6 alone, whatever the toolchain's
# defaults: libstdc++, libm and libgcc_s drop out as unused.
TOOL_LDFLAGS  := -pie -fPIE -Wl,--as-needed
SANITIZE      := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

GTEST := -lgtest -lgtest_main -pthread

.PHONY: all help install uninstall coverage test gates lint check check-gcc check-clang check-contract check-contract-host check-contract-emulators check-smp smp-gcc smp-clang smp-rate check-gates check-format-fuzz check-lint check-sanitized format bench run run-uefi debug iso screenshot fuzz clean
.DELETE_ON_ERROR:
.PRECIOUS: $(BUILD)/kernel/%.o $(BUILD)/kernel/%.elf

all: $(BUILD)/vgatext.o $(BUILD)/vgatext-fb.o $(BUILD)/print_format.o $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o \
     $(BUILD)/vgaterm.o \
     $(BUILD)/vostel-version

help:
	@echo 'make               build $(BUILD)/vgatext.o, vgatext-fb.o, print_format.o, vgacursor.o, vgaserial.o,'
	@echo '                   vgaterm.o and vostel-version'
	@echo 'make CXX=clang++   the same with Clang'
	@echo 'make test          all tests, GCC and Clang builds; ends "N passed, N failed"'
	@echo 'make bench         frame-buffer accesses and instructions per operation; time in a QEMU guest'
	@echo 'make run           boot the demo kernel in QEMU (in the terminal without X)'
	@echo 'make run-uefi      the same under UEFI firmware, on a framebuffer (VNC on localhost:5900 without X)'
	@echo 'make debug         the demo held for gdb on localhost:1234; prints the gdb command'
	@echo 'make iso           $(BUILD)/vostel-demo.iso, for QEMU or a USB stick (BIOS and UEFI)'
	@echo 'make screenshot    docs/demo.png, taken from the demo in QEMU'
	@echo 'make smp-rate      how often the several-CPU storm catches a console that reads its cursor again (SMP_RUNS=20)'
	@echo 'make fuzz          fuzz the console, then the formatter, for FUZZ_SECONDS (60) each in FUZZ_JOBS processes (one a core)'
	@echo 'make format        apply .clang-format to the C, C++ and header files'
	@echo 'make coverage      line and branch coverage of kernel/ by the host tests'
	@echo 'make install       vostel-version, its man page and the console library into DESTDIR/PREFIX'
	@echo 'make uninstall     remove what make install put there'
	@echo 'make clean         remove build/'

# ---------------------------------------------------------------------------
# The deliverables.

# Rebuilt when the compiler or its flags change, so that `make CXX=clang++`
# after `make` does rebuild.
$(BUILD)/compiler: FORCE
	@mkdir -p $(@D)
	@echo '$(CXX) $(KERNEL_CXXFLAGS) $(CONSOLE) $(FB_CONSOLE)' | cmp -s - $@ || \
	    echo '$(CXX) $(KERNEL_CXXFLAGS) $(CONSOLE) $(FB_CONSOLE)' >$@
FORCE:

# The objects a kernel links: one rule, each from its source in kernel/
# (the two consoles' from CONSOLE and FB_CONSOLE), with the flags of its
# own beside it. The compiler writes each one's header dependencies
# (-MMD -MP), and make reads them back.
KERNEL_OBJECTS := vgatext.o vgatext-fb.o print_format.o vgacursor.o vgaserial.o vgaterm.o
SOURCE_vgatext.o    := $(CONSOLE)
SOURCE_vgatext-fb.o := $(FB_CONSOLE)
# The formatter's, the framebuffer console's and the terminal's stack is
# checked (stack-*): the compiler reports each function's frame.
CXXFLAGS_vgatext-fb.o   := -fstack-usage
CXXFLAGS_print_format.o := -fstack-usage
CXXFLAGS_vgaterm.o      := -fstack-usage
DEPFLAGS := -MMD -MP
.SECONDEXPANSION:
$(addprefix $(BUILD)/,$(KERNEL_OBJECTS)): $(BUILD)/%.o: $$(or $$(SOURCE_$$*.o),kernel/$$*.cpp) $(BUILD)/compiler
	@./scripts/need $(CXX)
	@mkdir -p $(@D)
	$(CXX) $(KERNEL_CXXFLAGS) $(CXXFLAGS_$*.o) $(DEPFLAGS) -Ikernel -c $< -o $@
-include $(wildcard $(BUILD)/*.d $(BUILD)/kernel/*.d)

$(BUILD)/vostel-version: vostel/vostel-version.cpp $(BUILD)/compiler
	@./scripts/need $(CXX)
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TOOL_LDFLAGS) $< -o $@

# The console as archives, one a back end, each with the formatter and
# the cursor companion: a kernel's link takes only the members it calls.
# Without timestamps or owners, so that the same objects give the same
# bytes.
COMPANIONS := $(BUILD)/print_format.o $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o
$(BUILD)/libvgatext.a: $(BUILD)/vgatext.o $(COMPANIONS)
$(BUILD)/libvgatext-fb.a: $(BUILD)/vgatext-fb.o $(COMPANIONS)
$(BUILD)/libvgatext.a $(BUILD)/libvgatext-fb.a:
	rm -f $@
	ar rcsD $@ $^

# The same archives with every symbol the objects define, and every
# reference to one, given the prefix vgatext_, for kernels whose own names
# would clash (buffer, row, col): the headers declare those names when
# VGATEXT_PREFIXED is defined.
$(BUILD)/prefixed/symbols: $(BUILD)/vgatext.o $(BUILD)/vgatext-fb.o $(COMPANIONS)
	@mkdir -p $(@D)
	nm -g --defined-only $^ | awk 'NF == 3 { print $$3, "vgatext_" $$3 }' | sort -u >$@
$(BUILD)/prefixed/%.o: $(BUILD)/%.o $(BUILD)/prefixed/symbols
	objcopy --redefine-syms=$(BUILD)/prefixed/symbols $< $@
PREFIXED_COMPANIONS := $(patsubst $(BUILD)/%,$(BUILD)/prefixed/%,$(COMPANIONS))
$(BUILD)/libvgatext-prefixed.a: $(BUILD)/prefixed/vgatext.o $(PREFIXED_COMPANIONS)
$(BUILD)/libvgatext-fb-prefixed.a: $(BUILD)/prefixed/vgatext-fb.o $(PREFIXED_COMPANIONS)
$(BUILD)/libvgatext-prefixed.a $(BUILD)/libvgatext-fb-prefixed.a:
	rm -f $@
	ar rcsD $@ $^

# The tool and its man page; the console as a library, laid out as a -dev
# package lays one out: its headers in a folder of their own, its archives
# in lib/ and its objects in lib/vgatext/, and a pkg-config file for each
# back end (`pkg-config --cflags --libs vgatext`, or vgatext-fb), with the
# release identifier as its version.
INSTALLED_TOOL    := bin/vostel-version share/man/man1/vostel-version.1
INSTALLED_HEADERS := kernel/vgatext.h kernel/vgatext-fb.h kernel/print_format.h kernel/vgacursor.h \
                     kernel/vgaserial.h kernel/vgaterm.h
INSTALLED_OBJECTS := vgatext.o vgatext-fb.o print_format.o vgacursor.o vgaserial.o vgaterm.o
ARCHIVES          := libvgatext libvgatext-fb libvgatext-prefixed libvgatext-fb-prefixed
INSTALLED_CONSOLE := $(patsubst kernel/%,include/vgatext/%,$(INSTALLED_HEADERS)) \
                     $(addprefix lib/vgatext/,$(INSTALLED_OBJECTS)) $(patsubst %,lib/%.a,$(ARCHIVES)) \
                     $(patsubst lib%,lib/pkgconfig/%.pc,$(ARCHIVES))
install: $(BUILD)/vostel-version $(addprefix $(BUILD)/,$(INSTALLED_OBJECTS)) $(patsubst %,$(BUILD)/%.a,$(ARCHIVES))
	install -D -m 755 $(BUILD)/vostel-version $(DESTDIR)$(PREFIX)/bin/vostel-version
	install -D -m 644 vostel/vostel-version.1 $(DESTDIR)$(PREFIX)/share/man/man1/vostel-version.1
	install -D -m 644 -t $(DESTDIR)$(PREFIX)/include/vgatext $(INSTALLED_HEADERS)
	install -D -m 644 -t $(DESTDIR)$(PREFIX)/lib/vgatext $(addprefix $(BUILD)/,$(INSTALLED_OBJECTS))
	install -D -m 644 -t $(DESTDIR)$(PREFIX)/lib $(patsubst %,$(BUILD)/%.a,$(ARCHIVES))
	install -d $(DESTDIR)$(PREFIX)/lib/pkgconfig
	for pc in $(patsubst lib%,%,$(ARCHIVES)); do \
	    case $$pc in \
	    vgatext*-fb*) what='a pixel framebuffer (UEFI, VBE) or the VGA text screen' ;; \
	    *) what='the 80x25 VGA text screen' ;; \
	    esac; \
	    case $$pc in \
	    *-prefixed) defines=' -DVGATEXT_PREFIXED' names=', every name prefixed with vgatext_' ;; \
	    *) defines= names= ;; \
	    esac; \
	    sed -e 's|@PREFIX@|$(PREFIX)|' -e "s|@VERSION@|$$($(BUILD)/vostel-version)|" -e "s|@LIBRARY@|$$pc|" \
	        -e "s|@SCREEN@|$$what|" -e "s|@DEFINES@|$$defines|" -e "s|@NAMES@|$$names|" \
	        kernel/vgatext.pc.in >$(DESTDIR)$(PREFIX)/lib/pkgconfig/$$pc.pc || exit 1; \
	done

uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED_TOOL) $(INSTALLED_CONSOLE))
	rmdir --ignore-fail-on-non-empty $(DESTDIR)$(PREFIX)/include/vgatext $(DESTDIR)$(PREFIX)/lib/vgatext

# ---------------------------------------------------------------------------
# Kernels: the demo and the emulator test kernel share the boot code.

KERNEL_TOOLS := ld grub-mkrescue xorriso mformat /usr/lib/grub/i386-pc /usr/lib/grub/x86_64-efi
UEFI_TOOLS   := /usr/share/OVMF/OVMF_CODE_4M.fd /usr/share/OVMF/OVMF_VARS_4M.fd
BOCHS_TOOLS  := bochs /usr/share/bochs/BIOS-bochs-latest /usr/share/vgabios/vgabios.bin

$(BUILD)/kernel/%.o: demo/%.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -c $< -o $@

$(BUILD)/kernel/vostel-demo.o: demo/demo.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -c $< -o $@

$(BUILD)/kernel/keyboard.o: demo/keyboard.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -c $< -o $@

$(BUILD)/kernel/vostel-demo.elf: $(BUILD)/kernel/keyboard.o $(BUILD)/print_format.o $(BUILD)/vgacursor.o $(BUILD)/vgaterm.o \
                                 $(BUILD)/vgaserial.o

$(BUILD)/kernel/test-kernel.o: tests/emulator/test_kernel.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -Itests/console -c $< -o $@

# The bench kernel: the benchmark's operations on the VGA adapter, this
# console beside the baseline.
$(BUILD)/kernel/bench-kernel.o: bench/guest.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -c $< -o $@

$(BUILD)/kernel/baseline.o: bench/baseline.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -c $< -o $@

$(BUILD)/kernel/bench-kernel.elf: $(BUILD)/kernel/baseline.o $(BUILD)/print_format.o

# The framebuffer bench kernel: the framebuffer operations on the adapter's
# linear framebuffer, the framebuffer console beside its baseline.
$(BUILD)/kernel/bench-fb-kernel.o: bench/guest_fb.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -Ikernel -c $< -o $@

$(BUILD)/kernel/bench-fb-kernel.elf: $(BUILD)/vgatext-fb.o $(BUILD)/print_format.o

# Each kernel links one console: the demo the framebuffer console, which
# is the text console until GRUB gives it a framebuffer.
$(BUILD)/kernel/%.elf: $(BUILD)/kernel/boot.o $(BUILD)/kernel/%.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)
$(BUILD)/kernel/test-kernel.elf $(BUILD)/kernel/bench-kernel.elf: $(BUILD)/vgatext.o
$(BUILD)/kernel/test-kernel.elf: $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o
$(BUILD)/kernel/vostel-demo.elf $(BUILD)/kernel/test-kernel-fb.elf: $(BUILD)/vgatext-fb.o
$(BUILD)/kernel/test-kernel-fb.elf: $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o

# The test kernel in the other layout the kernel code model allows, that of
# many small kernels: linked and run at 1 MiB, identity-mapped, with nothing
# in the top 2 GiB. The same boot code and scenarios.
$(BUILD)/kernel/boot-low.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DIDENTITY_ONLY -c $< -o $@

$(BUILD)/kernel/test-kernel-low.elf: $(BUILD)/kernel/boot-low.o $(BUILD)/kernel/test-kernel.o \
                                     $(BUILD)/vgatext.o $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o \
                                     demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) --defsym KERNEL_VMA=0 -T demo/kernel.ld -o $@ $(filter %.o,$^)

# The test kernel on the framebuffer console, with its own scenes, as GRUB
# boots it under UEFI; and again with a header that asks for a mode, which
# GRUB then sets up under BIOS too (by VBE). One image holds both.
$(BUILD)/kernel/boot-vbe.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DFRAMEBUFFER_WIDTH=1280 -DFRAMEBUFFER_HEIGHT=800 -DFRAMEBUFFER_DEPTH=32 -c $< -o $@

$(BUILD)/kernel/test-kernel-fb.o: tests/emulator/test_kernel.cpp $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(KERNEL_CXXFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -c $< -o $@

$(BUILD)/kernel/test-kernel-vbe.elf: $(BUILD)/kernel/boot-vbe.o $(BUILD)/kernel/test-kernel-fb.o \
                                     $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)

$(BUILD)/test-kernel-fb.iso: GRUB_CFG := tests/emulator/grub-fb.cfg
$(BUILD)/test-kernel-fb.iso: tests/emulator/grub-fb.cfg $(BUILD)/kernel/test-kernel-vbe.elf

# The same kernels told on their command line to end on a full grid.
$(BUILD)/kernel/test-kernel-grid.elf: $(BUILD)/kernel/test-kernel-fb.elf
	cp $< $@
$(BUILD)/test-kernel-grid.iso: GRUB_CFG := tests/emulator/grub-fb-grid.cfg
$(BUILD)/test-kernel-grid.iso: tests/emulator/grub-fb-grid.cfg $(BUILD)/kernel/test-kernel-vbe.elf

# The same kernel asking for 16 bits a pixel, which SeaBIOS's VBE offers
# and GRUB hands out: a BIOS image of its own.
$(BUILD)/kernel/boot-vbe16.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DFRAMEBUFFER_WIDTH=1024 -DFRAMEBUFFER_HEIGHT=768 -DFRAMEBUFFER_DEPTH=16 -c $< -o $@

$(BUILD)/kernel/test-kernel-vbe16.elf: $(BUILD)/kernel/boot-vbe16.o $(BUILD)/kernel/test-kernel-fb.o \
                                       $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)

$(BUILD)/test-kernel-vbe16.iso: GRUB_CFG := demo/grub.cfg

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

# A GRUB rescue image: BIOS boot from CD or, written raw, from a USB stick,
# and UEFI boot where GRUB's EFI files are installed. xorriso takes its
# volume and file dates from these commands, not from SOURCE_DATE_EPOCH,
# when grub-mkrescue runs it; scripts/iso/mformat fixes the EFI
# partition's serial number.
ISO_DATES := -volume_date uuid $(shell date -u -d @$(SOURCE_DATE_EPOCH) +%Y%m%d%H%M%S00) \
             -volume_date all_file_dates =$(SOURCE_DATE_EPOCH) -iso_nowtime =$(SOURCE_DATE_EPOCH)
$(BUILD)/iso-date: FORCE
	@mkdir -p $(@D)
	@echo '$(SOURCE_DATE_EPOCH)' | cmp -s - $@ || echo '$(SOURCE_DATE_EPOCH)' >$@

GRUB_CFG := demo/grub.cfg
$(BUILD)/%.iso: $(BUILD)/kernel/%.elf $(GRUB_CFG) $(BUILD)/iso-date
	@./scripts/need $(KERNEL_TOOLS)
	rm -rf $(BUILD)/iso-$*
	mkdir -p $(BUILD)/iso-$*/boot/grub
	cp $< $(BUILD)/iso-$*/boot/kernel.elf
	$(if $(filter-out $<,$(filter %.elf,$^)),cp $(filter-out $<,$(filter %.elf,$^)) $(BUILD)/iso-$*/boot/)
	cp $(GRUB_CFG) $(BUILD)/iso-$*/boot/grub/grub.cfg
	PATH="$(CURDIR)/scripts/iso:$$PATH" grub-mkrescue -o $@ $(BUILD)/iso-$* -- $(ISO_DATES) \
	    2>$(BUILD)/iso-$*.log || { cat $(BUILD)/iso-$*.log; false; }

# A flat image, loaded at 1 MiB: QEMU boots it with -kernel, no boot loader.
$(BUILD)/%.bin: $(BUILD)/kernel/%.elf
	objcopy -O binary $< $@

iso: $(BUILD)/vostel-demo.iso

# Without X the demo draws in the terminal, so make run needs one on its
# output: piped or redirected, it says so in one line before building
# anything. Make sets MAKE_TERMOUT when its output is a terminal.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(MAKE_TERMOUT)$(DISPLAY),)
$(error make run: no terminal on the output to draw the demo in; run it in one, or see make help)
endif
endif

run: $(BUILD)/vostel-demo.iso
	@./scripts/need qemu-system-x86_64
	./scripts/run-demo $<

# The same image under UEFI firmware, where it draws on a framebuffer.
run-uefi: $(BUILD)/vostel-demo.iso
	@./scripts/need qemu-system-x86_64 $(UEFI_TOOLS)
	./scripts/run-demo --uefi $<

# QEMU's gdb stub on localhost:1234, the machine held before its first
# instruction; the script stops it at kernel_main. The command it prints
# works from any folder: absolute paths, and the source folder for the
# relative paths in the debug information.
debug: $(BUILD)/vostel-demo.iso
	@./scripts/need qemu-system-x86_64 gdb
	@echo 'In another terminal:'
	@echo '    gdb -ex "target remote localhost:1234" -ex "directory $(CURDIR)" -x $(CURDIR)/demo/debug.gdb \'
	@echo '        $(abspath $(BUILD))/kernel/vostel-demo.elf'
	./scripts/run-demo --debug $<

screenshot: $(BUILD)/vostel-demo.iso
	@./scripts/need qemu-system-x86_64
	./scripts/run-demo --screenshot docs/demo.png $<

# ---------------------------------------------------------------------------
# Tests. `make test` checks the GCC and the Clang build of everything, then
# the sanitizer and fuzzer builds, and adds it all up.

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

$(BUILD)/qemu-expect: tests/emulator/expect.cpp $(BUILD)/vgatext.o $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console -Itests/serial $< $(BUILD)/vgaterm.o \
	    $(BUILD)/vgatext.o -o $@

$(BUILD)/qemu-fb-expect: tests/emulator/expect.cpp $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer -Itests/serial $< \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o -o $@

$(BUILD)/format-test: tests/format/format_test.cpp tests/format/c_format.c $(BUILD)/print_format.o \
                      $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CC) $(DEPFLAGS) $(HOST_CFLAGS) -Ikernel -c tests/format/c_format.c -o $(BUILD)/c_format.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console $< $(BUILD)/c_format.o \
	    $(BUILD)/print_format.o $(BUILD)/vgatext.o $(GTEST) -o $@

# A terminal (libvterm) reading the test kernel's serial output, beside
# the screen the kernel read back.
$(BUILD)/terminal-check: tests/emulator/terminal-check.cpp
	@./scripts/need /usr/include/vterm.h
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Itests/serial $< -lvterm -o $@

# The terminal layer on each console object, the cursor companion's calls
# recorded; on the framebuffer console every row is checked on its pixels
# too.
$(BUILD)/term-test: tests/terminal/terminal_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console $< $(BUILD)/vgaterm.o $(BUILD)/vgatext.o \
	    $(GTEST) -o $@
$(BUILD)/term-fb-test: tests/terminal/terminal_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer $< \
	    $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o $(GTEST) -o $@

# The terminal layer beside libvterm on random streams.
$(BUILD)/term-vterm-test: tests/terminal/vterm_test.cpp $(BUILD)/vgaterm.o $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h /usr/include/vterm.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/console -Itests/serial $< $(BUILD)/vgaterm.o \
	    $(BUILD)/vgatext.o -lvterm $(GTEST) -o $@

# The serial companion's source with its port and interrupt flag given to
# the test's stand-ins, mirroring the console object.
$(BUILD)/serial-test: tests/serial/serial_test.cpp tests/serial/vgaserial-host.cpp tests/serial/cp437.h \
                      $(BUILD)/vgatext.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/serial $< \
	    tests/serial/vgaserial-host.cpp $(BUILD)/vgatext.o $(GTEST) -o $@

# The framebuffer console's pixels on host framebuffers with guard pages.
$(BUILD)/framebuffer-test: tests/framebuffer/framebuffer_test.cpp $(BUILD)/vgatext-fb.o
	@./scripts/need /usr/include/gtest/gtest.h
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/emulator $< \
	    $(BUILD)/vgatext-fb.o $(GTEST) -o $@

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

RUSTC   ?= rustc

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
QBOOT      := /usr/share/qemu/qboot.rom
check-smp: $(BUILD)/smp-kernel.bin $(BUILD)/smp-kernel-fb.bin
	@./scripts/need qemu-system-x86_64 $(QBOOT)
	@$(SUITE) smp-$(TAG) tests/smp/run-smp.sh $< $(RESULTS) '$(SMP_TCG)' '$(if $(SMP_NO_KVM),-,$(SMP_KVM))'
	@$(SUITE) smp-fb-$(TAG) tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS) '$(SMP_FB_TCG)' \
	    '$(if $(SMP_NO_KVM),-,$(SMP_FB_KVM))' -bios $(QBOOT)
	@$(SUITE) smp-fb-grid-$(TAG) tests/smp/run-smp.sh $(BUILD)/smp-kernel-fb.bin $(RESULTS)/grid '$(SMP_GRID)' - \
	    -bios $(QBOOT)

# How often the storm catches the alternative console built at -O0, as a
# debug kernel builds it: that console stores at col + 80 * row after
# reading them again. SMP_RUNS boots under each accelerator.
SMP_RUNS ?= 20
smp-rate:
	@$(MAKE) --no-print-directory build/alternative/smp-kernel-O0.bin $(ALTERNATIVE)
	tests/smp/rate.sh build/alternative/smp-kernel-O0.bin $(SMP_RUNS) '$(SMP_TCG)' '$(SMP_KVM)'

# The console from languages other than C and C++: a Rust program (no_std
# declarations, built as a non-PIE executable like the tests above) and one
# in assembly with no C library.
$(BUILD)/interop-rust: tests/interop/interop.rs $(BUILD)/vgatext.o
	@./scripts/need $(RUSTC)
	$(RUSTC) -O --edition 2021 -C relocation-model=static -C link-arg=$(BUILD)/vgatext.o $< -o $@

$(BUILD)/interop-asm: tests/interop/interop.S $(BUILD)/vgatext.o
	$(CC) -nostdlib -static $^ -o $@

RESULTS = $(BUILD)/results
GATES   = build/gates/results
SUITE   = ./scripts/run-suite $(RESULTS)
TAG     = $(or $(LABEL),$(CC))

# The console's contract, checked on one build of it: the object as a
# kernel links it; the console on the host, from Rust and assembly, in
# QEMU and in Bochs; the demo under gdb and at the keyboard; the formatter
# object beside it, and print_format on it. These and the
# sanitized suites (check-sanitized) must pass on any correct console:
# `make test` runs them on the alternative console of tests/alternative/
# as well, as the *-alternative suites. Suites that deliberately check our
# own object, and not the contract, stay out of both lists:
#   tool-*, repro-*, the tool, the installed library and the same bytes
#   install-*        from a second build: properties of our build, not of
#                    a console;
#   lint             format, clang-tidy and cppcheck: our source's habits;
#   make bench       its targets are our object's access and instruction
#                    counts, which a plain console is free to miss;
#   nested-*         a guarantee beyond the contract: a call nested in
#                    another, from an interrupt or fault handler, stays
#                    inside the screen. The contract lets calls not overlap;
#   stack-*          the formatter's stack, the same whichever console;
#   fuzz-format-*    the formatter against the C library, on a string.
# The gates (check-gates) test our own scripts on fixtures.
# Its host suites and its emulator suites are two recipes, which a
# parallel make runs side by side: much of the second is waiting on a
# guest.
check-contract: check-contract-host check-contract-emulators
check-contract-host: $(BUILD)/vgatext.o $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o $(BUILD)/console-test \
       $(BUILD)/interop-rust $(BUILD)/interop-asm $(BUILD)/print_format.o $(BUILD)/format-test $(BUILD)/vgatext-fb.o \
       $(BUILD)/console-fb-test $(BUILD)/framebuffer-test $(BUILD)/serial-test $(BUILD)/vgaterm.o \
       $(BUILD)/term-test $(BUILD)/term-fb-test $(BUILD)/term-vterm-test
	@$(SUITE) object-$(TAG) tests/object/check-object.sh $(BUILD)/vgatext.o
	@$(SUITE) object-format-$(TAG) tests/object/check-object.sh $(BUILD)/print_format.o $(BUILD)/vgatext.o
	@$(SUITE) object-cursor-$(TAG) tests/object/check-object.sh --cursor $(BUILD)/vgacursor.o $(BUILD)/vgatext.o
	@$(SUITE) object-serial-$(TAG) tests/object/check-object.sh --serial $(BUILD)/vgaserial.o $(BUILD)/vgatext.o
	@$(SUITE) object-term-$(TAG) tests/object/check-object.sh --term $(BUILD)/vgaterm.o $(BUILD)/vgatext.o \
	    $(BUILD)/vgacursor.o
	@$(SUITE) object-term-fb-$(TAG) tests/object/check-object.sh --term $(BUILD)/vgaterm.o $(BUILD)/vgatext-fb.o \
	    $(BUILD)/vgacursor.o
	@$(SUITE) console-$(TAG) $(BUILD)/console-test
	@$(SUITE) object-fb-$(TAG) tests/object/check-object.sh --framebuffer $(BUILD)/vgatext-fb.o
	@$(SUITE) object-format-fb-$(TAG) tests/object/check-object.sh $(BUILD)/print_format.o $(BUILD)/vgatext-fb.o
	@$(SUITE) console-fb-$(TAG) scripts/run-shards 3 $(BUILD)/console-fb-test
	@$(SUITE) framebuffer-$(TAG) scripts/run-shards 2 $(BUILD)/framebuffer-test
	@$(SUITE) format-$(TAG) $(BUILD)/format-test
	@$(SUITE) serial-$(TAG) $(BUILD)/serial-test
	@$(SUITE) term-$(TAG) $(BUILD)/term-test
	@$(SUITE) term-fb-$(TAG) $(BUILD)/term-fb-test
	@$(SUITE) term-vterm-$(TAG) $(BUILD)/term-vterm-test
	@$(SUITE) rust-$(TAG) $(BUILD)/interop-rust
	@$(SUITE) asm-$(TAG) $(BUILD)/interop-asm
check-contract-emulators: $(BUILD)/test-kernel.iso $(BUILD)/test-kernel-low.iso $(BUILD)/qemu-expect \
       $(BUILD)/vostel-demo.iso $(BUILD)/test-kernel-fb.iso $(BUILD)/test-kernel-vbe16.iso $(BUILD)/qemu-fb-expect \
       $(BUILD)/test-kernel-grid.iso $(BUILD)/terminal-check
	@./scripts/need qemu-system-x86_64 $(BOCHS_TOOLS) $(UEFI_TOOLS) gdb
	@$(SUITE) qemu-$(TAG) tests/emulator/run-qemu.sh $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect $(RESULTS)
	@$(SUITE) terminal-$(TAG) $(BUILD)/terminal-check $(RESULTS)/qemu-serial.txt $(RESULTS)/qemu-guest.txt \
	    every_byte_no_clear
	@$(SUITE) qemu-no-serial-$(TAG) tests/emulator/run-qemu.sh $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect \
	    $(RESULTS)/no-serial no-serial
	@$(SUITE) bochs-$(TAG) tests/emulator/run-bochs.sh $(BUILD)/test-kernel.iso $(BUILD)/qemu-expect $(RESULTS)
	@$(SUITE) qemu-fb-bios-$(TAG) tests/emulator/run-qemu-fb.sh $(BUILD)/test-kernel-fb.iso $(BUILD)/qemu-fb-expect $(RESULTS) bios
	@$(SUITE) qemu-fb-uefi-$(TAG) tests/emulator/run-qemu-fb.sh $(BUILD)/test-kernel-fb.iso $(BUILD)/qemu-fb-expect $(RESULTS) uefi
	@$(SUITE) qemu-fb-16-$(TAG) tests/emulator/run-qemu-fb.sh $(BUILD)/test-kernel-vbe16.iso $(BUILD)/qemu-fb-expect $(RESULTS) bios
	@$(SUITE) qemu-fb-grid-bios-$(TAG) tests/emulator/run-qemu-fb.sh $(BUILD)/test-kernel-grid.iso $(BUILD)/qemu-fb-expect \
	    $(RESULTS) bios grid
	@$(SUITE) qemu-fb-grid-uefi-$(TAG) tests/emulator/run-qemu-fb.sh $(BUILD)/test-kernel-grid.iso $(BUILD)/qemu-fb-expect \
	    $(RESULTS) uefi grid
	@$(SUITE) qemu-low-$(TAG) tests/emulator/run-qemu.sh $(BUILD)/test-kernel-low.iso $(BUILD)/qemu-expect $(RESULTS)/low
	@$(SUITE) bochs-low-$(TAG) tests/emulator/run-bochs.sh $(BUILD)/test-kernel-low.iso $(BUILD)/qemu-expect $(RESULTS)/low
	@$(SUITE) debug-$(TAG) tests/debug/check-gdb.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf $(RESULTS)
	@$(SUITE) keys-$(TAG) tests/keyboard/check-keys.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf $(RESULTS)
	@$(SUITE) keys-uefi-$(TAG) tests/keyboard/check-keys.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf \
	    $(RESULTS) uefi

# One compiler's build: the contract, then nested calls at every
# instruction, the tool, the installed library, and a second build that
# must give the same bytes.
check: check-contract $(BUILD)/nested-test $(BUILD)/nested-fb-test $(BUILD)/vostel-version $(BUILD)/vgaterm.o
	@$(SUITE) nested-$(TAG) $(BUILD)/nested-test
	@$(SUITE) nested-fb-$(TAG) $(BUILD)/nested-fb-test
	@$(SUITE) stack-$(TAG) tests/format/check-stack.sh $(BUILD)/print_format.su $(BUILD)/print_format.o 384 outside
	@$(SUITE) stack-fb-$(TAG) tests/format/check-stack.sh $(BUILD)/vgatext-fb.su $(BUILD)/vgatext-fb.o 800 outside
	@$(SUITE) stack-term-$(TAG) tests/format/check-stack.sh $(BUILD)/vgaterm.su $(BUILD)/vgaterm.o 560 outside
	@$(SUITE) tool-$(TAG) tests/tool/check-tool.sh $(BUILD)
	@$(SUITE) headers-$(TAG) tests/object/check-headers.sh $(CC) $(CXX) kernel
	@./scripts/need pkg-config
	@KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' KERNEL_LDFLAGS='$(KERNEL_LDFLAGS)' \
	    $(SUITE) install-$(TAG) tests/install/check-install.sh $(BUILD) $(CXX) $(RESULTS)
	@$(SUITE) repro-$(TAG) tests/repro/check-repro.sh $(BUILD) $(CXX)

# The console source under AddressSanitizer and UBSan, and the fuzzer.
SAN := build/sanitize
-include $(wildcard $(SAN)/*.d)

$(SAN)/console-test: $(CONSOLE_TEST_SRC) $(CONSOLE_TEST_HDR) tests/console/c_api.c $(CONSOLE)
	@./scripts/need $(CLANGXX) /usr/include/gtest/gtest.h
	@mkdir -p $(@D)
	clang $(HOST_CFLAGS) $(SANITIZE) -Ikernel -c tests/console/c_api.c -o $(SAN)/c_api.o
	$(CLANGXX) $(HOST_CXXFLAGS) $(SANITIZE) -Ikernel -Itests/console $(CONSOLE_TEST_SRC) \
	    $(CONSOLE) $(SAN)/c_api.o $(GTEST) -o $@

# The fuzzer's coverage comes from the console alone, and without
# comparison tracing: tracing the harness's and the model's screen-sized
# loops, or running them under the sanitizers, cost over 80% of the run.
# The console itself runs under ASan and UBSan; writes outside the screens
# hit guard pages either way.
FUZZ_COVERAGE := -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp
FUZZ_JOBS     ?= $(shell nproc)

$(SAN)/vgatext-fuzz.o: $(CONSOLE)
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) $(FUZZ_COVERAGE) -Ikernel -c $< -o $@

$(SAN)/%.o: tests/fuzz/%.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Ikernel -Itests/console -c $< -o $@

$(SAN)/print_format-fuzz.o: kernel/print_format.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) $(FUZZ_COVERAGE) -Ikernel -c $< -o $@

$(SAN)/fuzz_format.o: tests/format/oracle.h kernel/print_format.h

# The same target on the framebuffer console.
$(SAN)/vgatext-fb-fuzz.o: $(FB_CONSOLE) $(CONSOLE)
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) $(FUZZ_COVERAGE) -Ikernel -c $< -o $@

$(SAN)/fuzz_console_fb.o: tests/fuzz/fuzz_console.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer -c $< -o $@

# The terminal layer on either console, on arbitrary bytes.
$(SAN)/vgaterm-fuzz.o: kernel/vgaterm.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) $(FUZZ_COVERAGE) -Ikernel -c $< -o $@

$(SAN)/fuzz_term.o: kernel/vgaterm.h
$(SAN)/fuzz_term_fb.o: tests/fuzz/fuzz_term.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -DVGATEXT_FB -Ikernel -Itests/console -Itests/framebuffer -c $< -o $@

# The framebuffer object's Multiboot2 tag walker, on random blocks.
$(SAN)/fuzz_multiboot2.o: tests/fuzz/fuzz_multiboot2.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Ikernel -Itests/console -Itests/framebuffer -c $< -o $@

$(SAN)/fuzz-console-fb: $(SAN)/fuzz_console_fb.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-multiboot2: $(SAN)/fuzz_multiboot2.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-console: $(SAN)/fuzz_console.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-format: $(SAN)/fuzz_format.o $(SAN)/print_format-fuzz.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-term: $(SAN)/fuzz_term.o $(SAN)/vgaterm-fuzz.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-term-fb: $(SAN)/fuzz_term_fb.o $(SAN)/vgaterm-fuzz.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-console $(SAN)/fuzz-console-fb $(SAN)/fuzz-multiboot2 $(SAN)/fuzz-format $(SAN)/fuzz-term \
$(SAN)/fuzz-term-fb:
	@./scripts/need $$($(CLANGXX) -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a
	$(CLANGXX) $(SANITIZE) -fsanitize=fuzzer $^ -o $@

# The fuzz runner's own test target: fully instrumented, so that libFuzzer
# finds its planted fault at once.
$(SAN)/planted-fault: tests/fuzz/planted_fault.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) -fsanitize=fuzzer $< -o $@

# The host tests under the sanitizers, the corpus replayed and 20 s of
# fuzzing: contract suites, run on the alternative console too.
SANITIZED = ./scripts/run-suite $(SAN)/results
SUFFIX    = $(if $(LABEL),-$(LABEL))
check-sanitized: $(SAN)/console-test $(SAN)/fuzz-console $(SAN)/fuzz-console-fb $(SAN)/fuzz-multiboot2 \
                 $(SAN)/fuzz-term $(SAN)/fuzz-term-fb
	@$(SANITIZED) console-sanitized$(SUFFIX) $(SAN)/console-test
	@$(SANITIZED) fuzz-replay$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console tests/fuzz/corpus replay
	@$(SANITIZED) fuzz-replay-fb$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console-fb tests/fuzz/corpus replay
	@$(SANITIZED) fuzz-fb-10s$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console-fb tests/fuzz/corpus 10 2
	@$(SANITIZED) fuzz-multiboot2-10s$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-multiboot2 \
	    tests/fuzz/multiboot2-corpus 10 2
	@$(SANITIZED) fuzz-term-replay$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-term tests/fuzz/term-corpus replay
	@$(SANITIZED) fuzz-term-fb-replay$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-term-fb tests/fuzz/term-corpus \
	    replay
	@$(SANITIZED) fuzz-term-3s$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-term tests/fuzz/term-corpus 3 1
	@$(SANITIZED) fuzz-term-fb-3s$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-term-fb tests/fuzz/term-corpus 3 1
	@$(SANITIZED) fuzz-20s$(SUFFIX) tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console tests/fuzz/corpus 20 $(FUZZ_JOBS)

# The formatter's target needs no console of its own: it is run once.
check-format-fuzz: $(SAN)/fuzz-format
	@$(SANITIZED) fuzz-format-replay tests/fuzz/run-fuzz.sh $< tests/fuzz/format-corpus replay
	@$(SANITIZED) fuzz-format-20s tests/fuzz/run-fuzz.sh $< tests/fuzz/format-corpus 20 $(FUZZ_JOBS)

fuzz: $(SAN)/fuzz-console $(SAN)/fuzz-format
	tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console tests/fuzz/corpus $(FUZZ_SECONDS) $(FUZZ_JOBS)
	tests/fuzz/run-fuzz.sh $(SAN)/fuzz-format tests/fuzz/format-corpus $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The gates' own proof: fixtures that each must pass or fail a check, the
# fuzz runner on a target with a planted fault, and the nested-call test on
# the alternative console, which reads the cursor again mid-call.
check-gates: $(SAN)/planted-fault $(SAN)/fuzz-console $(BUILD)/terminal-check
	@./scripts/need $(CLANGXX)
	@$(MAKE) --no-print-directory build/alternative/nested-test $(ALTERNATIVE)
	@$(MAKE) --no-print-directory build/alternative/clang/nested-test $(ALTERNATIVE) \
	    CXX=$(CLANGXX) BUILD=build/alternative/clang
	@KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' ./scripts/run-suite $(GATES) object-fixtures \
	    tests/object/fixtures.sh g++ $(CLANGXX)
	@KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' TERMINAL_CHECK=$(BUILD)/terminal-check \
	    ./scripts/run-suite $(GATES) runners tests/runners/check-runners.sh
	@./scripts/run-suite $(GATES) fuzz-runner tests/fuzz/check-runner.sh $(SAN)/planted-fault $(SAN)/fuzz-console
	@./scripts/run-suite $(GATES) nested-fixture tests/nested/check-fixture.sh \
	    gcc build/alternative/nested-test clang build/alternative/clang/nested-test

# Format and static analysis, with Clang's forms of the flags.
check-lint:
	@./scripts/need clang-format clang-tidy cppcheck pcf2bdf /usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
	@KERNEL_CXXFLAGS='$(KERNEL_CXXFLAGS)' HOST_CXXFLAGS='$(HOST_CXXFLAGS)' \
	    ./scripts/run-suite $(GATES) lint tests/lint/check-lint.sh

# Line and branch coverage of kernel/ by the host tests, per file: the
# console and formatter sources built for the host without optimisation,
# so that each line and branch is the source's own. A reading, not a gate.
COV := build/coverage
$(COV)/console-test: $(CONSOLE_TEST_SRC) $(CONSOLE_TEST_HDR) tests/console/c_api.c kernel/vgatext.cpp
$(COV)/format-test: tests/format/format_test.cpp tests/format/oracle.h tests/format/c_format.c \
                    tests/console/screen.h kernel/print_format.cpp kernel/print_format.h kernel/vgatext.cpp
$(COV)/console-test $(COV)/format-test:
	@./scripts/need gcovr /usr/include/gtest/gtest.h
	@mkdir -p $(@D)
	gcc $(HOST_CFLAGS) -Ikernel -c $(filter %.c,$^) -o $@-c.o
	g++ $(HOST_CXXFLAGS) -O0 --coverage -Ikernel -Itests/console $(filter %.cpp,$^) $@-c.o $(GTEST) -o $@

coverage: $(COV)/console-test $(COV)/format-test
	@find $(COV) -name '*.gcda' -delete
	@$(COV)/console-test >$(COV)/console-test.log
	@$(COV)/format-test >$(COV)/format-test.log
	@gcovr --root . --filter kernel/ $(COV)
	@gcovr --root . --filter kernel/ --branches $(COV)

format:
	@./scripts/need clang-format
	clang-format -i $$(find kernel vostel demo tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c')

# make test: the stages, each in parallel; the alternative console's
# emulator suites, which mostly wait on their guests, beside its host and
# sanitized suites.
ALTERNATIVE := CXX=g++ BUILD=build/alternative SAN=build/alternative/sanitize \
               CONSOLE=tests/alternative/vgatext.cpp FB_CONSOLE=tests/alternative/vgatext-fb.cpp LABEL=alternative
test:
	@rm -rf build/results build/clang/results build/alternative/results build/alternative/sanitize/results \
	    $(SAN)/results $(GATES)
	@$(MAKE) --no-print-directory -j2 gates lint
	@$(MAKE) --no-print-directory -j2 check-gcc check-clang
	@$(MAKE) --no-print-directory -j4 check-sanitized check-format-fuzz smp-gcc smp-clang
	@$(MAKE) --no-print-directory -j3 check-contract-emulators check-contract-host check-sanitized $(ALTERNATIVE)
	@./scripts/summary build

# The gates and the lint, and then the two compilers' builds, are
# independent, and much of each is waiting on an emulator: each pair runs
# side by side.
gates:
	@$(MAKE) --no-print-directory check-gates CXX=g++ BUILD=build
lint:
	@$(MAKE) --no-print-directory check-lint CXX=$(CLANGXX) BUILD=build/clang
check-gcc:
	@$(MAKE) --no-print-directory check CXX=g++ BUILD=build
check-clang:
	@$(MAKE) --no-print-directory check CXX=$(CLANGXX) BUILD=build/clang

# The several-CPU suites of each compiler, run beside the fuzzers, which
# take their 20 s however busy the machine is.
smp-gcc:
	@$(MAKE) --no-print-directory check-smp CXX=g++ BUILD=build
smp-clang:
	@$(MAKE) --no-print-directory check-smp CXX=$(CLANGXX) BUILD=build/clang SMP_NO_KVM=1

# ---------------------------------------------------------------------------
# Benchmark: frame-buffer accesses and instructions per call, for the GCC
# and the Clang object side by side (bench/all.sh), beside a
# one-access-per-cell baseline; then the time per call in a QEMU guest,
# beside the same baseline. The programs that valgrind counts alone are
# static, which starts them three times faster under it; the framebuffer
# one stays dynamic, as DHAT replaces its malloc.

# The string rows run in bench-libc, linked as programs are: glibc's
# snprintf from the shared C library.
$(BUILD)/bench $(BUILD)/bench-libc: bench/bench.cpp bench/operations.h bench/terminal.h bench/baseline.cpp \
                bench/baseline.h kernel/vgatext.h kernel/vgaterm.h kernel/print_format.h $(BUILD)/vgatext.o \
                $(BUILD)/print_format.o $(BUILD)/vgaterm.o
	$(CXX) $(HOST_CXXFLAGS) $(if $(filter %/bench,$@),-static,$(TEST_LDFLAGS)) -Ikernel bench/bench.cpp \
	    bench/baseline.cpp $(BUILD)/vgatext.o $(BUILD)/vgaterm.o $(BUILD)/print_format.o \
	    -Wl,--strip-debug -o $@ # valgrind 3.19 cannot read Clang 14's DWARF 5

# The framebuffer console's, beside a one-pixel-per-access baseline.
$(BUILD)/bench-fb: bench/bench_fb.cpp $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/framebuffer $< $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o \
	    -Wl,--strip-debug -o $@

# The serial companion's mirror with its port a stand-in, beside the
# mirror that sent each byte as it was.
$(BUILD)/bench-serial: bench/bench_serial.cpp bench/vgaserial-bench.cpp $(BUILD)/vgatext.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -static -Ikernel -Ibench $< \
	    bench/vgaserial-bench.cpp $(BUILD)/vgatext.o -Wl,--strip-debug -o $@

bench:
	@./scripts/need valgrind qemu-system-x86_64 $(KERNEL_TOOLS)
	@$(MAKE) --no-print-directory build/bench build/bench-libc build/bench-fb build/bench-serial \
	    build/bench-kernel.bin build/bench-fb-kernel.bin CXX=g++ BUILD=build
	@$(MAKE) --no-print-directory build/clang/bench build/clang/bench-libc build/clang/bench-fb \
	    build/clang/bench-serial build/clang/bench-kernel.bin build/clang/bench-fb-kernel.bin CXX=$(CLANGXX) \
	    BUILD=build/clang
	@bench/all.sh build build/clang

clean:
	rm -rf build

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
     $(BUILD)/vgaterm.o $(BUILD)/vgafont-16x32.o \
     $(BUILD)/vostel-version

help:
	@echo 'make               build $(BUILD)/vgatext.o, vgatext-fb.o, print_format.o, vgacursor.o, vgaserial.o,'
	@echo '                   vgaterm.o and vostel-version'
	@echo 'make CXX=clang++   the same with Clang'
	@echo 'make test          all tests, GCC and Clang builds; ends "N passed, N failed" (tests/README.md)'
	@echo 'make check         the suites of one build (CXX, BUILD); check-contract, check-gates, check-lint,'
	@echo '                   check-sanitized and check-smp one tier of them'
	@echo 'make bench         frame-buffer accesses and instructions per operation; time in a QEMU guest'
	@echo 'make run           boot the demo kernel in QEMU (in the terminal without X)'
	@echo 'make run-uefi      the same under UEFI firmware, on a framebuffer (VNC on localhost:5900 without X)'
	@echo 'make debug         the demo held for gdb on localhost:1234; prints the gdb command'
	@echo 'make iso           $(BUILD)/vostel-demo.iso, for QEMU or a USB stick (BIOS and UEFI)'
	@echo 'make screenshot    docs/demo.png and docs/demo-uefi.png, taken from the demo in QEMU'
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
# The frames the compiler reports come with the object.
$(BUILD)/%.su: $(BUILD)/%.o ;

# The built-in 16x32 font, an object of its own with nothing but the
# font's bytes and their count, read-only.
$(BUILD)/font-16x32.psf: scripts/make-font-16x32
	@mkdir -p $(@D)
	scripts/make-font-16x32 $@
$(BUILD)/vgafont-16x32.o: kernel/vgafont-16x32.S $(BUILD)/font-16x32.psf
	$(CXX) -DFONT_FILE='"$(BUILD)/font-16x32.psf"' -c $< -o $@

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
$(BUILD)/libvgatext-fb.a: $(BUILD)/vgatext-fb.o $(COMPANIONS) $(BUILD)/vgafont-16x32.o
$(BUILD)/libvgatext.a $(BUILD)/libvgatext-fb.a:
	rm -f $@
	ar rcsD $@ $^

# The same archives with every symbol the objects define, and every
# reference to one, given the prefix vgatext_, for kernels whose own names
# would clash (buffer, row, col): the headers declare those names when
# VGATEXT_PREFIXED is defined.
$(BUILD)/prefixed/symbols: $(BUILD)/vgatext.o $(BUILD)/vgatext-fb.o $(COMPANIONS) $(BUILD)/vgafont-16x32.o
	@mkdir -p $(@D)
	nm -g --defined-only $^ | awk 'NF == 3 { print $$3, "vgatext_" $$3 }' | sort -u >$@
$(BUILD)/prefixed/%.o: $(BUILD)/%.o $(BUILD)/prefixed/symbols
	objcopy --redefine-syms=$(BUILD)/prefixed/symbols $< $@
PREFIXED_COMPANIONS := $(patsubst $(BUILD)/%,$(BUILD)/prefixed/%,$(COMPANIONS))
$(BUILD)/libvgatext-prefixed.a: $(BUILD)/prefixed/vgatext.o $(PREFIXED_COMPANIONS)
$(BUILD)/libvgatext-fb-prefixed.a: $(BUILD)/prefixed/vgatext-fb.o $(PREFIXED_COMPANIONS) \
                                   $(BUILD)/prefixed/vgafont-16x32.o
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
INSTALLED_OBJECTS := vgatext.o vgatext-fb.o print_format.o vgacursor.o vgaserial.o vgaterm.o vgafont-16x32.o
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
                                 $(BUILD)/vgaserial.o $(BUILD)/vgafont-16x32.o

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

$(BUILD)/kernel/bench-fb-kernel.elf: $(BUILD)/vgatext-fb.o $(BUILD)/print_format.o $(BUILD)/vgafont-16x32.o

# Each kernel links one console: the demo the framebuffer console, which
# is the text console until GRUB gives it a framebuffer.
$(BUILD)/kernel/%.elf: $(BUILD)/kernel/boot.o $(BUILD)/kernel/%.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)
$(BUILD)/kernel/test-kernel.elf $(BUILD)/kernel/bench-kernel.elf: $(BUILD)/vgatext.o
$(BUILD)/kernel/test-kernel.elf: $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o $(BUILD)/vgaterm.o
$(BUILD)/kernel/vostel-demo.elf $(BUILD)/kernel/test-kernel-fb.elf: $(BUILD)/vgatext-fb.o
$(BUILD)/kernel/test-kernel-fb.elf: $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o $(BUILD)/vgaserial.o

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
                                     $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o \
                                     $(BUILD)/vgaserial.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)

$(BUILD)/test-kernel-fb.iso: GRUB_CFG := tests/emulator/grub-fb.cfg
$(BUILD)/test-kernel-fb.iso: tests/emulator/grub-fb.cfg $(BUILD)/kernel/test-kernel-vbe.elf

# The same kernels told on their command line to end on a full grid.
$(BUILD)/kernel/test-kernel-grid.elf: $(BUILD)/kernel/test-kernel-fb.elf
	cp $< $@
$(BUILD)/test-kernel-grid.iso: GRUB_CFG := tests/emulator/grub-fb-grid.cfg
$(BUILD)/test-kernel-grid.iso: tests/emulator/grub-fb-grid.cfg $(BUILD)/kernel/test-kernel-vbe.elf

# The same kernel asking for 1920x1080, told to end on a grid in the
# 16x32 font GRUB loads as a module.
$(BUILD)/kernel/boot-1080.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DFRAMEBUFFER_WIDTH=1920 -DFRAMEBUFFER_HEIGHT=1080 -DFRAMEBUFFER_DEPTH=32 -c $< -o $@

$(BUILD)/kernel/test-kernel-font.elf: $(BUILD)/kernel/boot-1080.o $(BUILD)/kernel/test-kernel-fb.o \
                                      $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o \
                                      $(BUILD)/vgaserial.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)

$(BUILD)/test-kernel-font.iso: GRUB_CFG := tests/emulator/grub-fb-font.cfg
$(BUILD)/test-kernel-font.iso: tests/emulator/grub-fb-font.cfg $(BUILD)/font-16x32.psf

# The same kernel asking for 16 bits a pixel, which SeaBIOS's VBE offers
# and GRUB hands out: a BIOS image of its own.
$(BUILD)/kernel/boot-vbe16.o: demo/boot.S $(BUILD)/compiler
	@mkdir -p $(@D)
	$(CXX) $(DEPFLAGS) -DFRAMEBUFFER_WIDTH=1024 -DFRAMEBUFFER_HEIGHT=768 -DFRAMEBUFFER_DEPTH=16 -c $< -o $@

$(BUILD)/kernel/test-kernel-vbe16.elf: $(BUILD)/kernel/boot-vbe16.o $(BUILD)/kernel/test-kernel-fb.o \
                                       $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/vgacursor.o \
                                       $(BUILD)/vgaserial.o demo/kernel.ld
	@./scripts/need $(KERNEL_TOOLS)
	ld $(KERNEL_LDFLAGS) -T demo/kernel.ld -o $@ $(filter %.o,$^)

$(BUILD)/test-kernel-vbe16.iso: GRUB_CFG := demo/grub.cfg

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
	$(if $(filter-out $<,$(filter %.elf %.psf,$^)),cp $(filter-out $<,$(filter %.elf %.psf,$^)) $(BUILD)/iso-$*/boot/)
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
	@./scripts/need qemu-system-x86_64 $(UEFI_TOOLS)
	./scripts/run-demo --screenshot docs/demo.png $<
	./scripts/run-demo --uefi --screenshot docs/demo-uefi.png $<

# ---------------------------------------------------------------------------
# Tests. `make test` checks the GCC and the Clang build of everything, then
# the sanitizer and fuzzer builds, and adds it all up (tests/README.md).
#
# Each folder of tests/ declares its suites in its suites.mk, as data: the
# rules that build its programs, and for each suite a line that adds its
# name to a tier and one that gives its command, NAME_RUN. Make builds
# what the command names under $(BUILD) or $(SAN), and NAME_NEEDS; it
# installs NAME_TOOLS if any is missing. The tiers:
#   CONTRACT_HOST       the contract, on the host: every correct console
#   CONTRACT_EMULATORS  passes these, and make test runs them on the
#   SANITIZED           alternative console of tests/alternative/ too;
#                       the emulator suites mostly wait on a guest, so
#                       they run beside the host ones
#   OWN                 our own build's properties: beyond the contract
#                       (nested calls, the stack), or of our build (the
#                       tool, the installed library, the same bytes)
#   SMP                 our own, several CPUs in QEMU
#   ONCE                the formatter's fuzzing, whichever console
#   GATES               our own scripts, on fixtures
#   LINTS               our sources' habits: format and static analysis
# A suite's result is NAME-TAG (NAME-LABEL for the sanitized ones, and
# NAME alone for the gates and ONCE).
RESULTS = $(BUILD)/results
GATE_RESULTS = build/gates/results
SUITE   = ./scripts/run-suite $(RESULTS)
TAG     = $(or $(LABEL),$(CC))
SAN    ?= build/sanitize
SANITIZED_SUITE = ./scripts/run-suite $(SAN)/results
SUFFIX  = $(if $(LABEL),-$(LABEL))

include $(sort $(wildcard tests/*/suites.mk))

# needs TIER: the files its suites' commands name, and their NEEDS.
# Another build's programs (the alternative console's, below $(BUILD))
# are that build's to make.
needs = $(filter-out $(RESULTS) $(RESULTS)/% $(SAN)/results/% $(BUILD)/alternative/%,$(filter $(BUILD)/% $(SAN)/%,\
            $(foreach s,$($(1)),$($(s)_RUN) $($(s)_NEEDS))))
# run TIER RUNNER SUFFIX: each of its suites, in the order declared.
run = ./scripts/need $(foreach s,$($(1)),$($(s)_TOOLS)) && { $(foreach s,$($(1)),$(2) $(s)$(3) $($(s)_RUN);) }

check-contract: check-contract-host check-contract-emulators
check-contract-host: $(call needs,CONTRACT_HOST)
	@$(call run,CONTRACT_HOST,$(SUITE),-$(TAG))
check-contract-emulators: $(call needs,CONTRACT_EMULATORS)
	@$(call run,CONTRACT_EMULATORS,$(SUITE),-$(TAG))

# One compiler's build: the contract, then its own suites.
check: check-contract $(call needs,OWN)
	@$(call run,OWN,$(SUITE),-$(TAG))

check-smp: $(call needs,SMP)
	@$(call run,SMP,$(SUITE),-$(TAG))

check-sanitized: $(call needs,SANITIZED)
	@$(call run,SANITIZED,$(SANITIZED_SUITE),$(SUFFIX))

check-format-fuzz: $(call needs,ONCE)
	@$(call run,ONCE,$(SANITIZED_SUITE),)

# The gates' own proof; the nested-call fixture runs on the alternative
# console, which reads the cursor again mid-call.
check-gates: $(call needs,GATES)
	@./scripts/need $(CLANGXX)
	@$(MAKE) --no-print-directory build/alternative/nested-test $(ALTERNATIVE)
	@$(MAKE) --no-print-directory build/alternative/clang/nested-test $(ALTERNATIVE) \
	    CXX=$(CLANGXX) BUILD=build/alternative/clang
	@$(call run,GATES,./scripts/run-suite $(GATE_RESULTS),)

# Format and static analysis, with Clang's forms of the flags.
check-lint:
	@$(call run,LINTS,./scripts/run-suite $(GATE_RESULTS),)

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
	    $(SAN)/results $(GATE_RESULTS)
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
$(BUILD)/bench-fb: bench/bench_fb.cpp $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o $(BUILD)/print_format.o \
                  $(BUILD)/vgafont-16x32.o
	$(CXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(TEST_LDFLAGS) -Ikernel -Itests/framebuffer $< $(BUILD)/vgatext-fb.o $(BUILD)/vgaterm.o \
	    $(BUILD)/print_format.o $(BUILD)/vgafont-16x32.o -Wl,--strip-debug -o $@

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

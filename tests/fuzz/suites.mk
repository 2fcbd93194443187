# SPDX-License-Identifier: MIT
# The console source under AddressSanitizer and UBSan, and the fuzzer.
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

# The framebuffer object's font reader, on random fonts.
$(SAN)/fuzz_font.o: tests/fuzz/fuzz_font.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) -Ikernel -Itests/console -Itests/framebuffer -c $< -o $@

$(SAN)/fuzz-console-fb: $(SAN)/fuzz_console_fb.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-font: $(SAN)/fuzz_font.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-multiboot2: $(SAN)/fuzz_multiboot2.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-console: $(SAN)/fuzz_console.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-format: $(SAN)/fuzz_format.o $(SAN)/print_format-fuzz.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-term: $(SAN)/fuzz_term.o $(SAN)/vgaterm-fuzz.o $(SAN)/vgatext-fuzz.o
$(SAN)/fuzz-term-fb: $(SAN)/fuzz_term_fb.o $(SAN)/vgaterm-fuzz.o $(SAN)/vgatext-fb-fuzz.o
$(SAN)/fuzz-console $(SAN)/fuzz-console-fb $(SAN)/fuzz-multiboot2 $(SAN)/fuzz-font $(SAN)/fuzz-format $(SAN)/fuzz-term \
$(SAN)/fuzz-term-fb:
	@./scripts/need $$($(CLANGXX) -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a
	$(CLANGXX) $(SANITIZE) -fsanitize=fuzzer $^ -o $@

# The fuzz runner's own test target: fully instrumented, so that libFuzzer
# finds its planted fault at once.
$(SAN)/planted-fault: tests/fuzz/planted_fault.cpp
	@./scripts/need $(CLANGXX)
	@mkdir -p $(@D)
	$(CLANGXX) $(DEPFLAGS) $(HOST_CXXFLAGS) $(SANITIZE) -fsanitize=fuzzer $< -o $@

# The host tests under the sanitizers, the corpus replayed and short
# runs of fuzzing: contract suites, run on the alternative console too.
FUZZ := tests/fuzz/run-fuzz.sh
SANITIZED += console-sanitized fuzz-replay fuzz-replay-fb fuzz-fb-10s fuzz-multiboot2-10s fuzz-font-10s fuzz-term-replay \
             fuzz-term-fb-replay fuzz-term-3s fuzz-term-fb-3s fuzz-20s
console-sanitized_RUN   = $(SAN)/console-test
fuzz-replay_RUN         = $(FUZZ) $(SAN)/fuzz-console tests/fuzz/corpus replay
fuzz-replay-fb_RUN      = $(FUZZ) $(SAN)/fuzz-console-fb tests/fuzz/corpus replay
fuzz-fb-10s_RUN         = $(FUZZ) $(SAN)/fuzz-console-fb tests/fuzz/corpus 10 2
fuzz-multiboot2-10s_RUN = $(FUZZ) $(SAN)/fuzz-multiboot2 tests/fuzz/multiboot2-corpus 10 2
fuzz-font-10s_RUN       = $(FUZZ) $(SAN)/fuzz-font tests/fuzz/font-corpus 10 2
fuzz-term-replay_RUN    = $(FUZZ) $(SAN)/fuzz-term tests/fuzz/term-corpus replay
fuzz-term-fb-replay_RUN = $(FUZZ) $(SAN)/fuzz-term-fb tests/fuzz/term-corpus replay
fuzz-term-3s_RUN        = $(FUZZ) $(SAN)/fuzz-term tests/fuzz/term-corpus 3 1
fuzz-term-fb-3s_RUN     = $(FUZZ) $(SAN)/fuzz-term-fb tests/fuzz/term-corpus 3 1
fuzz-20s_RUN            = $(FUZZ) $(SAN)/fuzz-console tests/fuzz/corpus 20 $(FUZZ_JOBS)

# The formatter's target needs no console of its own: it is run once.
ONCE += fuzz-format-replay fuzz-format-20s
fuzz-format-replay_RUN = $(FUZZ) $(SAN)/fuzz-format tests/fuzz/format-corpus replay
fuzz-format-20s_RUN    = $(FUZZ) $(SAN)/fuzz-format tests/fuzz/format-corpus 20 $(FUZZ_JOBS)

# The fuzz runner's own proof, on a target with a planted fault.
GATES += fuzz-runner
fuzz-runner_RUN = tests/fuzz/check-runner.sh $(SAN)/planted-fault $(SAN)/fuzz-console

fuzz: $(SAN)/fuzz-console $(SAN)/fuzz-format
	tests/fuzz/run-fuzz.sh $(SAN)/fuzz-console tests/fuzz/corpus $(FUZZ_SECONDS) $(FUZZ_JOBS)
	tests/fuzz/run-fuzz.sh $(SAN)/fuzz-format tests/fuzz/format-corpus $(FUZZ_SECONDS) $(FUZZ_JOBS)

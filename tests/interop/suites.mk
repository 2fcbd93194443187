# SPDX-License-Identifier: MIT


RUSTC ?= rustc

# The console from languages other than C and C++: a Rust program (no_std
# declarations, built as a non-PIE executable like the tests above) and one
# in assembly with no C library.
$(BUILD)/interop-rust: tests/interop/interop.rs $(BUILD)/vgatext.o
	@./scripts/need $(RUSTC)
	$(RUSTC) -O --edition 2021 -C relocation-model=static -C link-arg=$(BUILD)/vgatext.o $< -o $@

$(BUILD)/interop-asm: tests/interop/interop.S $(BUILD)/vgatext.o
	$(CC) -nostdlib -static $^ -o $@

CONTRACT_HOST += rust asm
rust_RUN = $(BUILD)/interop-rust
asm_RUN  = $(BUILD)/interop-asm

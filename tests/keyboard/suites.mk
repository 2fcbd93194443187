# SPDX-License-Identifier: MIT
# Typing in the demo, by BIOS and by UEFI.
CONTRACT_EMULATORS += keys keys-uefi
keys_RUN      = tests/keyboard/check-keys.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf $(RESULTS)
keys-uefi_RUN = tests/keyboard/check-keys.sh $(BUILD)/vostel-demo.iso $(BUILD)/kernel/vostel-demo.elf $(RESULTS) uefi

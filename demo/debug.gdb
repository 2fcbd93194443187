# Stops the demo kernel at kernel_main, for `make debug` and its test.
# Connect first (`target remote localhost:1234`, as `make debug` prints).
#
# A hardware breakpoint: QEMU holds the machine before its first
# instruction, when the kernel's addresses in the top 2 GiB are not mapped
# yet, so a breakpoint written into memory could not be placed.
hbreak kernel_main
continue

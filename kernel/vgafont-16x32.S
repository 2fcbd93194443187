/* SPDX-License-Identifier: OFL-1.1 */
/* The built-in 16x32 font (vgatext-fb.h): the PSF2 font scripts/make-font-16x32
 * writes from Debian's xfonts-terminus (its license is in cp437-font.LICENSE),
 * FONT_FILE, and its size. Read-only data and nothing else. */
    .section .rodata
    .globl print_font_16x32
    .type print_font_16x32, @object
print_font_16x32:
    .incbin FONT_FILE
1:
    .size print_font_16x32, . - print_font_16x32
    .balign 8
    .globl print_font_16x32_size
    .type print_font_16x32_size, @object
print_font_16x32_size:
    .quad 1b - print_font_16x32
    .size print_font_16x32_size, 8
    .section .note.GNU-stack, "", @progbits

/* SPDX-License-Identifier: MIT */
/* A guard page in .data and one in .bss, linked on each side of the
 * console object so that its data lies between them: built with
 * SIDE=before and SIDE=after. The several-CPU kernel fills them with a
 * pattern and checks it after its storm. */

#define CAT(a, b, c) a##b##c
#define NAME(side, kind) CAT(console_guard_, side, kind)

    .data
    .balign 64
    .globl NAME(SIDE, _data)
NAME(SIDE, _data):
    .skip 4096

    .bss
    .balign 64
    .globl NAME(SIDE, _bss)
NAME(SIDE, _bss):
    .skip 4096

    .section .note.GNU-stack, "", @progbits

/* SPDX-License-Identifier: MIT */
/* The console linked into a program written in x86-64 assembly, with no C
 * library: the System V calling convention by hand, every operation called
 * and every variable reached on a screen with guard bytes around it. Each
 * check prints "ok asm: NAME" or "FAIL asm: NAME" on standard output; the
 * exit status is the number of failures. */

#define SYS_WRITE 1
#define SYS_EXIT  60
#define CELLS     2000
#define GUARD     16

/* CHECK name: prints the verdict for the flags of the last comparison
 * (equal passes) and counts a failure in %r15. */
.macro CHECK name
    .section .rodata
1:  .ascii "ok asm: \name\n"
2:
3:  .ascii "FAIL asm: \name\n"
4:
    .text
    lea 1b(%rip), %rsi
    mov $(2b - 1b), %edx
    je 5f
    lea 3b(%rip), %rsi
    mov $(4b - 3b), %edx
    inc %r15
5:  mov $SYS_WRITE, %eax
    mov $1, %edi
    syscall
.endm

    .text
    .globl _start
_start:
    xor %r15d, %r15d
    and $-16, %rsp                      /* aligned for the calls */

    cmpq $0xB8000, buffer(%rip)
    CHECK "buffer starts at 0xB8000"

    lea screen + 2 * GUARD(%rip), %rax
    mov %rax, buffer(%rip)
    lea hi(%rip), %rdi
    call print_str
    cmpl $0x0F690F48, screen + 2 * GUARD(%rip)  /* 'H', 0x0F, 'i', 0x0F */
    CHECK "print_str writes Hi in white on black"
    cmpq $2, col(%rip)
    CHECK "col is 2 after Hi"

    mov $14, %edi                       /* yellow */
    mov $1, %esi                        /* on blue */
    call print_set_color
    cmpb $0x1E, color(%rip)
    CHECK "print_set_color makes 0x1E"

    call print_newline
    mov $'x', %edi
    call print_char
    cmpw $0x1E78, screen + 2 * GUARD + 160(%rip)
    CHECK "print_char writes x at row 1"
    cmpq $1, row(%rip)
    CHECK "row is 1"

    mov $1, %edi
    call clear_row
    cmpw $0x1E20, screen + 2 * GUARD + 160(%rip)
    CHECK "clear_row blanks row 1"

    call print_clear
    cmpw $0x1E20, screen + 2 * GUARD + 2 * CELLS - 2(%rip)
    CHECK "print_clear blanks the last cell"

    /* The guard words on either side are intact. */
    lea screen(%rip), %rsi
    lea screen + 2 * GUARD + 2 * CELLS(%rip), %rdi
    mov $GUARD / 4, %ecx
    xor %eax, %eax
6:  mov (%rsi), %rdx
    and (%rdi), %rdx
    not %rdx
    or %rdx, %rax                       /* any bit cleared on either side */
    add $8, %rsi
    add $8, %rdi
    loop 6b
    test %rax, %rax
    CHECK "nothing outside the screen changed"

    mov $SYS_EXIT, %eax
    mov %r15d, %edi
    syscall

    .section .rodata
hi: .asciz "Hi"

    .data
    .balign 8
screen:
    .fill GUARD, 2, 0xFFFF
    .fill CELLS, 2, 0x072E              /* '.', light grey */
    .fill GUARD, 2, 0xFFFF

    .section .note.GNU-stack, "", @progbits

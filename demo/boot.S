/* SPDX-License-Identifier: MIT */
/* Multiboot2 and Multiboot 1 entry for the demo, test and bench kernels.
 *
 * GRUB (or QEMU, with -kernel) enters _start in 32-bit protected mode with
 * paging off. We map the first 4 GiB at 0 with 2 MiB pages (so that the
 * text frame buffer at 0xB8000, a framebuffer the boot loader set up below
 * 4 GiB and the boot information are all reachable at their own
 * addresses), and the first GiB again at the top 2 GiB (where the kernel
 * code model puts code and data), enter long mode, clear .bss and call
 * kernel_main(magic, info). Built with IDENTITY_ONLY, for a kernel linked
 * at 1 MiB (kernel.ld with KERNEL_VMA=0), it maps the first 4 GiB at 0
 * alone.
 *
 * Built with FRAMEBUFFER_WIDTH, _HEIGHT and _DEPTH, the Multiboot2 header
 * asks for a framebuffer of that mode, which GRUB then sets up under BIOS
 * too (by VBE) instead of leaving the text screen.
 *
 * Built with SMP, it also holds the other processors' way in: a real-mode
 * trampoline, ap_trampoline..ap_trampoline_end, that the kernel copies to
 * AP_TRAMPOLINE (a page below 1 MiB) before it sends the start-up IPIs.
 * Each processor then enters long mode on the same page tables, takes the
 * next of AP_MAX stacks and calls ap_main(number), numbered from 1 in the
 * order they arrive.
 */

#define KERNEL_VMA_PDPT 510             /* 0xFFFFFFFF80000000 >> 30, mod 512 */
#define IDENTITY_GIB    4
#define MB1_MAGIC       0x1BADB002
#define MB1_LOAD_FIELDS (1 << 16)       /* where to load: for a flat image */
#define MB2_MAGIC       0xE85250D6
#define MB2_ARCH_I386   0
#define PAGE_PRESENT_RW 0x3
#define PAGE_LARGE      0x80            /* a 2 MiB page in a directory entry */
#define CR0_PE          (1 << 0)
#define CR0_PG          (1 << 31)
#define CR4_PAE         (1 << 5)
#define MSR_EFER        0xC0000080
#define EFER_LME        (1 << 8)
#define AP_TRAMPOLINE   0x8000          /* start-up IPI vector 0x08 */
#define AP_MAX          15
#define AP_STACK_SIZE   16384

/* From protected mode with paging off: the boot page tables, PAE, long
 * mode enabled, then paging on; a far jump to a 64-bit segment follows. */
.macro ENTER_LONG_MODE
    mov $pml4, %eax
    mov %eax, %cr3
    mov %cr4, %eax
    or $CR4_PAE, %eax
    mov %eax, %cr4
    mov $MSR_EFER, %ecx
    rdmsr
    or $EFER_LME, %eax
    wrmsr
    mov %cr0, %eax
    or $(CR0_PG | CR0_PE), %eax
    mov %eax, %cr0
.endm

/* The data segments, in long mode: flat, and fs and gs null. */
.macro DATA_SEGMENTS
    mov $0x10, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    xor %ax, %ax
    mov %ax, %fs
    mov %ax, %gs
.endm

    .section .multiboot, "a"
    .balign 8
mb2_header:
    .long MB2_MAGIC
    .long MB2_ARCH_I386
    .long mb2_header_end - mb2_header
    .long 0x100000000 - (MB2_MAGIC + MB2_ARCH_I386 + (mb2_header_end - mb2_header))
#ifdef FRAMEBUFFER_WIDTH
    .short 5, 1                         /* framebuffer tag, optional */
    .long 20, FRAMEBUFFER_WIDTH, FRAMEBUFFER_HEIGHT, FRAMEBUFFER_DEPTH
    .balign 8
#endif
    .short 0, 0                         /* end tag */
    .long 8
mb2_header_end:

/* Multiboot 1, for QEMU's -kernel, which boots a flat image of the kernel
 * (objcopy -O binary) without a boot loader: loaded at 1 MiB, the rest of
 * the zero-initialised data cleared. */
    .balign 4
mb1_header:
    .long MB1_MAGIC, MB1_LOAD_FIELDS, -(MB1_MAGIC + MB1_LOAD_FIELDS)
    .long mb1_header, __image_start, __image_end, __image_bss_end, _start

    .section .boot.text, "ax"
    .code32
    .globl _start
_start:
    cli
    mov $boot_stack_top, %esp
    mov %eax, %ebp                      /* multiboot magic */
    mov %ebx, %esi                      /* multiboot information */

    /* The tables are not part of the image; zero them. */
    mov $page_tables, %edi
    mov $((3 + IDENTITY_GIB) * 4096 / 4), %ecx
    xor %eax, %eax
    cld
    rep stosl

    mov $(pdpt_low + PAGE_PRESENT_RW), %eax
    mov %eax, pml4
    xor %ecx, %ecx                      /* a directory for each GiB */
    mov $(page_directory + PAGE_PRESENT_RW), %eax
0:  mov %eax, pdpt_low(, %ecx, 8)
    add $4096, %eax
    inc %ecx
    cmp $IDENTITY_GIB, %ecx
    jne 0b
#ifndef IDENTITY_ONLY
    mov $(pdpt_high + PAGE_PRESENT_RW), %eax
    mov %eax, pml4 + 511 * 8
    mov $(page_directory + PAGE_PRESENT_RW), %eax
    mov %eax, pdpt_high + KERNEL_VMA_PDPT * 8
#endif

    xor %ecx, %ecx
1:  mov %ecx, %eax
    shl $21, %eax
    or $(PAGE_PRESENT_RW | PAGE_LARGE), %eax
    mov %eax, page_directory(, %ecx, 8)
    inc %ecx
    cmp $(512 * IDENTITY_GIB), %ecx
    jne 1b

    ENTER_LONG_MODE

    lgdt gdt_pointer
    ljmp $0x08, $long_mode

    .code64
long_mode:
    DATA_SEGMENTS
    movabs $higher_half, %rax
    jmp *%rax

    .balign 8
gdt:
    .quad 0
    .quad 0x00AF9A000000FFFF            /* 0x08: 64-bit code, ring 0 */
    .quad 0x00CF92000000FFFF            /* 0x10: data */
#ifdef SMP
    .quad 0x00CF9A000000FFFF            /* 0x18: 32-bit code, for the trampoline */
#endif
gdt_end:
gdt_pointer:
    .short gdt_end - gdt - 1
    .long gdt

#ifdef SMP
/* Copied to AP_TRAMPOLINE and entered there in real mode, at
 * AP_TRAMPOLINE >> 4 : 0, by each processor the start-up IPI wakes. It
 * uses nothing but offsets from its own segment until it is in protected
 * mode, where it jumps to ap_protected at its link address. */
    .code16
    .globl ap_trampoline, ap_trampoline_end
ap_trampoline:
    cli
    cld
    mov %cs, %ax
    mov %ax, %ds
    lgdtl ap_gdt_pointer - ap_trampoline
    mov %cr0, %eax
    or $CR0_PE, %eax
    mov %eax, %cr0
    ljmpl $0x18, $ap_protected
ap_gdt_pointer:
    .short gdt_end - gdt - 1
    .long gdt
ap_trampoline_end:

    .code32
ap_protected:
    mov $0x10, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    ENTER_LONG_MODE
    ljmp $0x08, $ap_long_mode

    .code64
ap_long_mode:
    DATA_SEGMENTS
    movabs $ap_higher_half, %rax
    jmp *%rax
#endif

    .section .boot.bss, "aw", @nobits
    .balign 4096
page_tables:
pml4:           .skip 4096
pdpt_low:       .skip 4096
pdpt_high:      .skip 4096
page_directory: .skip 4096 * IDENTITY_GIB
    .skip 4096
boot_stack_top:

    .text
higher_half:
    movabs $stack_top, %rsp
    /* The upper halves of registers are undefined after the mode switch. */
    mov %ebp, %r12d
    mov %esi, %r13d
    /* Zero-initialised data, cleared before any C++ runs. */
    movabs $__bss_start, %rdi
    movabs $__bss_end, %rcx
    sub %rdi, %rcx
    xor %eax, %eax
    rep stosb
    mov %r12d, %edi
    mov %r13d, %esi
    call kernel_main
2:  cli
    hlt
    jmp 2b

#ifdef SMP
ap_higher_half:
    mov $1, %eax
    lock xadd %eax, ap_arrived(%rip)
    lea 1(%rax), %edi                   /* this processor's number */
    cmp $AP_MAX, %edi
    ja 3f                               /* no stack left for it */
    imul $AP_STACK_SIZE, %rdi, %rax
    lea ap_stacks(%rip), %rsp
    add %rax, %rsp
    call ap_main
3:  cli
    hlt
    jmp 3b
#endif

    .section .bss
    .balign 16
    .skip 65536
stack_top:
#ifdef SMP
    .balign 16
ap_stacks:
    .skip AP_MAX * AP_STACK_SIZE
ap_arrived:
    .long 0
#endif

    .section .note.GNU-stack, "", @progbits

/* SPDX-License-Identifier: MIT */
/* The boot code runs where GRUB loads it, at 1 MiB; everything else is
 * linked at the same physical addresses plus KERNEL_VMA, in the top 2 GiB.
 * With `--defsym KERNEL_VMA=0` everything runs where it is loaded, in the
 * low 2 GiB, and the boot code must map nothing else (IDENTITY_ONLY). */

ENTRY(_start)
KERNEL_VMA = DEFINED(KERNEL_VMA) ? KERNEL_VMA : 0xFFFFFFFF80000000;

PHDRS
{
    boot PT_LOAD FLAGS(5);      /* r-x */
    boot_data PT_LOAD FLAGS(6); /* rw- */
    text PT_LOAD FLAGS(5);
    rodata PT_LOAD FLAGS(4);    /* r-- */
    data PT_LOAD FLAGS(6);
}

SECTIONS
{
    . = 1M;
    __image_start = .;
    .boot : {
        KEEP(*(.multiboot))
        *(.boot.text)
    } :boot
    .boot.bss ALIGN(4K) : { *(.boot.bss) } :boot_data

    . += KERNEL_VMA;
    .text ALIGN(4K) : AT(ADDR(.text) - KERNEL_VMA) { *(.text .text.*) } :text
    .rodata ALIGN(4K) : AT(ADDR(.rodata) - KERNEL_VMA) { *(.rodata .rodata.*) } :rodata
    .data ALIGN(4K) : AT(ADDR(.data) - KERNEL_VMA) { *(.data .data.*) } :data
    __image_end = LOADADDR(.data) + SIZEOF(.data);
    .bss ALIGN(4K) : AT(ADDR(.bss) - KERNEL_VMA) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    __image_bss_end = LOADADDR(.bss) + SIZEOF(.bss);

    /* Nothing would run constructors: a kernel that needs them fails here. */
    .init_array : { *(.init_array* .ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "kernel has constructors that nothing runs")

    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) }
}

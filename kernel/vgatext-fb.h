/* SPDX-License-Identifier: MIT */
/* The text console on a pixel framebuffer, for machines with no text mode
 * (UEFI): the same operations and state as vgatext.h, and one call more.
 *
 * Until a framebuffer is attached this is the text console, on 0xB8000.
 * Once one is, the 80x25 cells live in a copy inside the object, `buffer`
 * points there, and every cell an operation stores is also drawn: 8x16
 * code page 437 glyphs in the 16 text-mode colours (attribute bit 7 is a
 * bright background, never blinking), the grid at the largest whole scale
 * that fits, centred. The console never reads the framebuffer: a scroll
 * redraws, from the cells, only those whose glyph or colour changed. A
 * call uses at most 576 bytes of stack. */
#pragma once

#include "vgatext.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A linear framebuffer as the boot loader describes it: the Multiboot2
 * framebuffer tag, UEFI's GOP, a Limine framebuffer response. */
typedef struct PrintFramebuffer {
    /* Where the kernel mapped it: writable, write-combining where it can. */
    void *address;
    uint32_t width, height; /* in pixels */
    uint32_t pitch;         /* bytes from one row of pixels to the next */
    uint8_t bits_per_pixel; /* 24 or 32 */
    /* Each colour channel's lowest bit in the pixel, and its width in bits. */
    uint8_t red_position, red_size;
    uint8_t green_position, green_size;
    uint8_t blue_position, blue_size;
} PrintFramebuffer;

/* What print_attach_framebuffer says. */
enum {
    PRINT_FRAMEBUFFER_ATTACHED = 0,
    PRINT_FRAMEBUFFER_NO_ADDRESS = 1, /* no description, or a null address */
    PRINT_FRAMEBUFFER_DEPTH = 2,      /* bits per pixel other than 24 or 32 */
    PRINT_FRAMEBUFFER_TOO_SMALL = 3,  /* under 640x400, or a pitch short of a row */
    PRINT_FRAMEBUFFER_CHANNELS = 4    /* a channel of no bits, or past the pixel */
};

/* Takes the cells now at `buffer` into the object's copy, points `buffer`
 * there, clears the framebuffer and draws every cell: text printed before
 * the call appears. Returns PRINT_FRAMEBUFFER_ATTACHED, or another of the
 * values above, when nothing is drawn or changed and the console goes on
 * as before. May be called again, for a framebuffer that replaces the
 * first. */
int print_attach_framebuffer(const PrintFramebuffer *framebuffer);

#ifdef __cplusplus
}
#endif

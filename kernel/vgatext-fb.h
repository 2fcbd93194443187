/* SPDX-License-Identifier: MIT */
/* The text console on a pixel framebuffer, for machines with no text mode
 * (UEFI): the same operations and state as vgatext.h, and the calls that
 * attach a framebuffer.
 *
 * Until a framebuffer is attached this is the text console, on 0xB8000,
 * and the object keeps a copy of what it stores there: with no text mode
 * that memory keeps nothing, and attaching shows the copy. The copy is
 * also what a scroll moves, so text the console did not store there
 * itself (the firmware's, the boot loader's) is not moved but blanked.
 *
 * Once a framebuffer is attached, the cells live in a copy inside the
 * object (80x25), or in memory the kernel gives (a grid of as many cells
 * as fit), `buffer` points there, and they are drawn: 8x16 code page 437
 * glyphs, or a font's (print_set_font, below), in the 16 text-mode
 * colours (attribute bit 7 is a bright
 * background, never blinking), centred; a cell the cell operations
 * stored with PRINT_PEN shows the pen's colours and attributes instead
 * (vgatext.h), for as long as it holds what they stored. Each operation changes the cells
 * as the text console does, and before it returns draws each cell it
 * stored whose glyph or colour differs from what the framebuffer shows,
 * which the object records: a call that scrolls many times writes each
 * pixel once, and one that changes nothing writes none. A cell whose
 * glyph has no pixel set is a fill of its background. The console never
 * reads the framebuffer.
 *
 * The cursor is drawn too, once vgacursor.o's print_cursor_show shows it
 * (vgacursor.h says how).
 *
 * A call nested in another (from an interrupt handler) draws the cells
 * it stores, and may find some of the other call's cells drawn by it:
 * the call that returns last draws whatever still differs, and a handler
 * that never returns leaves its own text drawn. Calls made at the same
 * time on several CPUs write nothing outside the grid either, but what
 * they draw may lag their cells until a later call stores those cells
 * again. A call uses at most 800 bytes of stack. */
#pragma once

#include "vgatext.h"

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_attach_framebuffer vgatext_print_attach_framebuffer
#define print_attach_multiboot2 vgatext_print_attach_multiboot2
#define print_grid_bytes vgatext_print_grid_bytes
#define print_attach_grid vgatext_print_attach_grid
#define print_attach_multiboot2_grid vgatext_print_attach_multiboot2_grid
#define print_attach_multiboot2_mapped vgatext_print_attach_multiboot2_mapped
#define print_attach_multiboot2_grid_mapped vgatext_print_attach_multiboot2_grid_mapped
#define print_framebuffer_result_name vgatext_print_framebuffer_result_name
#define print_set_font vgatext_print_set_font
#define print_font_16x32 vgatext_print_font_16x32
#define print_font_16x32_size vgatext_print_font_16x32_size
#define print_font_result_name vgatext_print_font_result_name
#endif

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
    uint8_t bits_per_pixel; /* 15 or 16 (two bytes a pixel), 24 or 32 */
    /* Each colour channel's lowest bit in the pixel, and its width in bits. */
    uint8_t red_position, red_size;
    uint8_t green_position, green_size;
    uint8_t blue_position, blue_size;
} PrintFramebuffer;

/* What the attach calls say. */
enum {
    PRINT_FRAMEBUFFER_ATTACHED = 0,
    PRINT_FRAMEBUFFER_NO_ADDRESS = 1, /* no description, or a null address */
    PRINT_FRAMEBUFFER_DEPTH = 2,      /* bits per pixel other than 15, 16, 24 or 32 */
    PRINT_FRAMEBUFFER_TOO_SMALL = 3,  /* under 80x25 cells of the font (640x400 for
                                         8x16), or a pitch short of a row */
    PRINT_FRAMEBUFFER_CHANNELS = 4,   /* a channel of no bits, or past the pixel */
    /* print_attach_multiboot2 alone: */
    PRINT_FRAMEBUFFER_NO_INFORMATION = 5, /* a null boot information pointer */
    PRINT_FRAMEBUFFER_NO_TAG = 6,         /* no framebuffer tag */
    PRINT_FRAMEBUFFER_INDEXED = 7,        /* palette indexes, or a type not known */
    PRINT_FRAMEBUFFER_TEXT = 8,           /* EGA text: the console goes on there */
    PRINT_FRAMEBUFFER_TRUNCATED = 9,      /* a tag past total_size, or short of its fields */
    /* The grid calls alone: */
    PRINT_FRAMEBUFFER_SCALE = 10, /* a scale of 0, or one at which 80x25 cells of the font
                                     do not fit */
    PRINT_FRAMEBUFFER_MEMORY = 11 /* memory null, not 8-byte aligned, short of
                                     print_grid_bytes, or overlapping the cells in use */
};

/* Takes the cells now at `buffer` into the object's copy (the copy itself
 * while `buffer` is 0xB8000, which is never read), points `buffer` there,
 * clears the framebuffer and draws every cell: text printed before the
 * call appears, and cells never printed are black. Returns
 * PRINT_FRAMEBUFFER_ATTACHED, or another of the values above, when nothing
 * is drawn or changed and the console goes on as before. May be called
 * again, for a framebuffer that replaces the first. */
int print_attach_framebuffer(const PrintFramebuffer *framebuffer);

/* Attaches the framebuffer of a Multiboot2 boot information block (the
 * address in ebx when eax holds 0x36D76289, which the kernel checks): the
 * tags are walked within the block's total_size, and a framebuffer tag of
 * direct RGB colour is attached as print_attach_framebuffer does, at the
 * address the tag gives, which the kernel must have mapped at itself.
 * Returns what print_attach_framebuffer does, or, with nothing changed,
 * one of the values 5 to 9 above. */
int print_attach_multiboot2(const void *boot_information);

/* The bytes of memory a grid needs on a framebuffer of width x height
 * pixels at a scale, with glyphs of glyph_width x glyph_height pixels:
 * as many cells as fit, 26 bytes a cell, and 24 more: its cells (2 bytes
 * each, at the memory's start, where buffer points), the record of what
 * is drawn (12), each cell's look, the colours and attributes the
 * terminal gave it (8), the cell value the look goes with (2), and the
 * glyph of a font's own it shows (2). A constant expression for
 * constants, so that a kernel with no allocator can size a static array,
 * 8-byte aligned (uint64_t). PRINT_GRID_BYTES is the same for the
 * built-in 8x16 glyphs. */
#define PRINT_GRID_BYTES_OF(width, height, scale, glyph_width, glyph_height) \
    ((size_t)((width) / ((size_t)(glyph_width) * (scale))) *                 \
         (size_t)((height) / ((size_t)(glyph_height) * (scale))) * 26u +     \
     24u)
#define PRINT_GRID_BYTES(width, height, scale) PRINT_GRID_BYTES_OF(width, height, scale, 8u, 16u)

/* PRINT_GRID_BYTES_OF for a framebuffer that print_attach_grid would take
 * at the scale, with the font set (print_set_font), or 0 when it would
 * refuse it. Reads only the description. */
size_t print_grid_bytes(const PrintFramebuffer *framebuffer, unsigned scale);

/* As print_attach_framebuffer, with a grid of as many cells of the font
 * as fit at the scale: 1, or any at which 80x25 cells still fit. A
 * 1920x1080 framebuffer at scale 1 holds 240x67 cells of 8x16, 120x33 of
 * 16x32. The grid, centred with less
 * than a cell of black margin each side, lives in the memory given, which
 * must stay the console's while it is attached; print_columns and
 * print_rows say its size, and every rule holds on it: the wrap at
 * print_columns, the scroll over print_rows. The cells shown so far
 * (before any attach, or by an earlier one) are laid at its top left,
 * each row cut to the new width, with the cursor on the same cell, and
 * cells never printed are black. When fewer rows fit than the cursor's
 * row needs, the rows above are lost from the top, so that the cursor
 * stays on the same line of text; rows past the new height are cut.
 * Refused with PRINT_FRAMEBUFFER_SCALE or PRINT_FRAMEBUFFER_MEMORY, as
 * well as the other refusals, when nothing changes.
 * print_attach_framebuffer goes back to 80x25 the same way. Attaching is
 * not made on two CPUs at once, nor nested in itself. */
int print_attach_grid(const PrintFramebuffer *framebuffer, unsigned scale, void *memory,
                      size_t bytes);

/* print_attach_grid with the framebuffer of Multiboot2 boot information,
 * as print_attach_multiboot2 finds it. */
int print_attach_multiboot2_grid(const void *boot_information, unsigned scale, void *memory,
                                 size_t bytes);

/* For a kernel that maps the framebuffer at another address than its
 * physical one (a higher-half kernel): print_attach_multiboot2 and
 * print_attach_multiboot2_grid with `framebuffer`, where the kernel mapped
 * the tag's physical address (pitch x height bytes of it), in its place.
 * The same refusals; a null `framebuffer` is PRINT_FRAMEBUFFER_NO_ADDRESS. */
int print_attach_multiboot2_mapped(const void *boot_information, void *framebuffer);
int print_attach_multiboot2_grid_mapped(const void *boot_information, void *framebuffer,
                                        unsigned scale, void *memory, size_t bytes);

/* What a result of the attach calls says, as a constant string:
 * "attached", "no framebuffer tag", and so on; "unknown result" for any
 * other value. */
const char *print_framebuffer_result_name(int result);

/* What print_set_font says. A font with more than one fault gets the
 * first found, in this order: the magic; the header cut short; the
 * header's fields (PSF1's mode; PSF2's version, header size, flags and
 * glyph count); the glyph size; PSF2's bytes a glyph; the glyphs, then
 * the table, cut short; then, on a framebuffer, the fit and the memory. */
enum {
    PRINT_FONT_SET = 0,
    PRINT_FONT_NOT_PSF = 1,      /* a null font, or neither PSF1's magic nor PSF2's */
    PRINT_FONT_HEADER = 2,       /* a PSF1 mode or a PSF2 version, header size or flag not
                                    known, no glyph or over 65536, or PSF2's bytes a glyph
                                    not its rows' */
    PRINT_FONT_GLYPH_SIZE = 3,   /* glyphs under 4 or over 32 pixels wide, under 6 or over
                                    64 high */
    PRINT_FONT_TRUNCATED = 4,    /* the header, the glyphs or the Unicode table cut short
                                    by the size given */
    PRINT_FONT_DOES_NOT_FIT = 5, /* fewer than 80x25 of its cells fit the framebuffer
                                    attached, at the grid's scale */
    PRINT_FONT_MEMORY = 6        /* the grid's memory short of its cells' bytes */
};

/* Sets the font the framebuffer shows: a PSF2 or PSF1 font (Linux's
 * console fonts, uncompressed) of `size` bytes at `font`, which is read
 * in place and must stay as it is while it is set; a null font with a
 * size of 0 sets the built-in 8x16 code page 437 glyphs again. Glyphs
 * from 4 to 32 pixels wide and from 6 to 64 high; PSF1's 256 or 512, and
 * PSF2's any count up to 65536. Each cell shows the font's glyph for the
 * code page 437 character of its byte (0xC4 the glyph for U+2500), as
 * the font's Unicode table lists it; a byte whose character the font
 * lacks shows its replacement glyph, for U+FFFD or else for U+25A0 (■,
 * PRINT_TERM_REPLACEMENT), or else its first. A font without a table
 * is taken to be in code page 437's order.
 *
 * On a framebuffer attached, the grid is laid out anew for the font's
 * cells, as attaching it again would: as many cells as fit at its scale
 * (80x25 at the largest scale they fit, for print_attach_framebuffer's),
 * centred, the text kept at the top left and the cursor on its line,
 * print_columns and print_rows its new size; the grid's memory must hold
 * PRINT_GRID_BYTES_OF its cells. Before one is attached, the font is
 * kept for the next attach, whose refusals then count its cells.
 * Returns PRINT_FONT_SET, or another of the values above, when nothing
 * changes. Not made on two CPUs at once, nor nested in an attach. */
int print_set_font(const void *font, size_t size);

/* The built-in 16x32 font, Terminus's (SIL Open Font License 1.1), in an
 * object of its own, vgafont-16x32.o (a member of the framebuffer's
 * archive), which a kernel's link takes only where it names it: a PSF2
 * font of 692 glyphs with its Unicode table, code page 437, Latin-1 and
 * Latin Extended-A, Greek, Cyrillic, the general punctuation, the euro
 * sign and U+FFFD, of print_font_16x32_size bytes:
 *     print_set_font(print_font_16x32, print_font_16x32_size); */
/* NOLINTNEXTLINE(bugprone-dynamic-static-initializers) */
extern const unsigned char print_font_16x32[];
/* NOLINTNEXTLINE(bugprone-dynamic-static-initializers) */
extern const size_t print_font_16x32_size;

/* What a result of print_set_font says, as a constant string: "font
 * set", "not a PSF font", and so on; "unknown result" for any other. */
const char *print_font_result_name(int result);

#ifdef __cplusplus
}
#endif

// SPDX-License-Identifier: MIT
// A framebuffer in host memory, between two inaccessible pages, and the
// reference drawing of a screen of cells on it: written plainly, a pixel
// at a time from the font's bitmap, to compare the console's pixels with.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cp437-font.h"
#include "psf-file.h"
#include "vgatext-fb.h"

// A framebuffer's shape, as a boot loader describes it.
struct Layout {
    const char *name;
    uint32_t width, height, pitch;
    uint8_t bits;
    uint8_t red_position, red_size, green_position, green_size, blue_position, blue_size;

    size_t bytes() const { return size_t{pitch} * height; }
    // A pixel's bytes: two for a 15-bit one.
    size_t pixel_bytes() const { return (bits + 7u) / 8; }
};

// 800x600 at the depths and in the channel order beside the common
// 32 bits: 24, 16 (5-6-5) and 15 bits, and 32 in BGR.
inline const Layout OTHER_DEPTHS[] = {
    {"800x600x24", 800, 600, 2400, 24, 16, 8, 8, 8, 0, 8},
    {"800x600x16", 800, 600, 1600, 16, 11, 5, 5, 6, 0, 5},
    {"800x600x15", 800, 600, 1600, 15, 10, 5, 5, 5, 0, 5},
    {"800x600x32 BGR", 800, 600, 3200, 32, 0, 8, 8, 8, 16, 8},
};

// Pixels that end against an inaccessible page and start after one; the
// rest of the first page, and each row's bytes past its last pixel, hold a
// known byte, which intact() checks.
class GuardedFramebuffer {
public:
    static constexpr uint8_t SLACK = 0x5A;

    // With `aliased`, the pixels' pages are shared memory, mapped a second
    // time, always writable, for an access counter to write through (and
    // shared with a forked child, unlike the private pages otherwise).
    explicit GuardedFramebuffer(const Layout &layout, bool aliased = false) : layout_(layout)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t pages = (layout.bytes() + page_ - 1) / page_;
        size_ = (pages + 2) * page_;
        void *m = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        map_ = static_cast<uint8_t *>(m);
        if (aliased) {
            const int fd = memfd_create("framebuffer", 0);
            if (fd < 0 || ftruncate(fd, static_cast<off_t>(pages * page_)) != 0 ||
                mmap(map_ + page_, pages * page_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                     fd, 0) == MAP_FAILED)
                std::abort();
            void *a = mmap(nullptr, pages * page_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            if (a == MAP_FAILED)
                std::abort();
            alias_ = static_cast<uint8_t *>(a);
            alias_bytes_ = pages * page_;
        } else if (mprotect(map_ + page_, pages * page_, PROT_READ | PROT_WRITE) != 0) {
            std::abort();
        }
        std::memset(map_ + page_, SLACK, pages * page_);
        pixels_ = map_ + page_ + pages * page_ - layout.bytes();
    }
    ~GuardedFramebuffer()
    {
        if (alias_ != nullptr)
            munmap(alias_, alias_bytes_);
        munmap(map_, size_);
    }
    // Where a byte of the pixels' pages is mapped again, always writable;
    // null unless aliased.
    uint8_t *alias_of(const uint8_t *at) const
    {
        return alias_ == nullptr ? nullptr : alias_ + (at - (map_ + page_));
    }
    GuardedFramebuffer(const GuardedFramebuffer &) = delete;
    GuardedFramebuffer &operator=(const GuardedFramebuffer &) = delete;

    uint8_t *pixels() const { return pixels_; }
    const Layout &layout() const { return layout_; }

    PrintFramebuffer description() const
    {
        const Layout &l = layout_;
        return PrintFramebuffer{pixels_,      l.width,         l.height,   l.pitch,
                                l.bits,       l.red_position,  l.red_size, l.green_position,
                                l.green_size, l.blue_position, l.blue_size};
    }

    // True while no byte before the pixels and no row's padding changed.
    bool intact() const
    {
        for (const uint8_t *p = map_ + page_; p < pixels_; ++p)
            if (*p != SLACK)
                return false;
        const size_t row_bytes = size_t{layout_.width} * layout_.pixel_bytes();
        for (size_t y = 0; y < layout_.height; ++y)
            for (size_t i = row_bytes; i < layout_.pitch; ++i)
                if (pixels_[y * layout_.pitch + i] != SLACK)
                    return false;
        return true;
    }

    // True while every pixel outside the grid is black, as attaching left
    // it: no drawing has strayed from the grid (80x25 unless given).
    bool black_outside_grid() const;
    bool black_outside_grid(const struct Shape &shape) const;

private:
    Layout layout_;
    size_t page_, size_;
    uint8_t *map_;
    uint8_t *pixels_;
    uint8_t *alias_ = nullptr;
    size_t alias_bytes_ = 0;
};

// Memory for a grid, 8-byte aligned, ending against an inaccessible page
// or within the 7 bytes before it, which intact() checks with the bytes
// before the memory.
class GridMemory {
public:
    static constexpr uint8_t SLACK = 0xEE;

    explicit GridMemory(size_t bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (bytes + page - 1) / page * page + 2 * page;
        void *m = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        map_ = static_cast<uint8_t *>(m);
        if (mprotect(map_ + page, size_ - 2 * page, PROT_READ | PROT_WRITE) != 0)
            std::abort();
        std::memset(map_ + page, SLACK, size_ - 2 * page);
        bytes_ = bytes;
        at_ = map_ + size_ - page - (bytes + 7) / 8 * 8;
    }
    ~GridMemory() { munmap(map_, size_); }
    GridMemory(const GridMemory &) = delete;
    GridMemory &operator=(const GridMemory &) = delete;
    void *at() const { return at_; }
    size_t bytes() const { return bytes_; }
    // True while no byte of the pages around the memory given changed.
    bool intact() const
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        for (const uint8_t *p = map_ + page; p < map_ + size_ - page; ++p)
            if ((p < at_ || p >= at_ + bytes_) && *p != SLACK)
                return false;
        return true;
    }

private:
    uint8_t *map_, *at_;
    size_t size_, bytes_;
};

// The text screen's own address, 0xB8000, mapped in this process as
// ordinary memory, where the console's buffer starts out: what it stores
// there stays, as on a machine in text mode, until the test makes it read
// back as a machine without text mode does. Null, with a message, when
// the address cannot be had.
inline Char *map_text_screen()
{
    void *const at = reinterpret_cast<void *>(0xB8000);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *const m = mmap(at, page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (m != at) {
        std::fprintf(stderr, "0xB8000 cannot be mapped here\n");
        return nullptr;
    }
    return static_cast<Char *>(m);
}

// print_attach_framebuffer, taking its description as print_attach_multiboot2
// takes the boot information.
inline int attach_description(const void *description)
{
    return print_attach_framebuffer(static_cast<const PrintFramebuffer *>(description));
}

// A grid on a framebuffer: its cells across and down, and its scale.
struct Shape {
    size_t cols, rows, scale;
};

namespace reference {

constexpr size_t COLS = 80, ROWS = 25;

// The font the console was given, or none for its built-in 8x16 glyphs,
// and the rows of each byte's glyph, the leftmost pixel bit 31.
inline const TestFont *font = nullptr;
inline std::vector<uint32_t> font_rows;

inline size_t glyph_w()
{
    return font != nullptr ? font->width : 8;
}
inline size_t glyph_h()
{
    return font != nullptr ? font->height : 16;
}

inline void set_font(const TestFont *f)
{
    font = f;
    font_rows.assign(256 * glyph_h(), 0);
    for (size_t b = 0; b < 256; ++b)
        for (size_t y = 0; y < glyph_h(); ++y) {
            uint32_t bits = 0;
            for (size_t x = 0; x < glyph_w(); ++x)
                if (f != nullptr ? f->ink(f->for_byte(static_cast<uint8_t>(b)), x, y)
                                 : (FONT[b][y] >> (7 - x) & 1) != 0)
                    bits |= 0x80000000u >> x;
            font_rows[b * glyph_h() + y] = bits;
        }
}

inline uint32_t glyph_row(uint8_t b, size_t y)
{
    if (font == nullptr)
        return uint32_t{FONT[b][y]} << 24;
    return font_rows[b * glyph_h() + y];
}

// The 16 colours of VGA text mode, as 0xRRGGBB.
constexpr uint32_t VGA_RGB[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

inline size_t scale_of(const Layout &l)
{
    return std::min(l.width / (COLS * glyph_w()), l.height / (ROWS * glyph_h()));
}

// The 80x25 grid at the largest scale, as print_attach_framebuffer draws it.
inline Shape text_shape(const Layout &l)
{
    return Shape{COLS, ROWS, scale_of(l)};
}

// As many cells as fit at the scale, as print_attach_grid draws them.
inline Shape full_shape(const Layout &l, size_t scale)
{
    return Shape{l.width / (glyph_w() * scale), l.height / (glyph_h() * scale), scale};
}

// The grid's top left pixel: centred.
inline size_t left_of(const Layout &l, const Shape &s)
{
    return (l.width - s.cols * glyph_w() * s.scale) / 2;
}
inline size_t top_of(const Layout &l, const Shape &s)
{
    return (l.height - s.rows * glyph_h() * s.scale) / 2;
}

// An 8-bit channel value at a channel's width, rounded.
inline uint64_t at_width(uint32_t value, unsigned size)
{
    return (value * ((uint64_t{1} << size) - 1) + 127) / 255;
}

inline uint32_t pixel_value(const Layout &l, uint32_t rgb)
{
    return static_cast<uint32_t>(at_width(rgb >> 16 & 0xFF, l.red_size) << l.red_position |
                                 at_width(rgb >> 8 & 0xFF, l.green_size) << l.green_position |
                                 at_width(rgb & 0xFF, l.blue_size) << l.blue_position);
}

// The cell a drawn cursor is on, none at first, and its shape
// (vgacursor.h's numbers): a block inverts the cell, an underline inks
// its last two glyph rows, a bar its first pixel column.
constexpr size_t NO_CURSOR = ~size_t{0};
inline size_t cursor_index = NO_CURSOR;
inline int cursor_shape = 4;

// The cells the terminal's pen gave a look, by index, as vgatext.h says
// a framebuffer shows it: the glyph of the cell, these colours as
// 0xRRGGBB, an underline on its last row, a line through row 8, the
// foreground at half each channel, or hidden: the background alone.
struct Look {
    uint32_t foreground, background;
    unsigned attributes; // PRINT_UNDERLINE and the others
};
inline std::map<size_t, Look> looks;

// The cells that show a glyph of the font of their own
// (print_glyph_code), by index: the glyph.
inline std::map<size_t, size_t> own_glyphs;

// The RGB colour of the framebuffer's pixel (x, y) when it shows cells
// (glyph, attribute pairs, row-major): black outside the centred grid.
inline uint32_t shown_rgb(const Layout &l, const Shape &s, const uint8_t *cells, size_t x, size_t y)
{
    const size_t scale = s.scale, left = left_of(l, s), top = top_of(l, s);
    if (x < left || y < top)
        return 0;
    const size_t gx = (x - left) / scale, gy = (y - top) / scale;
    if (gx >= s.cols * glyph_w() || gy >= s.rows * glyph_h())
        return 0;
    const size_t index = (gy / glyph_h()) * s.cols + gx / glyph_w();
    const uint8_t *cell = cells + 2 * index;
    bool ink = (glyph_row(cell[0], gy % glyph_h()) >> (31 - gx % glyph_w()) & 1) != 0;
    if (const auto own = own_glyphs.find(index); own != own_glyphs.end() && font != nullptr)
        ink = font->ink(own->second, gx % glyph_w(), gy % glyph_h());
    uint32_t foreground = VGA_RGB[cell[1] & 0xF], background = VGA_RGB[cell[1] >> 4];
    if (const auto look = looks.find(index); look != looks.end()) {
        const unsigned a = look->second.attributes;
        foreground = look->second.foreground;
        background = look->second.background;
        ink = ink || ((a & 1) != 0 && gy % glyph_h() == glyph_h() - 1) ||
              ((a & 2) != 0 && gy % glyph_h() == glyph_h() / 2);
        if ((a & 4) != 0)
            foreground = foreground >> 1 & 0x7F7F7F;
        if ((a & 8) != 0)
            ink = false;
    }
    if (index == cursor_index)
        ink = cursor_shape == 2   ? !ink
              : cursor_shape == 6 ? ink || gx % glyph_w() == 0
                                  : ink || gy % glyph_h() >= glyph_h() - 2;
    return ink ? foreground : background;
}

inline uint32_t shown_rgb(const Layout &l, const uint8_t *cells, size_t x, size_t y)
{
    return shown_rgb(l, text_shape(l), cells, x, y);
}

} // namespace reference

inline bool GuardedFramebuffer::black_outside_grid() const
{
    return black_outside_grid(reference::text_shape(layout_));
}

namespace reference {

// True when the n bytes at p are all 0: the first is, and each equals the
// one after it.
inline bool all_zero(const uint8_t *p, size_t n)
{
    return n == 0 || (*p == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

} // namespace reference

inline bool GuardedFramebuffer::black_outside_grid(const Shape &s) const
{
    const Layout &l = layout_;
    const size_t grid_w = s.cols * reference::glyph_w() * s.scale;
    const size_t grid_h = s.rows * reference::glyph_h() * s.scale;
    const size_t left = reference::left_of(l, s), top = reference::top_of(l, s);
    const size_t bytes = l.pixel_bytes();
    if (left <= l.width && grid_w <= l.width - left && top <= l.height &&
        grid_h <= l.height - top) {
        // The grid within the framebuffer: each line's bytes outside it.
        for (size_t y = 0; y < l.height; ++y) {
            const uint8_t *line = pixels_ + y * l.pitch;
            if (y < top || y >= top + grid_h) {
                if (!reference::all_zero(line, l.width * bytes))
                    return false;
            } else if (!reference::all_zero(line, left * bytes) ||
                       !reference::all_zero(line + (left + grid_w) * bytes,
                                            (l.width - left - grid_w) * bytes)) {
                return false;
            }
        }
        return true;
    }
    for (size_t y = 0; y < l.height; ++y)
        for (size_t x = 0; x < l.width; ++x) {
            const bool inside = x >= left && y >= top && x < left + grid_w && y < top + grid_h;
            for (size_t b = 0; b < bytes && !inside; ++b)
                if (pixels_[y * l.pitch + x * bytes + b] != 0)
                    return false;
        }
    return true;
}

namespace reference {

// The bytes the framebuffer should hold: every pixel, little-endian; the
// padding past each row as the guarded framebuffer leaves it.
inline std::vector<uint8_t> draw(const Layout &l, const Shape &s, const uint8_t *cells)
{
    std::vector<uint8_t> out(l.bytes(), GuardedFramebuffer::SLACK);
    const size_t bytes = l.pixel_bytes();
    for (size_t y = 0; y < l.height; ++y)
        for (size_t x = 0; x < l.width; ++x) {
            const uint32_t v = pixel_value(l, shown_rgb(l, s, cells, x, y));
            for (size_t b = 0; b < bytes; ++b)
                out[y * l.pitch + x * bytes + b] = static_cast<uint8_t>(v >> (8 * b));
        }
    return out;
}

// True when the framebuffer holds what draw() would: the same drawing a
// row of pixels at a time, with no copy, for the checks made after every
// step.
inline bool same(const Layout &l, const Shape &s, const uint8_t *pixels, const uint8_t *cells)
{
    if (!looks.empty() || !own_glyphs.empty())
        return false; // draw() has them
    uint32_t value[16];
    for (size_t k = 0; k < 16; ++k)
        value[k] = pixel_value(l, VGA_RGB[k]);
    const size_t bytes = l.pixel_bytes(), left = left_of(l, s), top = top_of(l, s);
    const size_t right = left + s.cols * glyph_w() * s.scale,
                 bottom = top + s.rows * glyph_h() * s.scale;
    auto pixel_is = [bytes](const uint8_t *at, uint32_t v) {
        if (bytes == 4) { // the commonest, a word at once: the host is little-endian
            uint32_t got;
            std::memcpy(&got, at, sizeof got);
            return got == v;
        }
        for (size_t b = 0; b < bytes; ++b)
            if (at[b] != static_cast<uint8_t>(v >> (8 * b)))
                return false;
        return true;
    };
    for (size_t y = 0; y < l.height; ++y) {
        const uint8_t *line = pixels + y * l.pitch;
        const bool inside = y >= top && y < bottom;
        if (!all_zero(line, (inside ? left : l.width) * bytes))
            return false;
        if (inside) {
            const size_t gy = (y - top) / s.scale;
            const uint8_t *cell = cells + 2 * (gy / glyph_h()) * s.cols;
            const uint8_t *at = line + left * bytes;
            // The cursor's column, where it is on this row of cells.
            const size_t cursor_col =
                cursor_index / s.cols == gy / glyph_h() ? cursor_index % s.cols : s.cols;
            for (size_t c = 0; c < s.cols; ++c, cell += 2) {
                uint32_t bits = glyph_row(cell[0], gy % glyph_h());
                if (c == cursor_col) // as shown_rgb draws it
                    bits = cursor_shape == 2                 ? ~bits
                           : cursor_shape == 6               ? bits | 0x80000000u
                           : gy % glyph_h() >= glyph_h() - 2 ? 0xFFFFFFFFu
                                                             : bits;
                const uint32_t ink = value[cell[1] & 0xF], paper = value[cell[1] >> 4];
                for (size_t px = 0; px < glyph_w(); ++px)
                    for (size_t k = 0; k < s.scale; ++k, at += bytes)
                        if (!pixel_is(at, (bits >> (31 - px) & 1) != 0 ? ink : paper))
                            return false;
            }
            if (right < l.width && !all_zero(line + right * bytes, (l.width - right) * bytes))
                return false;
        }
        for (size_t i = l.width * bytes; i < l.pitch; ++i)
            if (line[i] != GuardedFramebuffer::SLACK)
                return false;
    }
    return true;
}

// Where the framebuffer differs from the reference, or "".
inline std::string difference(const Layout &l, const Shape &s, const uint8_t *pixels,
                              const uint8_t *cells)
{
    if (same(l, s, pixels, cells))
        return "";
    const std::vector<uint8_t> want = draw(l, s, cells);
    if (std::memcmp(want.data(), pixels, want.size()) == 0)
        return "";
    size_t i = 0;
    while (want[i] == pixels[i])
        ++i;
    const size_t y = i / l.pitch, x = (i % l.pitch) / l.pixel_bytes();
    const size_t scale = s.scale, left = left_of(l, s), top = top_of(l, s);
    char why[200];
    std::snprintf(why, sizeof why, "%s: pixel (%zu, %zu), byte %zu of it, is %02x, should be %02x",
                  l.name, x, y, i % l.pitch % l.pixel_bytes(), pixels[i], want[i]);
    std::string text = why;
    if (x >= left && y >= top && (x - left) / scale < s.cols * glyph_w() &&
        (y - top) / scale < s.rows * glyph_h()) {
        std::snprintf(why, sizeof why, " (cell row %zu, col %zu)", (y - top) / scale / glyph_h(),
                      (x - left) / scale / glyph_w());
        text += why;
    } else {
        text += " (outside the grid)";
    }
    return text;
}

inline std::string difference(const Layout &l, const uint8_t *pixels, const uint8_t *cells)
{
    return difference(l, text_shape(l), pixels, cells);
}

// Where cell `index` of the grid differs from the drawing of cells, or "".
inline std::string cell_difference(const Layout &l, const Shape &s, const uint8_t *pixels,
                                   const uint8_t *cells, size_t index)
{
    const size_t scale = s.scale, bytes = l.pixel_bytes();
    const size_t left = left_of(l, s) + index % s.cols * glyph_w() * scale;
    const size_t top = top_of(l, s) + index / s.cols * glyph_h() * scale;
    for (size_t y = top; y < top + glyph_h() * scale; ++y)
        for (size_t x = left; x < left + glyph_w() * scale; ++x) {
            const uint32_t v = pixel_value(l, shown_rgb(l, s, cells, x, y));
            for (size_t b = 0; b < bytes; ++b)
                if (pixels[y * l.pitch + x * bytes + b] != static_cast<uint8_t>(v >> (8 * b))) {
                    char why[120];
                    std::snprintf(why, sizeof why, "pixel (%zu, %zu) of cell row %zu, col %zu", x,
                                  y, index / s.cols, index % s.cols);
                    return why;
                }
        }
    return "";
}

inline std::string cell_difference(const Layout &l, const uint8_t *pixels, const uint8_t *cells,
                                   size_t index)
{
    return cell_difference(l, text_shape(l), pixels, cells, index);
}

} // namespace reference

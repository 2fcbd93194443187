// SPDX-License-Identifier: MIT
// The framebuffer a Multiboot2 boot loader describes, read by the test
// kernel on its own, to tell the host what the framebuffer is: GRUB's
// framebuffer tag. The boot code maps the first 4 GiB at their own
// addresses, where GRUB puts both the boot information and the
// framebuffer.
#pragma once

#include <stdint.h>

#include "vgatext-fb.h"

constexpr uint32_t MULTIBOOT2_MAGIC = 0x36D76289; // in eax, from the boot loader

// The first tag of a type in the boot information, and its size; null
// when there is none before the end tag.
inline const uint8_t *multiboot2_tag(const void *info, uint32_t wanted, uint32_t &size)
{
    constexpr uint32_t TAG_END = 0;
    const auto *base = static_cast<const uint8_t *>(info);
    const uint32_t total = *reinterpret_cast<const uint32_t *>(base);
    for (uint32_t at = 8; at + 8 <= total;) {
        const uint8_t *tag = base + at;
        const uint32_t type = *reinterpret_cast<const uint32_t *>(tag);
        size = *reinterpret_cast<const uint32_t *>(tag + 4);
        if (type == TAG_END || size < 8)
            break;
        if (type == wanted)
            return tag;
        at += (size + 7) & ~7u; // tags are 8-byte aligned
    }
    return nullptr;
}

// Fills fb from the boot information's framebuffer tag and returns true
// when there is one of direct RGB colour; false for text mode, an indexed
// palette or no tag.
inline bool multiboot2_framebuffer(const void *info, PrintFramebuffer &fb)
{
    constexpr uint32_t TAG_FRAMEBUFFER = 8;
    constexpr uint8_t TYPE_RGB = 1;
    uint32_t size = 0;
    const uint8_t *tag = multiboot2_tag(info, TAG_FRAMEBUFFER, size);
    if (tag == nullptr || size < 38 || tag[29] != TYPE_RGB)
        return false;
    fb.address = reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
        *reinterpret_cast<const uint64_t *>(tag + 8));
    fb.pitch = *reinterpret_cast<const uint32_t *>(tag + 16);
    fb.width = *reinterpret_cast<const uint32_t *>(tag + 20);
    fb.height = *reinterpret_cast<const uint32_t *>(tag + 24);
    fb.bits_per_pixel = tag[28];
    fb.red_position = tag[32];
    fb.red_size = tag[33];
    fb.green_position = tag[34];
    fb.green_size = tag[35];
    fb.blue_position = tag[36];
    fb.blue_size = tag[37];
    return true;
}

// True when the boot information's command line (GRUB's words after the
// kernel's path) is `word`.
inline bool multiboot2_command_line_is(const void *info, const char *word)
{
    constexpr uint32_t TAG_COMMAND_LINE = 1;
    uint32_t size = 0;
    const uint8_t *tag = multiboot2_tag(info, TAG_COMMAND_LINE, size);
    if (tag == nullptr)
        return false;
    const char *text = reinterpret_cast<const char *>(tag + 8);
    size_t i = 0;
    for (; word[i] != '\0'; ++i)
        if (8 + i >= size || text[i] != word[i])
            return false;
    return 8 + i < size && text[i] == '\0';
}

// The first module GRUB loaded (module2), where it put it, mapped at its
// own address, and its size; false when there is none.
inline bool multiboot2_module(const void *info, const uint8_t *&start, size_t &size)
{
    constexpr uint32_t TAG_MODULE = 3;
    uint32_t tag_size = 0;
    const uint8_t *tag = multiboot2_tag(info, TAG_MODULE, tag_size);
    if (tag == nullptr || tag_size < 16)
        return false;
    const uint32_t from = *reinterpret_cast<const uint32_t *>(tag + 8);
    const uint32_t to = *reinterpret_cast<const uint32_t *>(tag + 12);
    if (to < from)
        return false;
    start = reinterpret_cast<const uint8_t *>(
        static_cast<uintptr_t>(from)); // NOLINT(performance-no-int-to-ptr)
    size = to - from;
    return true;
}

// SPDX-License-Identifier: MIT
// Host screens for the console: 4000 bytes that end against an
// inaccessible page, behind an inaccessible page, with the rest of their page
// filled with a known byte, so that a write outside the screen either faults
// or shows up in intact().
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vgatext.h"

class GuardedScreen {
public:
    static constexpr size_t BYTES = 80 * 25 * sizeof(Char);
    static constexpr uint8_t SLACK = 0xA5;

    // Aligned: the screen starts 8-byte aligned. Odd: one byte lower.
    explicit GuardedScreen(bool odd)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *m = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        map_ = static_cast<uint8_t *>(m);
        page_start_ = map_ + page_;
        if (mprotect(page_start_, page_, PROT_READ | PROT_WRITE) != 0)
            std::abort();
        std::memset(page_start_, SLACK, page_);
        bytes_ = page_start_ + page_ - BYTES - (odd ? 1 : 0);
        // The aligned screen ends exactly at the guard page.
        static_assert(BYTES % 8 == 0);
    }
    ~GuardedScreen() { munmap(map_, 3 * page_); }
    GuardedScreen(const GuardedScreen &) = delete;
    GuardedScreen &operator=(const GuardedScreen &) = delete;

    Char *cells() const { return reinterpret_cast<Char *>(bytes_); }
    uint8_t *bytes() const { return bytes_; }

    // Fills the screen with a pattern in which every cell differs from its
    // neighbours, glyph and attribute alike.
    void fill_pattern(uint32_t seed)
    {
        for (size_t i = 0; i < BYTES; ++i)
            bytes_[i] = static_cast<uint8_t>(i * 7 + seed * 13 + (i >> 8));
    }

    // True while no byte of the page around the screen has changed.
    bool intact() const
    {
        return all_slack(page_start_, bytes_) && all_slack(bytes_ + BYTES, page_start_ + page_);
    }

private:
    static bool all_slack(const uint8_t *from, const uint8_t *to)
    {
        // Each byte equals SLACK iff the range equals itself shifted by one
        // and its first byte is SLACK.
        return from == to || (*from == SLACK && std::memcmp(from, from + 1, to - from - 1) == 0);
    }

    size_t page_;
    uint8_t *map_;
    uint8_t *page_start_;
    uint8_t *bytes_;
};

// A page of memory before an inaccessible one: a text placed to end at
// end() is read past its end only by an access that faults.
class GuardedPage {
public:
    GuardedPage()
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *m =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        map_ = static_cast<char *>(m);
        if (mprotect(map_ + page_, page_, PROT_NONE) != 0)
            std::abort();
    }
    ~GuardedPage() { munmap(map_, 2 * page_); }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;

    char *end() const { return map_ + page_; }

private:
    size_t page_;
    char *map_;
};

// Points the console at a screen and puts the cursor and colour back to
// their initial values.
inline void reset_console(const GuardedScreen &screen)
{
    buffer = screen.cells();
    row = 0;
    col = 0;
    color = PRINT_COLOR_WHITE | PRINT_COLOR_BLACK << 4;
}

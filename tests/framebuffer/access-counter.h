// SPDX-License-Identifier: MIT
// A counter of a framebuffer's accesses: reads, stores, and the pixels
// stored more than once, for the checks that a drawing never reads a
// pixel and writes each at most once.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framebuffer.h"
#include "plain-store.h"

// Makes the framebuffer inaccessible and counts each access: a fault with
// the write bit in its error code is a store, any other a read. A plain
// store is made through the framebuffer's second mapping and skipped; any
// other access goes through one instruction at a time.
class AccessCounter {
public:
    explicit AccessCounter(const GuardedFramebuffer &fb) : fb_(fb), stored_(fb.layout().bytes())
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        begin_ = reinterpret_cast<uintptr_t>(fb.pixels()) & ~(page_ - 1);
        end_ = reinterpret_cast<uintptr_t>(fb.pixels()) + fb.layout().bytes();
        self = this;
        struct sigaction a = {};
        a.sa_sigaction = on_fault;
        a.sa_flags = SA_SIGINFO | SA_NODEFER; // a call made from it faults too
        sigaction(SIGSEGV, &a, &old_segv_);
        a.sa_sigaction = on_step;
        sigaction(SIGTRAP, &a, &old_trap_);
        protect(PROT_NONE);
    }
    ~AccessCounter()
    {
        protect(PROT_READ | PROT_WRITE);
        sigaction(SIGSEGV, &old_segv_, nullptr);
        sigaction(SIGTRAP, &old_trap_, nullptr);
    }
    // Makes `call` once, as an interrupt handler would, just before the
    // store that is the store-th (from 1) since counting began.
    void interrupt_at(size_t store, void (*call)())
    {
        interrupt_store_ = store;
        interrupt_ = call;
    }
    size_t reads() const { return reads_; }
    size_t writes() const { return writes_; }

    // The bytes of the pixels that any store wrote, since counting began.
    size_t bytes_written() const
    {
        size_t n = 0;
        for (const uint8_t times : stored_)
            n += times != 0;
        return n;
    }

    // Pixels that more than one store wrote a byte of, since counting began.
    size_t pixels_written_twice() const
    {
        const Layout &l = fb_.layout();
        size_t twice = 0;
        for (size_t y = 0; y < l.height; ++y)
            for (size_t x = 0; x < l.width; ++x) {
                const size_t at = y * l.pitch + x * l.pixel_bytes();
                bool again = false;
                for (size_t i = 0; i < l.pixel_bytes(); ++i)
                    again = again || stored_[at + i] > 1;
                twice += again;
            }
        return twice;
    }

private:
    static constexpr unsigned long WRITE_FAULT = 0x2, TRAP_FLAG = 0x100;
    static inline AccessCounter *self;

    void protect(int how) const
    {
        if (mprotect(reinterpret_cast<void *>(begin_), end_ - begin_, how) != 0)
            std::abort();
    }
    static void on_fault(int, siginfo_t *info, void *context)
    {
        auto *uc = static_cast<ucontext_t *>(context);
        const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
        if (at < self->begin_ || at >= self->end_)
            std::abort(); // a fault of another kind
        const bool write = (uc->uc_mcontext.gregs[REG_ERR] & WRITE_FAULT) != 0;
        ++(write ? self->writes_ : self->reads_);
        if (write && self->writes_ == self->interrupt_store_) {
            self->interrupt_store_ = 0;
            self->interrupt_();
        }
        uint8_t *const alias = self->fb_.alias_of(static_cast<uint8_t *>(info->si_addr));
        if (write && alias != nullptr && at + 8 <= self->end_)
            if (size_t size = 0; const size_t length = plain_store::make(uc, alias, &size)) {
                self->record(at, size);
                uc->uc_mcontext.gregs[REG_RIP] += static_cast<greg_t>(length);
                return;
            }
        if (write)
            self->record(at, 1); // its size unknown: its first byte
        // The page, and the next for an access that straddles the two.
        self->open_ = at & ~(self->page_ - 1);
        mprotect(reinterpret_cast<void *>(self->open_), 2 * self->page_, PROT_READ | PROT_WRITE);
        uc->uc_mcontext.gregs[REG_EFL] |= TRAP_FLAG;
    }
    static void on_step(int, siginfo_t *, void *context)
    {
        auto *uc = static_cast<ucontext_t *>(context);
        mprotect(reinterpret_cast<void *>(self->open_), 2 * self->page_, PROT_NONE);
        uc->uc_mcontext.gregs[REG_EFL] &= ~TRAP_FLAG;
    }

    // The bytes a store at `at` wrote, each counted once more.
    void record(uintptr_t at, size_t size)
    {
        const auto first = reinterpret_cast<uintptr_t>(fb_.pixels());
        for (uintptr_t b = at; b < at + size; ++b)
            if (b >= first && b - first < stored_.size() && stored_[b - first] < 255)
                ++stored_[b - first];
    }

    const GuardedFramebuffer &fb_;
    std::vector<uint8_t> stored_; // stores that wrote each byte of the pixels
    size_t page_;
    uintptr_t begin_, end_, open_ = 0;
    size_t reads_ = 0, writes_ = 0;
    size_t interrupt_store_ = 0;
    void (*interrupt_)() = nullptr;
    struct sigaction old_segv_, old_trap_;
};

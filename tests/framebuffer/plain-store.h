// SPDX-License-Identifier: MIT
// For the counters of framebuffer accesses, which make the framebuffer
// inaccessible and count each fault: a plain store, a mov of a register or
// an immediate to memory, made by the fault handler itself through another
// mapping of the same memory, so that the instruction can be skipped
// instead of let through with the page open for one step.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plain_store {

// The general register a ModRM number names, in the signal's context.
inline constexpr int REGISTERS[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                      REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                      REG_R12, REG_R13, REG_R14, REG_R15};

// Makes the store at the context's instruction, at `to`, when it is a mov
// of a register or an immediate to memory: returns the instruction's
// length, to skip, and its bytes in `stored`, or 0 for any other
// instruction, which it leaves be.
inline size_t make(ucontext_t *uc, uint8_t *to, size_t *stored = nullptr)
{
    const auto *code = reinterpret_cast<const uint8_t *>(uc->uc_mcontext.gregs[REG_RIP]);
    size_t at = 0, size = 4;
    unsigned rex = 0;
    if (code[at] == 0x66) {
        size = 2;
        ++at;
    }
    if ((code[at] & 0xF0) == 0x40)
        rex = code[at++];
    if ((rex & 8) != 0)
        size = 8;
    const uint8_t opcode = code[at++];
    if (opcode == 0x88 || opcode == 0xC6)
        size = 1;
    else if (opcode != 0x89 && opcode != 0xC7)
        return 0;
    const uint8_t modrm = code[at++];
    const unsigned mod = modrm >> 6, reg = (modrm >> 3 & 7) | ((rex & 4) != 0 ? 8 : 0),
                   rm = modrm & 7;
    if (mod == 3 || (opcode >= 0xC6 && (modrm >> 3 & 7) != 0))
        return 0;
    if (rm == 4 && (code[at++] & 7) == 5 && mod == 0)
        at += 4; // SIB with no base: a 32-bit displacement
    else if (mod == 0 && rm == 5)
        return 0; // RIP-relative: not the framebuffer
    at += mod == 1 ? 1 : mod == 2 ? 4 : 0;
    uint64_t value;
    if (opcode >= 0xC6) {
        const size_t immediate = size == 1 ? 1 : size == 2 ? 2 : 4;
        int64_t v = 0;
        std::memcpy(&v, code + at, immediate);
        if (immediate == 4)
            v = static_cast<int32_t>(v); // sign-extended to 64 bits
        value = static_cast<uint64_t>(v);
        at += immediate;
    } else if (size == 1 && rex == 0 && reg >= 4) {
        value = static_cast<uint64_t>(uc->uc_mcontext.gregs[REGISTERS[reg - 4]]) >> 8; // ah..bh
    } else {
        value = static_cast<uint64_t>(uc->uc_mcontext.gregs[REGISTERS[reg]]);
    }
    std::memcpy(to, &value, size);
    if (stored != nullptr)
        *stored = size;
    return at;
}

} // namespace plain_store

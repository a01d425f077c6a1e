// The blocks of the handle memory manager's check table that are still held: a fuzz target of
// the print-data engines checks after every input that nothing stays behind.
#pragma once

#include "common/MemoryManager.h"

#include <cstdint>

namespace hl::fuzz {

inline int32_t LiveBlocks() {
    int32_t n = 0;
    for (int32_t i = 0; i < hl::pd::MemCkAllocCount(); ++i) {
        const hl::pd::MemCkSlot* s = hl::pd::MemCkSlotAt(i);
        n += s != nullptr && s->state >= hl::pd::kMemAllocated && s->state <= hl::pd::kMemUnlocked
                 ? 1
                 : 0;
    }
    return n;
}

} // namespace hl::fuzz

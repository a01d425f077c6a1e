/*
 * Manages arrays of work-memory slots on top of the memory manager, whose handles must be locked
 * to give an address. Handle and address together record a slot's state: a handle without an
 * address is an unlocked block, both are a locked one, and an address alone is a borrowed piece
 * that the lock, unlock and free passes skip.
 */
#include "common/WorkMem.h"

#include "common/MemoryManager.h"

#include <limits>

namespace hl::pd {

void init_workstruct(WORK_STRUCT_tag* slot) {
    slot->size = 0;
    slot->address = nullptr;
    slot->handle = nullptr;
}

int32_t get_work_mem(WORK_STRUCT_tag* slot, uint32_t size, int32_t clear) {
    slot->handle = nullptr;
    slot->address = nullptr;
    // The allocator takes a signed 32-bit size, so 2^31 bytes or more are refused before the cast
    // could turn them negative.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusAllocFailed;
    }
    void* handle = nullptr;
    int32_t error = kStatusOk;
    void* address = HhtLocalAlloc(&handle, &error, static_cast<int32_t>(size), clear);
    if (address == nullptr) {
        return error;
    }
    slot->size = size;
    slot->address = address;
    slot->handle = handle;
    return kStatusOk;
}

void set_work_mem(WORK_STRUCT_tag* slot, void* address, void* handle, uint32_t size) {
    slot->address = address;
    slot->handle = handle;
    slot->size = size;
}

int32_t lock_all_work_mem(std::span<WORK_STRUCT_tag> slots) {
    for (WORK_STRUCT_tag& slot : slots) {
        if (slot.handle != nullptr && slot.address == nullptr) {
            void* address = MemLock(slot.handle);
            if (address == nullptr) {
                // Slots locked earlier in the loop stay locked; a repeated call skips them because
                // they have an address.
                return kStatusLockFailed;
            }
            slot.address = address;
        }
    }
    return kStatusOk;
}

int32_t unlock_all_work_mem(std::span<WORK_STRUCT_tag> slots) {
    int32_t first_error = kStatusOk;
    for (WORK_STRUCT_tag& slot : slots) {
        if (slot.handle != nullptr && slot.address != nullptr) {
            const int32_t result = MemUnlock(slot.handle);
            slot.address = nullptr;
            if (result != kStatusOk) {
                // Dropping the handle keeps free_all_work_mem from freeing a block whose unlock
                // failed. The loop still goes on to the other slots.
                slot.handle = nullptr;
                if (first_error == kStatusOk) {
                    first_error = result;
                }
            }
        }
    }
    return first_error;
}

int32_t free_all_work_mem(std::span<WORK_STRUCT_tag> slots) {
    const int32_t unlocked = unlock_all_work_mem(slots);
    bool free_failed = false;
    for (WORK_STRUCT_tag& slot : slots) {
        if (slot.handle != nullptr) {
            if (MemFree(slot.handle) != kStatusOk) {
                free_failed = true;
            }
            slot.handle = nullptr;
        }
    }
    if (unlocked != kStatusOk) {
        return kStatusUnlockFailed;
    }
    return free_failed ? kStatusFreeFailed : kStatusOk;
}

uint32_t work_mem_size(std::span<const WORK_STRUCT_tag> slots) {
    uint32_t total = 0;
    for (const WORK_STRUCT_tag& slot : slots) {
        // A piece without a handle is left out, since its bytes already count in the slot that
        // owns the block.
        if (slot.handle != nullptr) {
            total += slot.size;
        }
    }
    return total;
}

} // namespace hl::pd

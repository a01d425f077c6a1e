// Work-memory slots: the blocks of an engine, locked, unlocked, sized and freed together.
#pragma once

#include "common/Status.h"

#include <cstdint>
#include <span>

namespace hl::pd {

// One work-memory slot of an engine. A slot that describes a piece of another slot's block
// has an address and a size but no handle and is never unlocked or freed by itself.
struct WORK_STRUCT_tag {
    uint32_t size;
    void* address; // locked address; null while unlocked
    void* handle;  // memory-manager handle; null when the slot holds no block
};
using WORKS_STRUCT = WORK_STRUCT_tag;

// Clears one slot: size 0, address and handle null.
void init_workstruct(WORK_STRUCT_tag* slot);
// Allocates (zero-filled when clear is non-zero) and locks a block into the slot.
// 0; kStatusAllocFailed when the allocation failed; kStatusLockFailed when the lock failed (the
// block is freed again).
int32_t get_work_mem(WORK_STRUCT_tag* slot, uint32_t size, int32_t clear);
// Fills the slot with a piece of memory it does not own by itself (handle may be null).
void set_work_mem(WORK_STRUCT_tag* slot, void* address, void* handle, uint32_t size);
// Locks every slot that has a handle and no address; kStatusLockFailed at the first failed lock.
int32_t lock_all_work_mem(std::span<WORK_STRUCT_tag> slots);
// Unlocks every slot with a handle and an address; returns the first error (kStatusUnlockFailed) or
// 0.
int32_t unlock_all_work_mem(std::span<WORK_STRUCT_tag> slots);
// Unlocks, then frees every slot with a handle: kStatusUnlockFailed if an unlock failed, else
// kStatusFreeFailed if a free failed, else 0.
int32_t free_all_work_mem(std::span<WORK_STRUCT_tag> slots);
// Sum of the sizes of the slots that hold a memory handle.
uint32_t work_mem_size(std::span<const WORK_STRUCT_tag> slots);

} // namespace hl::pd

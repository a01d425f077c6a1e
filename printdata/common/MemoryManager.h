// Checking handle allocator behind every block the imaging engines use.
//
// A block is allocated as a handle, locked to get its address, unlocked and freed. The
// manager keeps one record per allocation in a fixed table (module state: every plug-in
// that links this library has its own copy), checks every handle and state change,
// counts every call, can make a chosen call fail (error injection) and can trace all
// calls to a log file. One job at a time per process; no locking.
#pragma once

#include <cstdint>

namespace hl::pd {

inline constexpr int32_t kMemSlotCount = 255; // slots of the table
inline constexpr int32_t kMemMaxAllocs = 254; // handles per reset (slot 254 is never used)
inline constexpr int32_t kMemHandleMask = 0x75D8;

// Slot states.
inline constexpr int32_t kMemEmpty = 0;
inline constexpr int32_t kMemAllocated = 1; // never locked
inline constexpr int32_t kMemLocked = 2;
inline constexpr int32_t kMemUnlocked = 3; // not yet freed
inline constexpr int32_t kMemFreed = 4;

// One slot of the table (nine words and the block address).
struct MemCkSlot {
    int32_t index;      // own number, -1 when reset
    int32_t state;      // kMemEmpty .. kMemFreed
    int32_t user_error; // 1 when an injected error struck this slot
    int32_t lock_count; // current nesting depth
    int32_t lock_total; // successful locks ever made
    int32_t max_lock;   // deepest nesting reached
    int32_t handle;     // handle value given out, -1 when reset
    int32_t size;       // bytes, -1 when reset
    void* block;        // memory the slot owns, null when none
};

// Allocates a block of `size` bytes (zero-filled when `clear` is non-zero); returns its
// handle or null.
void* MemAlloc(int32_t size, int32_t clear);
// Locks (nesting) and returns the block address, or null.
void* MemLock(void* handle);
// 0, or kStatusUnlockFailed.
int32_t MemUnlock(void* handle);
// 0, or kStatusFreeFailed.
int32_t MemFree(void* handle);

// Sets an injection point: "alloc", "lock", "unlock", "free" make that function fail at the
// given call number; "clear" resets all four. 1 for a known word, 0 otherwise.
int32_t SetUsrErr(const char* word, int32_t call_number);

// Writes to the trace log when one is open.
void printf_mlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a message (at most 511 characters) to standard error and to the log.
void mem_err_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The slot index of a valid handle, or -1 after the bad-handle report.
int32_t mem_handle_chk(void* handle, const char* caller);

// Allocates and locks in one call. *handle is null on failure; *error (when error is not
// null) is 0, kStatusAllocFailed, kStatusLockFailed, or kStatusBadArgument for a null handle
// argument.
void* HhtLocalAlloc(void** handle, int32_t* error, int32_t size, int32_t clear);
// Unlocks and frees; 0 for a null handle.
int32_t HhtLocalFree(void* handle);

// Read access to the table, for diagnostics and tests. Null outside 0..254.
const MemCkSlot* MemCkSlotAt(int32_t index);
// Slots handed out since the last reset.
int32_t MemCkAllocCount();

// The job object: constructing it resets the manager; it holds no data of its own.
class Ht2MemchkCL {
public:
    Ht2MemchkCL();
    ~Ht2MemchkCL();
    Ht2MemchkCL(const Ht2MemchkCL&) = delete;
    Ht2MemchkCL& operator=(const Ht2MemchkCL&) = delete;

    // Empty name: no log. Otherwise opens the file as the trace log. 1, or 0 on failure.
    int32_t SetOFname(const char* file_name);
};

} // namespace hl::pd

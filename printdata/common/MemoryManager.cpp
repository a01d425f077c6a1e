/*
 * Hands out memory blocks under numbered handles and tracks each one through allocate, lock,
 * unlock and free in a fixed table. Each of the four calls checks its argument or handle, compares
 * its call counter with the injection point, then tests and moves the slot's state. The table,
 * counters, injection points and log stream are module state shared by all the functions, so
 * constructing Ht2MemchkCL, which resets them, has to come before a job's allocations, its log
 * name and its injection points. Slots are used in ascending order and become available again only
 * through that reset.
 */
#include "common/MemoryManager.h"

#include "common/Status.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hl::pd {

namespace {

// Module state: one table per plug-in (the library is linked into each plug-in privately).
MemCkSlot MemCkArSV[kMemSlotCount];
// The next free slot index, which is also the number of slots handed out. The four counters below
// number the calls instead, from 0, and are what the injection points are compared with.
int32_t nAllocCountSV = 0;
int32_t nAllocCCountSV = 0;
int32_t nLockCCountSV = 0;
int32_t nUnlockCCountSV = 0;
int32_t nFreeCCountSV = 0;
// Injection points as zero-based call numbers. The counters start at 0 and count up, so -1 matches
// no call.
int32_t nErrorAtMemAllocSV = -1;
int32_t nErrorAtMemLockSV = -1;
int32_t nErrorAtMemUnlockSV = -1;
int32_t nErrorAtMemFreeSV = -1;
FILE* MlogFpSV = nullptr;

// "!!!! there are errors." in the log's Shift-JIS encoding.
constexpr char kErrorsClosingLine[] =
    "!!!! \x83\x47\x83\x89\x81\x5b\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
    "\x82\xb7\x81\x42\n";

// An empty slot has no text of its own: the report walks only slots already handed out, so that
// state there falls to the internal error text.
const char* stateText(int32_t state) {
    switch (state) {
    case kMemAllocated:
        return "alloc. not lock";
    case kMemLocked:
        return "lock. not unlock";
    case kMemUnlocked:
        return "unlock. not free";
    case kMemFreed:
        return "free.";
    default:
        return "memfunction internal error";
    }
}

// Puts the table back to its starting state. The handle of -1 matters most: mem_handle_chk
// compares it with a non-negative value, so handles from before the reset are rejected until their
// slot is handed out again.
void resetManager() {
    nAllocCountSV = 0;
    if (MlogFpSV != nullptr) {
        // A log left open by an earlier job would otherwise leak its stream.
        std::fclose(MlogFpSV);
        MlogFpSV = nullptr;
    }
    nErrorAtMemAllocSV = nErrorAtMemLockSV = nErrorAtMemUnlockSV = nErrorAtMemFreeSV = -1;
    nAllocCCountSV = nLockCCountSV = nUnlockCCountSV = nFreeCCountSV = 0;
    for (MemCkSlot& slot : MemCkArSV) {
        slot.index = -1;
        slot.state = kMemEmpty;
        slot.user_error = 0;
        slot.lock_count = 0;
        slot.lock_total = 0;
        slot.max_lock = 0;
        slot.handle = -1;
        slot.size = -1;
        // The block address is left as it is: blocks of an earlier job are not touched.
    }
}

// The handle is the slot index XORed with the mask, not an address: index 3 gives 0x75DB. The mask
// is larger than any slot index, so no handle comes out as null, and null can stand for failure.
void* handleOf(int32_t index) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(index ^ kMemHandleMask));
}

} // namespace

void printf_mlog(const char* format, ...) {
    if (MlogFpSV == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(MlogFpSV, format, args);
    va_end(args);
}

// Formats into a buffer first because the text goes to two streams, and a va_list cannot be walked
// twice without a copy. vsnprintf cuts longer text and still terminates it.
void mem_err_msg(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, stderr);
    if (MlogFpSV != nullptr) {
        std::fputs(buffer, MlogFpSV);
    }
}

// Undoes the XOR of handleOf and accepts the index only if that slot recorded the same handle.
// Null decodes to 0x75D8, far outside the table, and so is rejected. A freed slot keeps its handle
// and passes here, so the callers must still check the state.
int32_t mem_handle_chk(void* handle, const char* caller) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Tested before the cast, so that a pointer wider than 31 bits is not shortened into a value
    // that looks like a handle.
    if (value <= 0x7FFFFFFFu) {
        const int32_t index = static_cast<int32_t>(value) ^ kMemHandleMask;
        if (index >= 0 && index < kMemSlotCount &&
            MemCkArSV[index].handle == static_cast<int32_t>(value)) {
            return index;
        }
    }

    mem_err_msg("\nERROR !!!\nMem handle not correct. in %s\n", caller);
    printf_mlog("\n<<mem func log>>\nalloc count = %d\n", nAllocCountSV);
    printf_mlog("num: size\tMaxLockCount LockTotal state\n");
    // Set only by slots that are neither freed nor struck by an injected error, so a deliberate
    // failure does not add the closing error line.
    bool errors = false;
    for (int32_t i = 0; i < nAllocCountSV; ++i) {
        const MemCkSlot& slot = MemCkArSV[i];
        if (slot.state != kMemFreed && slot.user_error == 0) {
            std::fputs("\nERROR: memory state error\n", stderr);
        }
        printf_mlog("%03d: %8ld %3d %3d", i, static_cast<long>(slot.size), slot.max_lock,
                    slot.lock_total);
        printf_mlog(" %s", stateText(slot.state));
        if (slot.user_error != 0) {
            printf_mlog("\t\t <= User defined error.\n");
        } else if (slot.state == kMemFreed) {
            printf_mlog("\n");
        } else {
            printf_mlog("\t\t <= !!!! error.\n");
            errors = true;
        }
        // Blocks are deliberately not released here: the engines that hold them may still be
        // using them, and their owners release them through MemFree as usual.
    }
    if (errors) {
        printf_mlog("%s", kErrorsClosingLine);
    }
    // The report ends the log: later trace lines are dropped until SetOFname opens another one.
    if (MlogFpSV != nullptr) {
        std::fclose(MlogFpSV);
        MlogFpSV = nullptr;
    }
    return -1;
}

void* MemAlloc(int32_t size, int32_t clear) {
    if (size <= 0) {
        std::fprintf(stderr, "Wrong argument in function MemAlloc. size = %ld\n",
                     static_cast<long>(size));
        return nullptr;
    }
    printf_mlog("%03d:%03d:MemAlloc\n", nAllocCountSV, nAllocCCountSV);
    // Indices 0 to 253 pass, which makes 254 allocations per reset however many were freed in
    // between.
    if (nAllocCountSV > kMemMaxAllocs - 1) {
        mem_err_msg("\nError too many MemAlloc.\n");
        return nullptr;
    }
    // The index is taken before the remaining checks, so a call that fails further down still uses
    // up its slot.
    const int32_t index = nAllocCountSV++;
    MemCkSlot& slot = MemCkArSV[index];
    if (slot.state != kMemEmpty) {
        mem_err_msg("\nMemAlloc internal error\n");
        return nullptr;
    }
    slot.index = index;
    slot.size = size;
    slot.handle = index ^ kMemHandleMask;
    slot.state = kMemAllocated;
    // The counter moves on in this branch too, so an injection point strikes once and the next
    // call goes through.
    if (nAllocCCountSV == nErrorAtMemAllocSV) {
        mem_err_msg("\nUser define error at MemAlloc %d\n", index);
        slot.user_error = 1;
        ++nAllocCCountSV;
        return nullptr;
    }
    ++nAllocCCountSV;
    void* block = clear != 0 ? std::calloc(static_cast<size_t>(size), 1)
                             : std::malloc(static_cast<size_t>(size));
    slot.block = block;
    if (block == nullptr) {
        return nullptr;
    }
    return handleOf(index);
}

void* MemLock(void* handle) {
    const int32_t index = mem_handle_chk(handle, "MemLock");
    if (index < 0) {
        return nullptr;
    }
    MemCkSlot& slot = MemCkArSV[index];
    printf_mlog("%03d:%03d:MemLock\n", index, nLockCCountSV);
    if (nLockCCountSV == nErrorAtMemLockSV) {
        mem_err_msg("\nUser define error at MemLock %d\n", index);
        ++nLockCCountSV;
        slot.user_error = 1;
        return nullptr;
    }
    ++nLockCCountSV;
    ++slot.lock_count;
    ++slot.lock_total;
    // Depth grows one lock at a time, so a new maximum is exactly one above the old. Lock, lock,
    // unlock, lock gives depths 1, 2, 1, 2, a max_lock of 2 and a lock_total of 3.
    if (slot.lock_count == slot.max_lock + 1) {
        slot.max_lock = slot.lock_count;
    } else if (slot.lock_count > slot.max_lock + 1) {
        mem_err_msg("\nProgram Internal ERROR in MemLoc\n");
        return nullptr;
    }
    // An unlocked block may be locked again; an empty or freed slot has no block to give out.
    if (slot.state == kMemAllocated || slot.state == kMemLocked || slot.state == kMemUnlocked) {
        slot.state = kMemLocked;
        return slot.block;
    }
    mem_err_msg("\nMemLock State ERROR. MemIdx = %d, state = %d\n", index, slot.state);
    return nullptr;
}

int32_t MemUnlock(void* handle) {
    const int32_t index = mem_handle_chk(handle, "MemUnlock");
    if (index < 0) {
        return kStatusUnlockFailed;
    }
    MemCkSlot& slot = MemCkArSV[index];
    printf_mlog("%03d:%03d:MemUnLock\n", index, nUnlockCCountSV);
    if (nUnlockCCountSV == nErrorAtMemUnlockSV) {
        mem_err_msg("\nUser define error at MemUnlock %d\n", index);
        ++nUnlockCCountSV;
        slot.user_error = 1;
        return kStatusUnlockFailed;
    }
    ++nUnlockCCountSV;
    if (slot.lock_count <= 0) {
        mem_err_msg("\nMemUnlock ERROR\n");
        return kStatusUnlockFailed;
    }
    if (slot.state != kMemLocked) {
        mem_err_msg("\nMemUnLock State ERROR. MemIdx = %d, state = %d\n", index, slot.state);
        return kStatusUnlockFailed;
    }
    // Only the outermost unlock changes the state, so a nested block stays locked, and MemFree
    // refuses it, until the depth is back to 0.
    if (--slot.lock_count == 0) {
        slot.state = kMemUnlocked;
    }
    return kStatusOk;
}

int32_t MemFree(void* handle) {
    const int32_t index = mem_handle_chk(handle, "MemFree");
    if (index < 0) {
        return kStatusFreeFailed;
    }
    MemCkSlot& slot = MemCkArSV[index];
    printf_mlog("%03d:%03d:MemFree\n", index, nFreeCCountSV);
    if (nFreeCCountSV == nErrorAtMemFreeSV) {
        mem_err_msg("\nUser define error at MemFree %d\n", index);
        ++nFreeCCountSV;
        slot.user_error = 1;
        return kStatusFreeFailed;
    }
    ++nFreeCCountSV;
    // This only reports the count. The state test below decides, and it refuses a block that is
    // still locked.
    if (slot.lock_count != 0) {
        mem_err_msg("\nMemFree Lock count error. count = %d\n", slot.lock_count);
    }
    // A second MemFree of the same handle finds kMemFreed here and fails, so the block is released
    // once.
    if (slot.state == kMemAllocated || slot.state == kMemUnlocked) {
        std::free(slot.block);
        slot.block = nullptr;
        slot.state = kMemFreed;
        return kStatusOk;
    }
    mem_err_msg("\nMemFree State ERROR. MemIdx = %d, state = %d\n", index, slot.state);
    return kStatusFreeFailed;
}

// Call numbers count from 0: "lock" with 2 makes the third MemLock with a valid handle fail. Words
// must match exactly, and a null or unknown word changes nothing.
int32_t SetUsrErr(const char* word, int32_t call_number) {
    if (word == nullptr) {
        return 0;
    }
    if (std::strcmp(word, "alloc") == 0) {
        nErrorAtMemAllocSV = call_number;
    } else if (std::strcmp(word, "lock") == 0) {
        nErrorAtMemLockSV = call_number;
    } else if (std::strcmp(word, "unlock") == 0) {
        nErrorAtMemUnlockSV = call_number;
    } else if (std::strcmp(word, "free") == 0) {
        nErrorAtMemFreeSV = call_number;
    } else if (std::strcmp(word, "clear") == 0) {
        nErrorAtMemAllocSV = nErrorAtMemLockSV = nErrorAtMemUnlockSV = nErrorAtMemFreeSV = -1;
    } else {
        return 0;
    }
    return 1;
}

void* HhtLocalAlloc(void** handle, int32_t* error, int32_t size, int32_t clear) {
    const auto setError = [error](int32_t code) {
        if (error != nullptr) {
            *error = code;
        }
    };
    if (handle == nullptr) {
        setError(kStatusBadArgument);
        return nullptr;
    }
    *handle = nullptr;
    void* h = MemAlloc(size, clear);
    if (h == nullptr) {
        setError(kStatusAllocFailed);
        return nullptr;
    }
    // If the lock fails, the fresh handle is freed here, because the caller gets a null handle and
    // could not free it.
    void* address = MemLock(h);
    if (address == nullptr) {
        MemFree(h);
        setError(kStatusLockFailed);
        return nullptr;
    }
    *handle = h;
    setError(kStatusOk);
    return address;
}

int32_t HhtLocalFree(void* handle) {
    if (handle == nullptr) {
        return kStatusOk;
    }
    // The free is tried even when the unlock failed, and the first failure is the one returned. A
    // block locked more than once stays locked after this single unlock, so the free is refused.
    const int32_t unlocked = MemUnlock(handle);
    const int32_t freed = MemFree(handle);
    return unlocked == kStatusOk ? freed : unlocked;
}

const MemCkSlot* MemCkSlotAt(int32_t index) {
    if (index < 0 || index >= kMemSlotCount) {
        return nullptr;
    }
    return &MemCkArSV[index];
}

int32_t MemCkAllocCount() {
    return nAllocCountSV;
}

Ht2MemchkCL::Ht2MemchkCL() {
    resetManager();
}

Ht2MemchkCL::~Ht2MemchkCL() = default;

int32_t Ht2MemchkCL::SetOFname(const char* file_name) {
    if (file_name == nullptr || file_name[0] == '\0') {
        return 1;
    }
    // The new log is opened before the old one is closed, so a name that cannot be opened leaves
    // the current log in use.
    FILE* log = std::fopen(file_name, "w");
    if (log == nullptr) {
        std::fprintf(stderr, "Mem function log file '%s' can not open\n", file_name);
        return 0;
    }
    if (MlogFpSV != nullptr) {
        std::fclose(MlogFpSV);
    }
    MlogFpSV = log;
    return 1;
}

} // namespace hl::pd

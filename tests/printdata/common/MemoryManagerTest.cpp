/*
 * Exercises a memory manager whose allocations return masked handles rather than addresses: a
 * block has to be locked to get its pointer and unlocked before it can be freed. The manager's
 * slot table, call counters, injected errors and log file are shared by the whole process, so
 * constructing an Ht2MemchkCL puts them back to the start around each test. The tests drive blocks
 * through the public calls, then read the slot records, captured stderr or the log to confirm what
 * was recorded. Slot numbers and call numbers in the expectations therefore depend on the order of
 * calls within a test.
 */
#include "common/MemoryManager.h"

#include "common/Status.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace hl::pd {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Tests here expect their first allocation to land in slot 0, which holds only because SetUp
// resets the shared table before the test body runs.
class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Ht2MemchkCL reset; }
    void TearDown() override { Ht2MemchkCL reset; } // closes any log a test opened

    // Returns a reference into the manager's own table, so a later read shows the state after the
    // latest call. The pointer is dereferenced unchecked, so i must be a valid table index.
    static const MemCkSlot& slot(int32_t i) { return *MemCkSlotAt(i); }
    // Builds the handle the manager would give for a slot, without allocating: index 0 gives
    // 0x75D8 and index 1 gives 0x75D9. The XOR undoes itself, so the manager can get the index
    // back the same way.
    static void* forged(int32_t index) {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(index ^ kMemHandleMask));
    }
};

// Binary mode keeps the bytes as written, which the log comparisons on raw byte strings and line
// ends rely on. A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(MemoryManagerTest, HandlesCarryTheMaskAndStatesFollowTheLifecycle) {
    void* h = MemAlloc(64, 1);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(h), 0x75D8u); // slot 0
    EXPECT_EQ(slot(0).state, kMemAllocated);
    EXPECT_EQ(slot(0).size, 64);

    auto* p = static_cast<uint8_t*>(MemLock(h));
    ASSERT_NE(p, nullptr);
    for (int32_t i = 0; i < 64; ++i) {
        ASSERT_EQ(p[i], 0) << "clear flag must zero the block";
    }
    EXPECT_EQ(MemLock(h), p); // nested lock
    // lock_count is the current nesting and falls with each unlock, while max_lock keeps the
    // deepest nesting reached and lock_total, checked below, counts the locks taken: two here,
    // even after both are undone.
    EXPECT_EQ(slot(0).lock_count, 2);
    EXPECT_EQ(slot(0).max_lock, 2);
    EXPECT_EQ(MemUnlock(h), kStatusOk);
    EXPECT_EQ(slot(0).state, kMemLocked); // still locked once
    EXPECT_EQ(MemUnlock(h), kStatusOk);
    EXPECT_EQ(slot(0).state, kMemUnlocked);
    EXPECT_EQ(slot(0).lock_total, 2);
    EXPECT_EQ(MemFree(h), kStatusOk);
    EXPECT_EQ(slot(0).state, kMemFreed);
    EXPECT_EQ(slot(0).block, nullptr);

    // Slot 0 has been freed but is not reused, so this block gets index 1 and handle 0x75D9.
    // Freeing it straight from the allocated state is accepted; a lock is not required first.
    void* never_locked = MemAlloc(8, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(never_locked), static_cast<uintptr_t>(1 ^ 0x75D8));
    EXPECT_EQ(MemFree(never_locked), kStatusOk);
}

TEST_F(MemoryManagerTest, StateErrorsAreRefused) {
    void* h = MemAlloc(16, 0);
    ASSERT_NE(MemLock(h), nullptr);
    // GoogleTest allows one stderr capture at a time, so each CaptureStderr has to be ended by
    // GetCapturedStderr before the next one starts, even where the text is not wanted.
    CaptureStderr();
    EXPECT_EQ(MemFree(h), kStatusFreeFailed); // locked
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("MemFree Lock count error. count = 1"), std::string::npos);
    EXPECT_NE(err.find("MemFree State ERROR. MemIdx = 0, state = 2"), std::string::npos);
    EXPECT_NE(slot(0).block, nullptr); // the block stays

    ASSERT_EQ(MemUnlock(h), kStatusOk);
    CaptureStderr();
    EXPECT_EQ(MemUnlock(h), kStatusUnlockFailed); // not locked any more
    EXPECT_NE(GetCapturedStderr().find("MemUnlock ERROR"), std::string::npos);
    ASSERT_EQ(MemFree(h), kStatusOk);
    CaptureStderr();
    EXPECT_EQ(MemFree(h), kStatusFreeFailed); // twice
    EXPECT_EQ(MemLock(h), nullptr);           // freed
    GetCapturedStderr();

    CaptureStderr();
    EXPECT_EQ(MemAlloc(0, 0), nullptr);
    EXPECT_EQ(MemAlloc(-5, 0), nullptr);
    EXPECT_NE(GetCapturedStderr().find("Wrong argument in function MemAlloc. size = 0"),
              std::string::npos);
    // The one allocation counted is h from the top of the test; the later free did not lower the
    // count.
    EXPECT_EQ(MemCkAllocCount(), 1); // refused sizes take no slot
}

// The loop uses up indices 0 to 253. Because the limit counts slots handed out since the reset,
// not live blocks, long runs of allocate and free exhaust it too.
TEST_F(MemoryManagerTest, AtMost254AllocationsPerReset) {
    for (int32_t i = 0; i < 254; ++i) {
        void* h = MemAlloc(4, 0);
        ASSERT_NE(h, nullptr) << i;
        ASSERT_EQ(MemFree(h), kStatusOk); // freeing does not give the slot back
    }
    CaptureStderr();
    EXPECT_EQ(MemAlloc(4, 0), nullptr);
    EXPECT_NE(GetCapturedStderr().find("Error too many MemAlloc."), std::string::npos);
    EXPECT_EQ(MemCkAllocCount(), 254);
    EXPECT_EQ(slot(254).state, kMemEmpty); // the last slot is never handed out

    // Constructing the object is enough to empty the table, so allocation works again while it is
    // still in scope.
    Ht2MemchkCL reset;
    void* h = MemAlloc(4, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemFree(h), kStatusOk);
}

TEST_F(MemoryManagerTest, InjectedErrorsStrikeTheChosenCall) {
    EXPECT_EQ(SetUsrErr("bogus", 0), 0);
    EXPECT_EQ(SetUsrErr(nullptr, 0), 0);

    // The number is a zero-based call count kept separately for each function, and the result is 1
    // for a known word, 0 for an unknown or null one.
    ASSERT_EQ(SetUsrErr("alloc", 0), 1);
    CaptureStderr();
    EXPECT_EQ(MemAlloc(8, 0), nullptr);
    EXPECT_NE(GetCapturedStderr().find("User define error at MemAlloc 0"), std::string::npos);
    EXPECT_EQ(slot(0).user_error, 1);
    // The injected failure still used up slot 0, so the next block gets index 1.
    void* h = MemAlloc(8, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), static_cast<uintptr_t>(1 ^ 0x75D8));

    struct Case {
        const char* word;
        int32_t call;
    };
    // Counters so far: lock 0, unlock 0, free 0.
    ASSERT_EQ(SetUsrErr("lock", 1), 1);
    // Injections for different functions stand side by side: setting this one does not cancel the
    // lock error set just before.
    ASSERT_EQ(SetUsrErr("unlock", 0), 1);
    ASSERT_EQ(SetUsrErr("free", 0), 1);
    CaptureStderr();
    EXPECT_NE(MemLock(h), nullptr);               // lock call 0
    EXPECT_EQ(MemLock(h), nullptr);               // lock call 1 injected
    // An injected unlock leaves the lock in place, so the next call can still release it. The
    // refused second lock added no nesting, so that single unlock is enough before the free.
    EXPECT_EQ(MemUnlock(h), kStatusUnlockFailed); // unlock call 0 injected
    EXPECT_EQ(MemUnlock(h), kStatusOk);
    EXPECT_EQ(MemFree(h), kStatusFreeFailed); // free call 0 injected
    EXPECT_EQ(MemFree(h), kStatusOk);
    const std::string err = GetCapturedStderr();
    // The number printed is the slot index of h, not the call number: unlock and free were struck
    // on their call 0, yet their messages say 1.
    EXPECT_NE(err.find("User define error at MemLock 1"), std::string::npos);
    EXPECT_NE(err.find("User define error at MemUnlock 1"), std::string::npos);
    EXPECT_NE(err.find("User define error at MemFree 1"), std::string::npos);

    ASSERT_EQ(SetUsrErr("alloc", 2), 1);
    // Allocation calls 0 and 1 have been made, so the next would be call 2 and would fail if clear
    // did not cancel the injection.
    ASSERT_EQ(SetUsrErr("clear", 99), 1);
    void* again = MemAlloc(8, 0); // call 2 no longer injected
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MemFree(again), kStatusOk);
}

TEST_F(MemoryManagerTest, BadHandlesGetTheReportAndKeepLiveBlocks) {
    char log_path[] = "/tmp/hl-memlog-XXXXXX";
    // mkstemp fills in the X's in place, so log_path must be a writable array. Only the name is
    // needed, so the descriptor is closed and the manager opens the file itself.
    const int fd = mkstemp(log_path);
    ASSERT_GE(fd, 0);
    close(fd);
    Ht2MemchkCL job;
    ASSERT_EQ(job.SetOFname(log_path), 1);

    // Sets up three slots for the report: 0 freed, 1 still locked, and 2 failed by injection on
    // the third allocation call.
    void* freed = MemAlloc(10, 0);
    ASSERT_EQ(MemFree(freed), kStatusOk);
    void* live = MemAlloc(20, 0);
    auto* live_block = static_cast<uint8_t*>(MemLock(live));
    ASSERT_NE(live_block, nullptr);
    SetUsrErr("alloc", 2);
    CaptureStderr();
    EXPECT_EQ(MemAlloc(30, 0), nullptr); // slot 2, user error
    GetCapturedStderr();

    struct Case {
        const char* name;
        void* handle;
    };
    // Unmasking a null handle gives index 0x75D8, or 30168, far beyond the table, so null is
    // refused like any other bad index. Index 7 lies inside the table, but only slots 0 to 2 have
    // been used.
    const Case cases[] = {
        {"index outside the table", forged(255)},
        {"null", nullptr},
        {"slot never handed out", forged(7)},
        {"pointer-sized garbage", reinterpret_cast<void*>(uintptr_t{0x123456789})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        EXPECT_EQ(mem_handle_chk(c.handle, "Test"), -1);
        EXPECT_EQ(MemLock(c.handle), nullptr);
        EXPECT_EQ(MemUnlock(c.handle), kStatusUnlockFailed);
        EXPECT_EQ(MemFree(c.handle), kStatusFreeFailed);
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("Mem handle not correct. in MemUnlock"), std::string::npos);
        EXPECT_NE(err.find("ERROR: memory state error"), std::string::npos); // the live slot
    }

    // The report does not release a block an engine still holds.
    EXPECT_EQ(slot(1).block, live_block);
    // Writes the last of the 20 bytes to show the block is still usable; the unlock and free that
    // follow show its lock count was not disturbed either.
    live_block[19] = 0x5A;
    EXPECT_EQ(MemUnlock(live), kStatusOk);
    EXPECT_EQ(MemFree(live), kStatusOk);

    // The log can be read while job is still alive because the first bad-handle report has already
    // closed it.
    const std::string log = readFile(log_path);
    std::remove(log_path);
    EXPECT_NE(log.find("000:000:MemAlloc\n"), std::string::npos);
    EXPECT_NE(log.find("Mem handle not correct. in Test"), std::string::npos);
    // The count of 3 includes the allocation that failed by injection, since it took slot 2. In
    // the rows below, the slot index comes first, then the requested size.
    EXPECT_NE(log.find("<<mem func log>>\nalloc count = 3\n"), std::string::npos);
    EXPECT_NE(log.find("000:       10   0   0 free.\n"), std::string::npos);
    EXPECT_NE(log.find("001:       20   1   1 lock. not unlock\t\t <= !!!! error.\n"),
              std::string::npos);
    EXPECT_NE(log.find("002:       30   0   0 alloc. not lock\t\t <= User defined error.\n"),
              std::string::npos);
    EXPECT_NE(log.find("!!!! \x83\x47\x83\x89\x81\x5b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7"
                       "\x81\x42\n"),
              std::string::npos);
    // After the first report the log is closed: the second case wrote nothing more.
    EXPECT_EQ(log.find("Mem handle not correct. in MemLock"), std::string::npos);
}

TEST_F(MemoryManagerTest, LogFileThatCannotBeOpened) {
    Ht2MemchkCL job;
    EXPECT_EQ(job.SetOFname(""), 1);
    CaptureStderr();
    // The path lies in a directory that does not exist, and opening a file for writing does not
    // create directories.
    EXPECT_EQ(job.SetOFname("/nonexistent-dir/x/log.txt"), 0);
    EXPECT_NE(GetCapturedStderr().find("Mem function log file '/nonexistent-dir/x/log.txt' can "
                                       "not open"),
              std::string::npos);
}

// HhtLocalAlloc allocates and locks in one call: it returns the address, stores the handle through
// its first argument and the status through its second. A missing handle pointer is refused before
// any slot is taken.
TEST_F(MemoryManagerTest, LocalAllocAndFree) {
    int32_t err = -1;
    EXPECT_EQ(HhtLocalAlloc(nullptr, &err, 8, 0), nullptr);
    EXPECT_EQ(err, kStatusBadArgument);
    EXPECT_EQ(HhtLocalAlloc(nullptr, nullptr, 8, 0), nullptr); // writes nothing, no crash
    EXPECT_EQ(MemCkAllocCount(), 0);

    // Starts as a non-null value that is not a valid handle, so the free below can reach slot 0
    // only if the call stored the real one.
    void* h = reinterpret_cast<void*>(1);
    void* p = HhtLocalAlloc(&h, &err, 8, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(err, kStatusOk);
    EXPECT_EQ(slot(0).state, kMemLocked);
    // The block is still locked here, a state MemFree refuses, so HhtLocalFree has to unlock it
    // first. It also accepts null, where MemFree reports a failure.
    EXPECT_EQ(HhtLocalFree(h), kStatusOk);
    EXPECT_EQ(slot(0).state, kMemFreed);
    EXPECT_EQ(HhtLocalFree(nullptr), kStatusOk);

    // Allocation call 0 was the successful one above, so call 1 is the next. h still holds the
    // freed handle, and the check for null shows that a failure overwrites it.
    SetUsrErr("alloc", 1);
    EXPECT_EQ(HhtLocalAlloc(&h, &err, 8, 0), nullptr);
    EXPECT_EQ(err, kStatusAllocFailed);
    EXPECT_EQ(h, nullptr);
    SetUsrErr("clear", 0);
    // The failed allocation never got as far as locking, so the next lock is call 1. This attempt
    // uses slot 2, because the injected allocation failure used slot 1.
    SetUsrErr("lock", 1);
    CaptureStderr();
    EXPECT_EQ(HhtLocalAlloc(&h, &err, 8, 0), nullptr);
    GetCapturedStderr();
    EXPECT_EQ(err, kStatusLockFailed);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(slot(2).state, kMemFreed); // freed again after the failed lock
}

} // namespace
} // namespace hl::pd

// Work-memory slots over the memory manager: locked, unlocked, sized and freed together.
#include "common/WorkMem.h"

#include "common/MemoryManager.h"
#include "common/Status.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace hl::pd {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class WorkMemTest : public ::testing::Test {
protected:
    void SetUp() override { Ht2MemchkCL reset; }
    void TearDown() override { Ht2MemchkCL reset; }

    static const MemCkSlot& slot(int32_t i) { return *MemCkSlotAt(i); }
};

TEST_F(WorkMemTest, WorkSlotsLockUnlockAndFreeTogether) {
    WORK_STRUCT_tag slots[20];
    for (WORK_STRUCT_tag& s : slots) {
        init_workstruct(&s);
    }
    ASSERT_EQ(get_work_mem(&slots[0], 100, 1), kStatusOk);
    ASSERT_EQ(get_work_mem(&slots[3], 50, 0), kStatusOk);
    set_work_mem(&slots[4], static_cast<uint8_t*>(slots[0].address) + 10, nullptr, 20);
    EXPECT_EQ(work_mem_size(slots), 150u); // the borrowed piece is not counted

    EXPECT_EQ(unlock_all_work_mem(slots), kStatusOk);
    EXPECT_EQ(slots[0].address, nullptr);
    EXPECT_EQ(slot(0).state, kMemUnlocked);
    EXPECT_NE(slots[4].address, nullptr); // not ours to unlock
    EXPECT_EQ(lock_all_work_mem(slots), kStatusOk);
    EXPECT_NE(slots[0].address, nullptr);
    EXPECT_EQ(slot(1).state, kMemLocked);

    EXPECT_EQ(free_all_work_mem(slots), kStatusOk);
    EXPECT_EQ(slot(0).state, kMemFreed);
    EXPECT_EQ(slot(1).state, kMemFreed);
    EXPECT_EQ(slots[0].handle, nullptr);
}

TEST_F(WorkMemTest, WorkSlotFailures) {
    WORK_STRUCT_tag slots[2] = {};
    CaptureStderr();
    {
        SetUsrErr("alloc", 0);
        EXPECT_EQ(get_work_mem(&slots[0], 10, 0), kStatusAllocFailed);
        EXPECT_EQ(slots[0].handle, nullptr);
        SetUsrErr("clear", 0);
        SetUsrErr("lock", 0);
        EXPECT_EQ(get_work_mem(&slots[0], 10, 0), kStatusLockFailed);
        EXPECT_EQ(slots[0].handle, nullptr);
        EXPECT_EQ(slot(1).state, kMemFreed);
        EXPECT_EQ(get_work_mem(&slots[0], 0x80000000u, 0), kStatusAllocFailed);
    }
    {
        Ht2MemchkCL reset; // lock 0 ok, unlock 0 ok, relock (lock 1) fails
        ASSERT_EQ(get_work_mem(&slots[0], 10, 0), kStatusOk);
        ASSERT_EQ(unlock_all_work_mem(slots), kStatusOk);
        SetUsrErr("lock", 1);
        EXPECT_EQ(lock_all_work_mem(slots), kStatusLockFailed);
        EXPECT_EQ(slots[0].address, nullptr);
        SetUsrErr("clear", 0);
        EXPECT_EQ(free_all_work_mem(slots), kStatusOk);
    }
    {
        Ht2MemchkCL reset; // an unlock fails: that slot is dropped, the others are freed
        ASSERT_EQ(get_work_mem(&slots[0], 10, 0), kStatusOk);
        ASSERT_EQ(get_work_mem(&slots[1], 10, 0), kStatusOk);
        void* const dropped = slots[0].handle;
        SetUsrErr("unlock", 0);
        EXPECT_EQ(free_all_work_mem(slots), kStatusUnlockFailed);
        EXPECT_EQ(slots[0].handle, nullptr);
        EXPECT_EQ(slots[1].handle, nullptr);
        EXPECT_EQ(slot(1).state, kMemFreed);
        // The dropped block is left alone, still locked, for whoever holds it to release.
        EXPECT_EQ(slot(0).state, kMemLocked);
        SetUsrErr("clear", 0);
        EXPECT_EQ(MemUnlock(dropped), kStatusOk);
        EXPECT_EQ(MemFree(dropped), kStatusOk);
    }
    {
        Ht2MemchkCL reset; // a free fails: every handle is still dropped
        ASSERT_EQ(get_work_mem(&slots[0], 10, 0), kStatusOk);
        ASSERT_EQ(get_work_mem(&slots[1], 10, 0), kStatusOk);
        SetUsrErr("free", 0);
        EXPECT_EQ(free_all_work_mem(slots), kStatusFreeFailed);
        EXPECT_EQ(slots[0].handle, nullptr);
        EXPECT_EQ(slot(1).state, kMemFreed);
        SetUsrErr("clear", 0);
        EXPECT_EQ(slot(0).state, kMemUnlocked); // the block whose free failed is still there
        EXPECT_EQ(MemFree(reinterpret_cast<void*>(static_cast<uintptr_t>(slot(0).handle))),
                  kStatusOk);
    }
    GetCapturedStderr();
}

} // namespace
} // namespace hl::pd

#include "engine-b/kernels/EdWave.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hl::genB::kern {

namespace {

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                  std::atomic<int32_t>::is_always_lock_free,
              "the futex sleeps on the atomic's own word");

// How long a waiting walk spins before it sleeps. The band above is usually only a moment away
// (it publishes every few microseconds), while a sleeping walk may take far longer to wake: on a
// virtual machine a processor that has gone idle is given back to the host, and waking it can
// take milliseconds, during which every band behind the sleeper waits too.
constexpr std::chrono::microseconds kSpinBeforeSleep{200};
// Pauses between two looks at the clock while spinning.
constexpr int32_t kSpinsPerClockRead = 64;
// The longest single sleep: a wake-up lost to anything unforeseen costs this, not the job.
constexpr long kLongestSleepNs = 2'000'000;

int32_t* word(const std::atomic<int32_t>& a) {
    return reinterpret_cast<int32_t*>(const_cast<std::atomic<int32_t>*>(&a));
}

} // namespace

void WaveProgress::Publish(int32_t column) {
    // Sequentially consistent, as the sleeper's count and check below: either the walk about
    // to sleep sees this column, or this sees it counted and wakes it.
    m_column.store(column, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) != 0) {
        ::syscall(SYS_futex, word(m_column), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

int32_t WaveProgress::WaitFor(int32_t column) const {
    int32_t seen = m_column.load(std::memory_order_acquire);
    if (seen >= column) {
        return seen;
    }
    const auto spinEnd = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    for (int32_t spins = 1; seen < column; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        seen = m_column.load(std::memory_order_acquire);
        if (spins % kSpinsPerClockRead == 0 && std::chrono::steady_clock::now() >= spinEnd) {
            break;
        }
    }
    while (seen < column) {
        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
        seen = m_column.load(std::memory_order_seq_cst);
        if (seen < column) {
            // The kernel sleeps only while the word still holds `seen`.
            const timespec longest{0, kLongestSleepNs};
            ::syscall(SYS_futex, word(m_column), FUTEX_WAIT_PRIVATE, seen, &longest, nullptr, 0);
            seen = m_column.load(std::memory_order_acquire);
        }
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
    return seen;
}

} // namespace hl::genB::kern

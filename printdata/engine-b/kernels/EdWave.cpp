#include "engine-b/kernels/EdWave.h"

#include <algorithm>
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
static_assert(std::atomic<int64_t>::is_always_lock_free, "publishing takes no lock");

// The longest single sleep: a wake-up lost to anything unforeseen costs this, not the job.
constexpr long kLongestSleepNs = 2'000'000;

int32_t* word(const std::atomic<int32_t>& a) {
    return reinterpret_cast<int32_t*>(const_cast<std::atomic<int32_t>*>(&a));
}

} // namespace

bool WaveProgress::Publish(int32_t column) {
    // Sequentially consistent, as the sleeper's request and check below: either the walk about
    // to sleep sees this column, or this sees its request and wakes it.
    m_column.store(column, std::memory_order_seq_cst);
    int64_t wanted = m_wanted.load(std::memory_order_seq_cst);
    // The first publication that reaches the request takes it back, so that the ones after it,
    // while the woken walk has not yet run, call no one. A request that changed meanwhile was
    // made after this column was stored, and its walk sees the column without sleeping.
    if (wanted > column ||
        !m_wanted.compare_exchange_strong(wanted, kNoneSleeps, std::memory_order_seq_cst)) {
        return false;
    }
    ::syscall(SYS_futex, word(m_column), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    return true;
}

int32_t WaveProgress::WaitFor(int32_t column, int32_t enough) const {
    int32_t seen = m_column.load(std::memory_order_acquire);
    if (seen >= column) {
        return seen;
    }
    const int32_t wanted = std::max(column, enough);
    while (seen < wanted) {
        m_wanted.store(wanted, std::memory_order_seq_cst);
        seen = m_column.load(std::memory_order_seq_cst);
        if (seen < wanted) {
            // The kernel sleeps only while the word still holds `seen`.
            const timespec longest{0, kLongestSleepNs};
            ::syscall(SYS_futex, word(m_column), FUTEX_WAIT_PRIVATE, seen, &longest, nullptr, 0);
            seen = m_column.load(std::memory_order_acquire);
        }
    }
    m_wanted.store(kNoneSleeps, std::memory_order_relaxed);
    return seen;
}

} // namespace hl::genB::kern

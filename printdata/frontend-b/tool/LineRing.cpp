/*
 * Hands buffers around by four running counts kept under one mutex, with released <= taken <=
 * published <= acquired. The producer moves acquired and published, the consumer taken and
 * released, and each side sleeps on its own condition. Closing lets the consumer drain; cancelling
 * ends both waits.
 */
#include "frontend-b/tool/LineRing.h"

#include <algorithm>

namespace hl::genB {

LineRing::LineRing(size_t slots, size_t bytes)
    : m_slots(std::max<size_t>(slots, 1)), m_slotBytes(bytes), m_bytes(m_slots * bytes, 0) {}

uint8_t* LineRing::acquire() {
    std::unique_lock lock(m_mutex);
    if (m_acquiredCount - m_releasedCount >= m_slots) {
        // A full ring waits until half of it is free again: the producer then fills that half
        // without being woken for every buffer the consumer gives back.
        m_producerWaits = true;
        // With 5 slots the wait ends at 2 unreleased buffers, with 1 slot at 0.
        m_freed.wait(
            lock, [&] { return m_cancelled || m_acquiredCount - m_releasedCount <= m_slots / 2; });
        m_producerWaits = false;
    }
    return m_cancelled ? nullptr : slot(m_acquiredCount++);
}

void LineRing::publish(size_t n) {
    {
        std::lock_guard lock(m_mutex);
        // The clamp keeps a too large `n` from exposing buffers not yet acquired.
        m_publishedCount = std::min<uint64_t>(m_publishedCount + n, m_acquiredCount);
    }
    m_published.notify_one();
}

void LineRing::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_published.notify_all();
}

uint8_t* LineRing::take() {
    std::unique_lock lock(m_mutex);
    m_published.wait(lock,
                     [&] { return m_cancelled || m_closed || m_takenCount < m_publishedCount; });
    if (m_cancelled || m_takenCount == m_publishedCount) {
        return nullptr;
    }
    return slot(m_takenCount++);
}

void LineRing::release(size_t n) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_releasedCount = std::min<uint64_t>(m_releasedCount + n, m_takenCount);
        // Must match the wait condition in acquire(), or a waiting producer could sleep on.
        wake = m_producerWaits && m_acquiredCount - m_releasedCount <= m_slots / 2;
    }
    if (wake) {
        m_freed.notify_one();
    }
}

void LineRing::cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_freed.notify_all();
    m_published.notify_all();
}

} // namespace hl::genB

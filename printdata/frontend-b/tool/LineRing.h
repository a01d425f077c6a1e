// A bounded queue of fixed-size line buffers between two threads of the halftone loop: the
// producer takes free buffers in order, fills them and publishes them; the consumer takes the
// published ones in the same order and releases them when done. Buffers are never copied and
// never allocated after construction, so the memory of a run stays flat in page length.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace hl::genB {

class LineRing {
public:
    // `slots` buffers of `bytes` bytes each, zero-filled. Throws std::bad_alloc.
    LineRing(size_t slots, size_t bytes);

    // Producer: the next free buffer; when none is free, it waits until the consumer has
    // released half of the ring. Null once the ring is cancelled.
    uint8_t* acquire();
    // Producer: the oldest `n` acquired and not yet published buffers become readable.
    void publish(size_t n);
    // Producer: no further buffer will be published; the consumer drains what is published.
    void close();

    // Consumer: the next published buffer, waiting for one; null when the ring is closed and
    // drained, or cancelled.
    uint8_t* take();
    // Consumer: the oldest `n` taken buffers are free again.
    void release(size_t n);

    // Either side: wakes and ends both sides at once (the failing stage's way of stopping the
    // others).
    void cancel();

private:
    uint8_t* slot(uint64_t index) { return m_bytes.data() + (index % m_slots) * m_slotBytes; }

    const size_t m_slots;
    const size_t m_slotBytes;
    std::vector<uint8_t> m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::condition_variable m_published;
    // Running counts; a buffer's slot is its count modulo the slot count.
    uint64_t m_acquiredCount = 0;
    uint64_t m_publishedCount = 0;
    uint64_t m_takenCount = 0;
    uint64_t m_releasedCount = 0;
    bool m_closed = false;
    bool m_cancelled = false;
    bool m_producerWaits = false;
};

} // namespace hl::genB

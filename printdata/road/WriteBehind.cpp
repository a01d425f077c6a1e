#include "road/WriteBehind.h"

#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <system_error>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::road {

namespace {

// Copies appended bytes into a block. The block was last read by a stage on another core, so
// that each plain store into it would first wait for that core's copy of its line to be dropped:
// the whole lines of a longer copy go straight to memory instead (streaming stores, ordered by
// the fence of the hand-over), where the stage reads them in one pass.
void intoBlock(uint8_t* to, const uint8_t* from, size_t n) {
#if defined(__x86_64__)
    constexpr size_t kLine = 64;
    if (n >= 4 * kLine) {
        const size_t head = (kLine - (reinterpret_cast<uintptr_t>(to) & (kLine - 1))) & (kLine - 1);
        std::memcpy(to, from, head);
        to += head;
        from += head;
        n -= head;
        for (; n >= kLine; n -= kLine, to += kLine, from += kLine) {
            for (size_t k = 0; k < kLine; k += 16) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(to + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
            }
        }
    }
#endif
    std::memcpy(to, from, n);
}

// Makes the streaming stores of intoBlock visible before a block is handed over.
void storesOut() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

} // namespace

WriteBehind::WriteBehind(WorkerPool& pool, int fd, Coder coder, size_t blockBytes,
                         size_t blocks, int32_t stages)
    : m_coder(coder), m_blocks(std::max<size_t>(blocks, 2)), m_stage(pool) {
    blockBytes = std::max<size_t>(blockBytes, 1);
    for (Block& b : m_blocks) {
        b.bytes.resize(blockBytes);
    }
    // Without a coder a block goes out as it is: one stage writes them all.
    const auto count = coder == nullptr
                           ? size_t{1}
                           : std::clamp<size_t>(size_t(std::max(stages, 1)), 1, m_blocks.size());
    if (m_coder != nullptr) {
        m_coded.resize(count);
        for (std::vector<uint8_t>& coded : m_coded) {
            coded.resize(2 * blockBytes);
        }
    }
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "the job file's descriptor");
    }
    try {
        for (size_t i = 0; i < count; ++i) {
            m_stage.start([this, i] { write(int32_t(i)); });
        }
    } catch (...) { // system_error, or bad_alloc for a thread's state
        if (m_stage.count() == 0) {
            ::close(m_fd);
            throw;
        }
    }
}

WriteBehind::~WriteBehind() {
    try {
        finish();
    } catch (...) {
        // The stage throws nothing of its own; an end that cannot wait is the pool's end.
    }
    ::close(m_fd);
}

bool WriteBehind::append(const uint8_t* data, size_t length) {
    while (length > 0) {
        if (!room(1)) {
            return false;
        }
        Block& b = *m_filling;
        const size_t n = std::min(length, b.bytes.size() - b.used);
        intoBlock(b.bytes.data() + b.used, data, n);
        if (b.coded) {
            Piece& last = b.pieces.back();
            if (!last.coded) {
                last.length += n;
            } else {
                b.pieces.push_back({b.used, n, false, 0});
            }
        }
        b.used += n;
        data += n;
        length -= n;
        if (b.used == b.bytes.size() && !handOver()) {
            return false;
        }
    }
    return !m_failed;
}

bool WriteBehind::appendCoded(const uint8_t* data, size_t length, int32_t param) {
    if (m_coder == nullptr) {
        return false;
    }
    if (length > m_blocks[0].bytes.size()) {
        // Larger than a block: coded here.
        std::vector<uint8_t> out(2 * length);
        return append(out.data(), m_coder(data, length, param, out.data()));
    }
    if (length == 0) {
        return !m_failed;
    }
    if (!room(length)) {
        return false;
    }
    Block& b = *m_filling;
    if (!b.coded) {
        b.coded = true;
        b.pieces.clear();
        if (b.used > 0) {
            b.pieces.push_back({0, b.used, false, 0});
        }
    }
    intoBlock(b.bytes.data() + b.used, data, length);
    b.pieces.push_back({b.used, length, true, param});
    b.used += length;
    if (b.used == b.bytes.size() && !handOver()) {
        return false;
    }
    return !m_failed;
}

bool WriteBehind::room(size_t length) {
    if (m_failed || m_ended) {
        return false;
    }
    if (m_filling != nullptr && m_filling->bytes.size() - m_filling->used < length &&
        !handOver()) {
        return false;
    }
    return m_filling != nullptr || nextBlock();
}

bool WriteBehind::finish() {
    if (m_ended) {
        return !m_failed;
    }
    if (m_filling != nullptr && m_filling->used > 0) {
        handOver();
    }
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_moved.notify_all();
    m_ended = true;
    m_stage.wait();
    return !m_failed;
}

bool WriteBehind::handOver() {
    m_filling = nullptr;
    storesOut();
    {
        std::lock_guard lock(m_mutex);
        ++m_handed;
    }
    m_moved.notify_one(); // one block: one stage takes it
    return !m_failed;
}

bool WriteBehind::nextBlock() {
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_failed || m_handed - m_written < m_blocks.size(); });
    if (m_failed) {
        return false;
    }
    m_filling = &m_blocks[m_handed % m_blocks.size()];
    m_filling->used = 0;
    m_filling->coded = false;
    return true;
}

const uint8_t* WriteBehind::output(Block& b, uint8_t* coded, size_t& length) const {
    if (!b.coded) {
        length = b.used;
        return b.bytes.data();
    }
    // Each piece takes at most twice its bytes, so the pieces fit in twice the block.
    size_t at = 0;
    for (const Piece& p : b.pieces) {
        const uint8_t* from = b.bytes.data() + p.from;
        if (p.coded) {
            at += m_coder(from, p.length, p.param, coded + at);
        } else {
            std::memcpy(coded + at, from, p.length);
            at += p.length;
        }
    }
    length = at;
    return coded;
}

void WriteBehind::write(int32_t self) {
    uint8_t* const coded = m_coded.empty() ? nullptr : m_coded[size_t(self)].data();
    for (;;) {
        uint64_t n = 0;
        {
            std::unique_lock lock(m_mutex);
            m_moved.wait(lock, [&] { return m_closed || m_handed > m_taken; });
            if (m_handed == m_taken) {
                return; // closed with every block taken
            }
            n = m_taken++;
        }
        // The block stays until it is written: the appends refill it only after that.
        size_t length = 0;
        const uint8_t* bytes =
            m_failed ? nullptr : output(m_blocks[n % m_blocks.size()], coded, length);
        {
            std::unique_lock lock(m_mutex);
            m_turn.wait(lock, [&] { return m_written == n; });
        }
        const bool written =
            bytes != nullptr && !m_failed && !WriteAll(m_fd, std::span(bytes, length));
        {
            std::lock_guard lock(m_mutex);
            if (!written) {
                m_failed = true;
            }
            ++m_written;
        }
        m_turn.notify_all();
        m_freed.notify_one();
    }
}

} // namespace hl::road

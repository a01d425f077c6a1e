// A job file's writes on stages of their own: the bytes a writer appends on its thread are
// gathered into blocks, and pool stages write the blocks to the stream in the order they were
// appended, so that the writer's thread goes on with the next raster while the file system takes
// the last ones. Bytes may also be appended to be coded (appendCoded): a stage runs the coder
// over them and writes what it makes in their place, so that the coding leaves the writer's
// thread too. With several stages, each takes the next block handed over, codes it into a buffer
// of its own while the others code theirs, and writes it once the block before it is written:
// the coding runs on as many cores as there are stages, the writes stay in order. A few blocks
// are in flight at most; an append waits (sleeping) for a free one. The file holds the same
// bytes as if the writer had coded and written each piece itself.
//
// The stage writes through a duplicate of the descriptor it is given, at the offset the two
// share: what the caller wrote before must be out of its own buffers first, and the caller may
// close its descriptor whenever it likes (a job given up) without the stage writing into a
// closed file. A failed write is sticky: nothing more is written, and the later appends and the
// end answer false.
#pragma once

#include "foundation/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace hl::road {

class WriteBehind {
public:
    // The coder of appendCoded: codes `length` bytes with `param` into `out`, which holds
    // 2 x length bytes, and answers the coded length (at most 2 x length).
    using Coder = size_t (*)(const uint8_t* bytes, size_t length, int32_t param, uint8_t* out);

    // Starts the stages on `pool` that write to the file of descriptor `fd`: `blocks` blocks of
    // `blockBytes` (at least 2 and 1); `stages` of them (1 to `blocks`; one without a coder),
    // each with its own buffer for a block's coded bytes. Many blocks of a moderate size let the
    // writer's thread run on while a stage waits for a processor on a busy machine. Throws
    // std::bad_alloc or std::system_error when the buffers, the duplicate descriptor or the
    // first stage cannot be had (fewer stages run when only some can be had).
    WriteBehind(WorkerPool& pool, int fd, Coder coder = nullptr,
                size_t blockBytes = size_t{1} << 18, size_t blocks = 16, int32_t stages = 1);
    // Ends the stages (what is still gathered is written first) and closes their descriptor.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Appends `length` bytes as they are; false once a write has failed (nothing more is taken).
    bool append(const uint8_t* data, size_t length);
    // Appends what the coder makes of `length` bytes with `param` (false as append, and without
    // a coder).
    bool appendCoded(const uint8_t* data, size_t length, int32_t param);
    // Writes what is gathered and waits until the stages have written every block and ended:
    // true when every byte was written. Once ended, appends answer false.
    bool finish();
    // The stages that run.
    int32_t stages() const { return m_stage.count(); }

private:
    // A piece of a block: bytes as they are, or bytes to code with `param`.
    struct Piece {
        size_t from, length;
        bool coded;
        int32_t param;
    };
    struct Block {
        std::vector<uint8_t> bytes;
        size_t used = 0;
        std::vector<Piece> pieces; // in order; empty: all of `used` as it is
        bool coded = false;        // a piece is to be coded
    };

    // Room for `length` bytes in a block being filled; false after a failure or the end.
    bool room(size_t length);
    // Stage `self`: takes the blocks handed over one at a time, in order, codes each into its
    // own buffer and writes it in its turn.
    void write(int32_t self);
    bool handOver();  // the block being filled goes to the stages; false after a failure
    bool nextBlock(); // waits for a free block to fill; false after a failure
    // The bytes a stage writes for `b`: its own, or its pieces with the coded ones coded into
    // `coded` (2 x the block's bytes).
    const uint8_t* output(Block& b, uint8_t* coded, size_t& length) const;

    int m_fd = -1; // the stages' duplicate
    const Coder m_coder;
    std::vector<Block> m_blocks;
    std::vector<std::vector<uint8_t>> m_coded; // per stage: a block's bytes with its pieces coded
    std::mutex m_mutex;
    std::condition_variable m_moved; // a block handed over, or the end: for the stages
    std::condition_variable m_freed; // a block written: for the appends
    std::condition_variable m_turn;  // a block written: for the stages that wait to write theirs
    // Blocks handed over, taken by a stage and written, under the lock.
    uint64_t m_handed = 0, m_taken = 0, m_written = 0;
    bool m_closed = false;
    std::atomic<bool> m_failed{false}; // set by the stages, read by the appends
    Block* m_filling = nullptr;
    bool m_ended = false;
    WorkerPool::Stages m_stage; // last: the stages end before the members they use go
};

} // namespace hl::road

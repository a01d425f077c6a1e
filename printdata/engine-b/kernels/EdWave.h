// One error-diffused plane of consecutive bands walked side by side. The bands of a plane share
// its error rows in place: the walk of a band reads, at its cell x, what the band above left in
// columns x and x + 1, adds far shares up to 18 columns right of x, and writes the values for the
// band below behind x (down to 17 columns left); a run of white cells clears the row from x to
// the run's end at once. So the next band can walk the same plane at the same time, as long as it
// stays far enough left of the band above: each walk publishes how far it has come, and waits,
// before it touches columns further right, until the band above has published that it is done
// with them. The walk checks a column limit once per cell (EdWave::Reach past it), which an
// in-line run sets beyond every column.
#pragma once

#include "engine-b/kernels/KernelParts.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

namespace hl::genB::kern {

// The columns a walk at cell x (or at a white run from x) may still touch: from x - kWaveBehind
// on, and, for the cell, below x + kWaveAhead (the far shares reach 17 columns left and 18 right
// of x; a white run of n cells clears up to x + 2n - 3). Two walks stay at least the sum apart.
inline constexpr int32_t kWaveBehind = 20;
inline constexpr int32_t kWaveAhead = 20;
// Columns between two publications of a walk's progress.
inline constexpr int32_t kWaveChunk = 512;

// A walk's published progress: columns left of it are done with by this band and every band
// above it. INT32_MIN: none yet; INT32_MAX: the walk is over. One walk at a time waits for it
// (the band below). A walk that has to wait sleeps in the kernel at once (a futex on the column
// word), so that it leaves its core to the walks it waits for, and asks for more than it needs
// (a chunk, and at least half the band), so that it sleeps once per chunk at most rather than
// once per publication; a publication wakes it only once it has come as far as the sleeper
// asked, and only the first such publication calls the kernel: with no walk asleep, publishing
// is two memory accesses.
class WaveProgress {
public:
    // Before the walks of a band: none yet.
    void Reset() { m_column.store(INT32_MIN, std::memory_order_relaxed); }
    int32_t Load() const { return m_column.load(std::memory_order_acquire); }
    // Publishes the progress and wakes the walk sleeping on it, when it has come as far as
    // that one asked; answers whether it woke it (false while no walk sleeps on it).
    bool Publish(int32_t column);
    // Waits until the progress reaches `column`, and, once it has to sleep, until it reaches
    // `enough` (at least `column`) or the walk ends; answers the progress seen.
    int32_t WaitFor(int32_t column, int32_t enough) const;

private:
    // m_wanted when no walk sleeps: beyond every progress, the walk's end too.
    static constexpr int64_t kNoneSleeps = INT64_MAX;
    std::atomic<int32_t> m_column{INT32_MIN};
    // The progress the sleeping walk waits for (up to INT32_MAX, the walk's end), or kNoneSleeps.
    mutable std::atomic<int64_t> m_wanted{kNoneSleeps};
};

struct EdWave {
    WaveProgress* own = nullptr;
    const WaveProgress* above = nullptr; // null: no band above still walks the plane
    int32_t chunk = kWaveChunk;
    void (*pace)(int32_t column) = nullptr; // at every publication (tests slow a walk down)
    // The periodic clear of the plane's error rows right of the band (columns clear_from to
    // clear_end), done a stretch at a time once the band above is done with it.
    int32_t* rows[2] = {nullptr, nullptr};
    int32_t clear_from = 0, clear_end = 0;

    // Before the walk over the job's areas: the first column limit (the first cell reaches).
    int32_t Start(const PlaneJob& job) {
        // The areas come left to right, so the walk's columns only grow; otherwise the walk waits
        // for the band above to end and publishes only its own end.
        int32_t last = INT32_MIN, first = INT32_MAX;
        for (int32_t a = 0; a < 5; ++a) {
            const AREA_STRUCT_tag& area = job.areas[a];
            if (area.start < area.end) {
                if (area.start < last) {
                    ensure(INT32_MAX);
                    m_ordered = false;
                    return INT32_MAX;
                }
                first = std::min(first, area.start);
                last = area.end;
            }
        }
        m_lead = last > first ? int32_t((int64_t(last) - first) / 2) : 0;
        return INT32_MIN;
    }

    // At the cell of column x, or the white run from x whose last cell is at `last` (the cells
    // left of x are done): publishes the progress, waits until the band above is far enough
    // ahead for the cells to `last`, and answers the limit below which cells need no call.
    [[gnu::noinline]] int32_t Reach(int32_t x, int32_t last) {
        if (!m_ordered) {
            return INT32_MAX;
        }
        publish(std::min(x - kWaveBehind, m_ready));
        if (pace != nullptr) {
            pace(x);
        }
        if (m_ready < last + kWaveAhead) {
            ensure(last + kWaveAhead);
            publish(std::min(x - kWaveBehind, m_ready));
        }
        return std::max(last + 1, std::min(m_ready - kWaveAhead + 1, x + chunk));
    }

    // After the walk: waits for the band above to end, clears what is left to clear and
    // publishes the end.
    void Finish() {
        ensure(INT32_MAX);
        own->Publish(INT32_MAX);
    }

private:
    // Waits until the band above is done with the columns below `column`, and clears them.
    void ensure(int32_t column) {
        if (m_ready < column) {
            m_ready = wait(column);
        }
        const int32_t to = std::min(m_ready, clear_end);
        const int32_t from = std::max(m_cleared, clear_from);
        if (rows[0] != nullptr && from < to) {
            std::fill(rows[0] + from, rows[0] + to, 0);
            std::fill(rows[1] + from, rows[1] + to, 0);
        }
        m_cleared = std::max(m_cleared, to);
    }
    int32_t wait(int32_t column) const {
        if (above == nullptr) {
            return INT32_MAX;
        }
        const int64_t enough = int64_t(column) + std::max(chunk, m_lead);
        return above->WaitFor(column, int32_t(std::min<int64_t>(enough, INT32_MAX)));
    }
    void publish(int32_t column) {
        if (column > m_published) {
            m_published = column;
            own->Publish(column);
        }
    }

    int32_t m_ready = INT32_MIN; // the band above is done with the columns left of it
    int32_t m_published = INT32_MIN;
    int32_t m_cleared = INT32_MIN;
    // How far ahead the band above is asked to be when the walk has to sleep: half the band's
    // columns, so that two walks that take the plane's bands in turn settle half a band apart,
    // where neither has to wait for the other.
    int32_t m_lead = 0;
    bool m_ordered = true;
};

} // namespace hl::genB::kern

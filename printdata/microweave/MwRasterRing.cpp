// The raster ring of the microweave engine and its spill file: the ring's entries in one memory
// block when the host's memory budget allows, else partly in the spill file; the lookup of a
// buffered raster, and the taking and freeing of entries.
#include "microweave/MwRasterRing.h"

#include "microweave/MwEngine.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"

#include <algorithm>
#include <memory>

namespace hl::mw {

namespace detail {

RasterRing::~RasterRing() {
    for (void* b : m_blocks) {
        MW_MemFree(b);
    }
    if (m_file != nullptr) {
        MW_FileClose(m_file);
    }
}

RASTERIDX_REC* RasterRing::find(int32_t raster) {
    if (m_groupSize <= 0) {
        return nullptr;
    }
    // Group g's entries take the rasters g, g + pitch, g + 2 pitch, ... in turn from its
    // first entry on (at every page start), so raster r lies as many entries after the
    // first one's raster as it lies rows of the group after it, modulo the group size.
    const int32_t row = rowOf(raster);
    const int32_t g = raster - row * m_pitch;
    RASTERIDX_REC* group = &m_entries[size_t(g) * size_t(m_groupSize)];
    int64_t pos = int64_t(row) - rowOf(group[0].raster);
    if (pos < 0 || pos >= m_groupSize) {
        pos = residue(pos, m_groupSize);
    }
    RASTERIDX_REC& e = group[pos];
    if ((e.entry_flags & kEntryFree) != 0 || e.raster != raster) {
        return nullptr;
    }
    return &e;
}

void RasterRing::markAllFree() {
    for (RASTERIDX_REC& e : m_entries) {
        e.entry_flags |= kEntryFree;
    }
}

RASTERIDX_REC* takeEntry(UNI_MW_GLOBAL* g, int32_t r) {
    RasterRing& ring = *ringOf(g);
    const int32_t grp = int32_t(residue(r, ring.m_pitch));
    const int32_t next =
        int32_t(residue(int64_t(g->ring_words[size_t(grp)]) + 1, ring.m_groupSize));
    RASTERIDX_REC& e = ring.m_entries[size_t(grp) * size_t(ring.m_groupSize) + size_t(next)];
    if ((e.entry_flags & kEntryFree) == 0 && !finished(*g, e)) {
        return nullptr;
    }
    e.entry_flags |= kEntryFree;
    g->ring_words[size_t(grp)] = next;
    return &e;
}

bool anyEntryBusy(UNI_MW_GLOBAL* g) {
    RasterRing& ring = *ringOf(g);
    bool busy = false;
    for (RASTERIDX_REC& e : ring.m_entries) {
        if ((e.entry_flags & kEntryFree) != 0) {
            continue;
        }
        if (finished(*g, e)) {
            e.entry_flags |= kEntryFree;
        } else {
            busy = true;
        }
    }
    return busy;
}

} // namespace detail

using detail::RasterRing;

int32_t MW_BuffInit(UNI_MW_GLOBAL* g, int32_t N, int32_t L) {
    if (g == nullptr || N <= 0 || L <= 0 || g->init.nozzle_pitch <= 0) {
        return 0;
    }
    auto ring = std::make_unique<RasterRing>();
    ring->m_pitch = g->init.nozzle_pitch;
    ring->m_lineSize = L;
    MW_SetBuffSize(uint32_t(std::min<int64_t>(int64_t(N) * L, 0xFFFFFFFF)));
    auto counts = [&](int64_t n, int64_t& M, int64_t& S) {
        M = MW_GetMaxMemory() / uint64_t(L);
        S = MW_GetMaxMemorySys() / uint64_t(L);
        if (M >= n) {
            M = n;
            S = 0;
        } else if (S >= n - M) {
            S = n - M;
        }
    };
    int64_t n = N;
    int64_t M = 0;
    int64_t S = 0;
    counts(n, M, S);
    const bool spill = M + S < n;
    if (spill) {
        n = 2 * n;
        counts(n, M, S);
    }
    // Bounds that any real page keeps (thousands of rasters of some tens of KiB each), so a
    // damaged resource set cannot ask for gigabytes of ring entries or read-back lines.
    constexpr int64_t kMaxRingRasters = int64_t{1} << 22;
    constexpr uint64_t kMaxReadBackBytes = uint64_t{256} << 20;
    if (n > kMaxRingRasters || n / ring->m_pitch == 0 ||
        (spill && uint64_t(L) * uint64_t(n) / uint64_t(ring->m_pitch) > kMaxReadBackBytes)) {
        return detail::Answer(*g, pd::kPdMwBuffer);
    }
    ring->m_entries.assign(size_t(n), RASTERIDX_REC{});
    ring->m_groupSize = int32_t(n / ring->m_pitch);
    if (spill) {
        ring->m_readBack.assign(size_t(L) * size_t(n) / size_t(ring->m_pitch), 0);
    }
    int64_t K = 0;
    if (M > 0) {
        ring->m_blocks.reserve(1); // before the block: its record cannot fail once it exists
        void* block = int64_t(M) * L <= 0xFFFFFFFF ? MW_MemAlloc(uint32_t(M * L)) : nullptr;
        if (block != nullptr) {
            ring->m_blocks.push_back(block);
            for (int64_t k = 0; k < M; ++k) {
                RASTERIDX_REC& e = ring->m_entries[size_t(k)];
                e.data = reinterpret_cast<uintptr_t>(static_cast<uint8_t*>(block) + k * L);
                e.entry_flags = uint16_t(kEntryInMemory | (k == 0 ? kEntryOwnsBlock : 0));
            }
            K = M;
            ring->m_dirt.assign(size_t(M) * kMaxColors, detail::RasterDirt{});
        }
    }
    if (K < n) {
        ring->m_file = MW_FileOpen();
        static constexpr uint8_t kEnd[] = {'E', 'O', 'F'};
        if (ring->m_file == nullptr ||
            MW_FileWrite(ring->m_file, kEnd, uint64_t(n) * uint64_t(L) - 3, 3, 0) == 0) {
            return detail::Answer(*g, pd::kPdMwBuffer);
        }
        if (ring->m_readBack.empty()) {
            ring->m_readBack.assign(size_t(L) * size_t(n) / size_t(ring->m_pitch), 0);
        }
        for (int64_t k = K; k < n; ++k) {
            ring->m_entries[size_t(k)].data = uintptr_t(k * L);
        }
    }
    for (RASTERIDX_REC& e : ring->m_entries) {
        e.entry_flags |= kEntryFree;
    }
    g->raster_index = ring.get();
    g->raster_store = std::move(ring);
    return 1;
}

} // namespace hl::mw

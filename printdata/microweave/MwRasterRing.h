// The raster ring of the microweave engine (internal to its raster sources): the buffered
// rasters, in memory or partly in the spill file, and the entry and band tests that the line
// store (MwLineStore.cpp) and the band output (MwBandOutput.cpp) share.
#pragma once

#include "microweave/MwHost.h"
#include "microweave/MwLineStore.h"
#include "microweave/MwRecords.h"

#include <cstdint>
#include <vector>

namespace hl::mw::detail {

// Non-negative residue (-1 modulo 8 is 7).
inline int64_t residue(int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// The raster buffer: `pitch` groups of G consecutive entries; group g holds the rasters whose
// number is g modulo the pitch, one nozzle row's rasters in consecutive entries.
class RasterRing final : public MwRasterIndex {
public:
    ~RasterRing() override;
    RASTERIDX_REC* find(int32_t raster) override;
    void markAllFree() override;

    // The group row of a raster: its number divided by the pitch, rounded down.
    int32_t rowOf(int32_t raster) const {
        const int32_t q = raster / m_pitch;
        return raster % m_pitch < 0 ? q - 1 : q;
    }

    // Position of an entry within its group.
    int32_t positionOf(const RASTERIDX_REC* e) const {
        return int32_t((e - m_entries.data()) % m_groupSize);
    }
    int32_t groupEnd(const RASTERIDX_REC* e) const { return m_groupSize - positionOf(e); }
    // Where colour c of an in-memory entry may hold non-zero bytes.
    RasterDirt& dirtOf(const RASTERIDX_REC& e, int32_t c) {
        return m_dirt[size_t(&e - m_entries.data()) * kMaxColors + size_t(c)];
    }

    std::vector<RASTERIDX_REC> m_entries;
    int32_t m_pitch = 1;
    int32_t m_groupSize = 0;
    int32_t m_lineSize = 0;
    std::vector<void*> m_blocks;
    MW_FILE* m_file = nullptr;
    std::vector<uint8_t> m_readBack; // spill mode only
    std::vector<RasterDirt> m_dirt;  // per in-memory entry (the first ones) and colour
    std::vector<uint8_t> m_forward;  // reverse store: the line before it is mirrored
};

// The ring the engine owns (MW_BuffInit).
inline RasterRing* ringOf(UNI_MW_GLOBAL* g) {
    return static_cast<RasterRing*>(g->raster_store.get());
}

// Some entries live in the spill file.
inline bool spillMode(const RasterRing& ring) {
    return ring.m_file != nullptr;
}

// An entry is finished when its nozzle masks are complete and every colour is done with it.
inline bool allDone(const UNI_MW_GLOBAL& g, const RASTERIDX_REC& e) {
    for (int32_t c = 0; c < g.init.color_count; ++c) {
        if (!e.done[size_t(c)]) {
            return false;
        }
    }
    return true;
}

inline bool finished(const UNI_MW_GLOBAL& g, const RASTERIDX_REC& e) {
    return e.mask_fill == 0xFFFF && allDone(g, e);
}

inline int32_t largestOffset(const INIT_REC& ini) {
    return ini.color_offset[size_t(ini.color_order[0])];
}

// The print band: rasters that passes print.
inline int32_t bandStart(const UNI_MW_GLOBAL& g) {
    return g.init.header_shift - largestOffset(g.init);
}
inline int32_t bandLimit(const UNI_MW_GLOBAL& g) {
    return g.settings.page_end ? g.status.last_raster + 1 : g.init.page_rasters;
}
inline bool inBand(const UNI_MW_GLOBAL& g, int32_t r) {
    return r >= bandStart(g) && r < bandLimit(g);
}

// Takes the next entry of raster r's group when it is free or finished; null when no room.
RASTERIDX_REC* takeEntry(UNI_MW_GLOBAL* g, int32_t r);

// Frees the entries that are finished; true when some entry is still busy.
bool anyEntryBusy(UNI_MW_GLOBAL* g);

} // namespace hl::mw::detail

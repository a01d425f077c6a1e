// Universal microweave engine: set-up, pass planning, nozzle masks and dot division.
// Every entry returns 1 for success and 0 for failure; the planner leaves the reason of a
// failure in `status.error` of the engine state (MwError).
#pragma once

#include "microweave/MwRecords.h"
#include "microweave/MwValues.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hl::mw {

// Creates the engine state of a job. Reads the resources through `ctx` (driver-dependent values,
// command settings, print-mode keys and tables, patterns, mask tables), chooses the print mode,
// plans the page and starts it. Fails (0, *out null, nothing left allocated) on an invalid colour
// definition, a missing resource or one that would be read past its end, no matching print mode,
// an unusable `MW_INIT_REC`, a horizontal shift beyond its limit or a plan that cannot be made.
int32_t MwInit2(UNI_MW_GLOBAL** out, TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t left_margin,
                uint32_t raster_bytes, int32_t raster_count, DRVDEP* ctx,
                const MW_INIT_REC* init_rec);
// MwInit2 without a page description; flag word, left margin and raster bytes are 16-bit.
int32_t MwInit(UNI_MW_GLOBAL** out, TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
               TAG_PAPER_TYPE_DEF paper_type, uint16_t flags, uint16_t left_margin,
               uint16_t raster_bytes, int32_t raster_count, DRVDEP* ctx);
// Memory a job would need (four sizes, see the engine notes in MwInit.cpp); 1 on success.
int32_t MW_MemSize2(TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                    TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t raster_bytes,
                    int32_t raster_count, DRVDEP* ctx, const MW_INIT_REC* init_rec,
                    uint32_t sizes[4]);
int32_t MW_MemSize(TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                   TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t raster_bytes,
                   DRVDEP* ctx, const MW_INIT_REC* init_rec, uint32_t sizes[4]);
// Releases the engine state; always 1.
int32_t MwEnd(UNI_MW_GLOBAL* g);

// Restores the saved plan and advances to the first pass of a page.
bool MwStartPage(UNI_MW_GLOBAL* g);

// Flag word decode into the settings and initial values (bits 1, 6 and 16-31 have no effect).
void MwDecodeFlags(uint32_t flags, SETTING_REC& s, INIT_REC& ini);
// Colours of a colour definition, or nullopt for an invalid one.
std::optional<int32_t> MwColorCount(TAG_COLOR_DEF color_def);

// Feed of pass `pass` of `status`, and the sum of the feeds of passes first .. end - 1.
int32_t MwTGet1Move(UNI_MW_GLOBAL* g, int32_t pass, int32_t status, int32_t* feed);
int32_t MwTGetMove(UNI_MW_GLOBAL* g, int32_t first, int32_t end, int32_t status, int32_t* sum);
// Advances the planner to the next pass.
int32_t MWSetNextHead2(UNI_MW_GLOBAL* g);
// Places the head of the current pass and assigns its nozzles and masks; null on failure.
HEAD_REC* MWGetCurrentHead2(UNI_MW_GLOBAL* g, HEAD_REC* head);

// Divides `count` source bytes by a mask code into the bytes one pass prints; `count` becomes
// the number of bytes written. 0 for an unknown code, a missing table or a bad parameter.
int32_t MWBitMask(const uint8_t* src, uint8_t* dst, uint16_t code, int32_t* count,
                  const MW_DATA_REC* data, int32_t bits_per_dot);

// Mask forms by overlap, and the conversion of a code between nozzle regions.
enum class MaskForm { TwoPass, FourPass, EightPass, Other };
MaskForm MaskFormOf(int32_t overlap);
// `region` 0-2, kRegionOwn, or nullopt for the plain form (the middle entry).
std::optional<uint16_t> ConvertMask(MaskForm form, uint16_t code, std::optional<int32_t> region);
// Footer code repair (repair modes).
std::optional<uint16_t> RepairMask(int32_t bits_per_dot, int32_t overlap, uint16_t code);
// Region of nozzle `index` of a nozzle record.
int32_t NozzleRegion(const MW_DATA_REC& d, int32_t index);

// Last step of every pass-record set-up: masks of overlap 4 or less are doubled into both bytes.
void FinishPassRecord(UNI_MW_GLOBAL* g, int32_t status, int32_t feed_source);

// Phase of a head position (0 .. pitch - 1, also for negative positions).
inline int32_t PositionPhase(int32_t position, int32_t pitch) {
    int32_t r = position % pitch;
    return r < 0 ? r + pitch : r;
}

// Descending order of the colour offsets of the first `count` colours.
void RebuildColorOrder(INIT_REC& ini);

} // namespace hl::mw

// Universal microweave engine: set-up, pass planning, nozzle masks and dot division.
// Every entry returns 1 for success and 0 for failure. Inside, the engine's functions answer a
// pd::PdCode; the entries write the reason of a failure into the status word (`status.error` of
// the engine state) through pd::ToMwStatus, and only they do.
#pragma once

#include "common/PdError.h"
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
// `left_margin` is in dots of `h_res`.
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

// ---- Raster input and output ----
// Builds the raster buffer of N lines of L bytes: in one memory block when the host's memory
// budget allows, else (spill mode) 2N entries of which those without memory live in the spill
// file. 0 with kMwErrBuffer when the buffer or the spill file cannot be made.
int32_t MW_BuffInit(UNI_MW_GLOBAL* g, int32_t N, int32_t L);
// Stores the lines of a block (kind 0: tagInputRaster, kind 1: INPUT_RASTER_2), printing passes
// to make room when `wait` allows; `blank` stores them as holding no dot. With `flush` it ends
// the page instead (MwFlash). Refuses (0, no error code) a null handle, no block without flush,
// an engine without output, another kind and lines that do not follow the last one stored;
// other failures leave their reason in `status.error` (no room without wait, a raster that does
// not fit, a spill-file write, a failed pass).
int32_t MwWrite2(UNI_MW_GLOBAL* g, const INPUT_RASTER_PARAM* param, uint8_t flush, uint8_t wait,
                 uint8_t blank);
int32_t MwWrite(UNI_MW_GLOBAL* g, const tagInputRaster* block, uint8_t flush, uint8_t wait,
                uint8_t blank);
// Prints the current pass: 1 when it was handled, 0 when none could be. It always writes the
// status word: kMwErrNoPass at the end of the page, kMwErrWaitData when a raster it needs has not
// arrived, kMwErrCommand, kMwErrFeed, kMwErrHead, kMwErrSpill on failures, kMwErrNone on success
// and on a failure without a word (a feed or position the commands cannot carry).
int32_t MwRead(UNI_MW_GLOBAL* g);
// Ends the page: with `wait` prints every remaining pass; 1 only when the page ended normally.
int32_t MwFlash(UNI_MW_GLOBAL* g, uint8_t wait);
// Options (TAG_OPTION) and values (TAG_VALUE; 16-bit but the page length, 32-bit; fails when
// `size` is smaller than the value).
int32_t MW_SetOption(UNI_MW_GLOBAL* g, TAG_OPTION option, int32_t value);
int32_t MW_GetValue(UNI_MW_GLOBAL* g, TAG_VALUE value, void* out, int32_t size);

// Restores the saved plan and advances to the first pass of a page: kPdOk, kPdInvalid for a null
// handle or an engine without a head, or the planner's reason (MwInternal.h; one without a word
// of its own reads as kPdMwFeed). The status word is cleared; the caller answers the code.
pd::PdCode MwStartPage(UNI_MW_GLOBAL* g);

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

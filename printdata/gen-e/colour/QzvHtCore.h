// The colour band engine of the generation-E halftone library: per job one halftone object (ink
// buffers, band random state, colour change, dot stage, text enhancement); per band the colour
// change into the ink buffers, the UBEC halftone into the output planes and the optional text
// enhancement; per page the band random state back to its seed, so every page repeats the noise
// of the first.
#pragma once

#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvPrintMode.h"
#include "gen-e/library/QzvUbec.h"

#include <cstdint>
#include <vector>

namespace hl::genE {

// One 256-entry level table per ink (8-bit ink amount to a level on the 0..65535 scale).
using QzvLevelRow = int32_t[kSmbLevels];

// The dot stage the core drives: the SML correction record with its per-band table refresh, and
// the UBEC halftone. Each returns its object or a code as the library does. kQzvDotStages is
// the library's; tests give their own to watch the core's sequence.
struct QzvDotStages {
    // The correction record of the dot-size set, or null with the code.
    SML_CORRECT_INFO* (*set_sml_correct)(const SmbTotalInfo* smb, const BrsParam* brs,
                                         MemManageBlock* manager, int32_t* error);
    // Brings the per-ink tables up to date for the band's first line; null on failure.
    const QzvLevelRow* (*refresh_tables)(SML_CORRECT_INFO* correct, int32_t line_number);
    UBEC_TOTAL_INFO_STRUCT_TAG* (*init_ubec)(const HtResNo* numbers, int32_t bit_mode,
                                             const SmbTotalInfo* smb, int32_t ink_count,
                                             const LutColorCode* codes, MemManageBlock* manager,
                                             ResManageInfo* resources, int32_t* error);
    // 0, kQzvBadBand or kQzvBadArgument.
    int32_t (*do_ubec)(uint8_t** out, UBEC_TOTAL_INFO_STRUCT_TAG* ubec, MPS_RAND_STRUCT* rand,
                       INK_INFO* ink, const QzvLevelRow* tables, int32_t start, int32_t count,
                       int32_t lines, int32_t phase, int32_t line_number, uint32_t plane_bytes);
};
// The library's own dot stage; an entry that is null makes the set-up refuse the job.
extern const QzvDotStages kQzvDotStages;

struct DO_HALFTONE_STRUCT {
    SML_CORRECT_INFO* correct;
    int32_t bit_mode; // HT_INFO word 6
    UBEC_TOTAL_INFO_STRUCT_TAG* ubec;
    const QzvDotStages* stages;
};

struct TEXT_ENHANCE_INFO {
    uint32_t plane_count; // ink count, plus 2 in bit modes 34 and 66
    uint32_t black_plane; // index of the black plane; 0xFFFFFFFF (-1) when none
    uint32_t enabled;     // 1 or 0
};
static_assert(sizeof(TEXT_ENHANCE_INFO) == 12);

struct HT_STRUCT {
    INK_INFO* ink;
    MPS_RAND_STRUCT* rand;
    COLOR_CHANGE_STRUCT* colour;
    DO_HALFTONE_STRUCT* halftone;
    int32_t band_width; // HT_INFO word 9
    TEXT_ENHANCE_INFO* text;
};

// HT_INFO words the core reads besides those of HT_INFO's own table.
inline constexpr int32_t kHtTextGate = 10; // 3 enables the text enhancement
inline constexpr int32_t kTextGateOn = 3;
inline constexpr int32_t kTextGateConversion = -1; // word 7 the enhancement needs

// The halftone object of a job. kQzvBadArgument for a null argument (the second LUT may be
// null), no output colours, and the codes of the stages; kQzvUnsupported for method 1 without an
// error-diffusion parameter set; kQzvBadParameter for a method or ink count the dot stage does not
// admit. Null error pointer: null.
HT_STRUCT* QZVHtInit(MemManageBlock* manager, ResManageInfo* resources, const HtResNo* numbers,
                     const pd::HT_INFO* ht, const LutInfo* lut1, const LutInfo* lut2,
                     int32_t second_lut, const SmbTotalInfo* smb, const BrsParam* brs,
                     const QzvColorInfo* colours, int32_t* error);
// The same on a given dot stage.
HT_STRUCT* QZVHtInitWith(const QzvDotStages* stages, MemManageBlock* manager,
                         ResManageInfo* resources, const HtResNo* numbers, const pd::HT_INFO* ht,
                         const LutInfo* lut1, const LutInfo* lut2, int32_t second_lut,
                         const SmbTotalInfo* smb, const BrsParam* brs, const QzvColorInfo* colours,
                         int32_t* error);

// One band: colour change, halftone, text enhancement. `in` holds input lines 0 and 1 and the two
// LUT tag lines; `out` output lines 0 and 1 at plane 0 of the band's first byte, plane k
// k x plane_bytes further. kQzvNoBandObject for a null object; kQzvBadBand for missing lists
// or lines or a line count other than 1 or 2; kQzvBadArgument for missing parts, a band past the
// band width or a bad ink record; the stages' codes. The last two arguments are not read.
int32_t QZVHalftone(HT_STRUCT* ht, const uint8_t* const* in, uint8_t** out, uint32_t plane_bytes,
                    int32_t phase, uint32_t count, uint32_t start, uint32_t lines,
                    uint32_t line_number, int32_t reserved, const void* reserved_pointer);
// Page end: the band random state back to its seed words. 0, or kQzvNoPageObject for a null
// object or part.
int32_t QZVHalftonePageEnd(HT_STRUCT* ht);

// A band of QZVHalftone in two steps, with the same dots and codes. QZVHalftoneSplit checks the
// band, runs its colour change into the band's own ink buffers, keeps the band's level tables and
// takes every random number the band draws in the job's one sequence (the job's state moves on as
// with QZVHalftone); then QZVHalftonePlane runs each of the band's `planes` inks, in any order and
// on any thread, reading only the band's own buffers and the job's UBEC tables and writing only
// the ink's planes of the output lines, which must stay until then. The band is done whole here
// (`planes` 0) with the text enhancement on, which reads the input after every plane, or on a dot
// stage whose halftone is not the library's UBEC. A band record keeps its buffers for the next
// band it holds.
struct QzvSplitBand {
    int32_t planes = 0; // inks left to QZVHalftonePlane
    INK_INFO ink{};     // over `words` and `edges`
    std::vector<uint32_t> words;
    std::vector<uint32_t> edges;
    QzvLevelRow levels[kMaxInks]{};
    QzvUbecBand ubec{};
};
// QZVHalftone's codes; kQzvBadArgument for a null band record, kQzvAllocFailed when its buffers
// cannot be had.
int32_t QZVHalftoneSplit(HT_STRUCT* ht, const uint8_t* const* in, uint8_t** out,
                         uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                         uint32_t lines, uint32_t line_number, QzvSplitBand* band);
// 0, or QZVDoUbecPlane's code.
int32_t QZVHalftonePlane(const QzvSplitBand* band, int32_t ink);

// kQzvBadArgument for a null pointer or an ink count above 10; kQzvBadParameter for a method
// other than 1 or 3 or an ink count method 1 does not admit (1, 4, 5, 6, 7, 8, 10); the stage
// codes. The parameter-set number has no effect. Null error pointer: null.
DO_HALFTONE_STRUCT* QZVInitDoHt(const pd::HT_INFO* ht, const HtResNo* numbers,
                                const SmbTotalInfo* smb, const BrsParam* brs, int32_t ink_count,
                                const LutColorCode* codes, ED_PARAM_NO parameter_set,
                                MemManageBlock* manager, ResManageInfo* resources, int32_t* error);
DO_HALFTONE_STRUCT* QZVInitDoHtWith(const QzvDotStages* stages, const pd::HT_INFO* ht,
                                    const HtResNo* numbers, const SmbTotalInfo* smb,
                                    const BrsParam* brs, int32_t ink_count,
                                    const LutColorCode* codes, ED_PARAM_NO parameter_set,
                                    MemManageBlock* manager, ResManageInfo* resources,
                                    int32_t* error);
// kQzvBadArgument for a missing part or a failed table refresh; the UBEC stage's code.
int32_t QZVDoHalftone(uint8_t** out, DO_HALFTONE_STRUCT* dh, MPS_RAND_STRUCT* rand, INK_INFO* ink,
                      uint32_t plane_bytes, int32_t phase, int32_t count, int32_t start,
                      int32_t lines, int32_t line_number);
// kQzvBadArgument for a null state, else 0.
int32_t QZVPageEndDoHt(DO_HALFTONE_STRUCT* dh, int32_t ink_count);

// Enabled only with word 7 -1, word 10 3, bit mode 2, 34 or 66 and 1, 4 or 5 inks. Only the
// allocation can fail. Null error pointer: null.
TEXT_ENHANCE_INFO* QZVInitTextEnhance(int32_t gate10, int32_t gate7, int32_t bit_mode,
                                      int32_t ink_count, int32_t black_plane,
                                      MemManageBlock* manager, int32_t* error);
// Black/white edges of the input set to code 2 in the black plane (other planes cleared); always 0.
int32_t QZVTextEnhance(uint8_t** out, const TEXT_ENHANCE_INFO* text, const uint8_t* const* in,
                       uint32_t count, uint32_t phase, uint32_t plane_bytes, uint32_t lines);

} // namespace hl::genE

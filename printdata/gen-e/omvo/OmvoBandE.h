// Generation E's monochrome-photo band: the input stage (RGB lines to packed gray pairs, or
// ink-direct pixels to per-plane words), the per-band halftone record with one kernel a plane,
// and the band object with its set-up, band call and page end. Every block comes from the job's
// memory manager, which frees them all at once.
#pragma once

#include "engine-b/omvo/OmvoEngine.h"
#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/omvo/OmvoEdE.h"
#include "gen-e/omvo/OmvoSmlE.h"
#include "gen-e/omvo/OmvoToneE.h"

#include <cstdint>

namespace hl::genE {

// --- Input stage ------------------------------------------------------------------------------

// Converts the pixel pairs of positions start .. end into the plane buffers and advances both
// input line pointers: gray words (one buffer; bits 31..24 line 0 first pixel, 23..16 line 0
// second, 15..8 line 1 first, 7..0 line 1 second) or ink-direct words (a buffer a plane; word
// 2k line 0, 2k + 1 line 1, first pixel in the high half).
using OmvoInputFn = void (*)(uint32_t* const* buffers, const uint8_t** lines,
                             const H_CONV_STRUCT_TAG* conv, int32_t channels, int32_t start,
                             int32_t end);

struct GRAY_CHANGE_STRUCT {
    OmvoInputFn span; // whole pairs from an even start to an even end
    OmvoInputFn edge; // the one pair that holds an odd first or last position
    H_CONV_STRUCT_TAG conv;
};

// Gray level of an 8-bit RGB pixel: (30 R + 59 G + 11 B) / 100, truncated.
inline uint32_t omvo_gray_of(const uint8_t* rgb) {
    return (30u * rgb[0] + 59u * rgb[1] + 11u * rgb[2]) / 100u;
}
void rgb2_gray(uint32_t* const* buffers, const uint8_t** lines, const H_CONV_STRUCT_TAG* conv,
               int32_t channels, int32_t start, int32_t end);
void rgb2_gray_1pix(uint32_t* const* buffers, const uint8_t** lines,
                    const H_CONV_STRUCT_TAG* conv, int32_t channels, int32_t start, int32_t end);
void QZVOmvoDirect(uint32_t* const* buffers, const uint8_t** lines, const H_CONV_STRUCT_TAG* conv,
                   int32_t channels, int32_t start, int32_t end);
void QZVOmvoDirect1Pix(uint32_t* const* buffers, const uint8_t** lines,
                       const H_CONV_STRUCT_TAG* conv, int32_t channels, int32_t start,
                       int32_t end);

// Input kinds 0, 1, 2, 3 and 7 (RGB) and 9, 10 (eight or ten 16-bit inks); dot-mode codes 0, 1,
// 3, 7, 15. Null for a null error out; kQzvBadArgument for a null manager, kQzvUnsupported for
// another kind or code.
GRAY_CHANGE_STRUCT* QZVOmvoInitGray(int32_t input_kind, int32_t dot_mode_code,
                                    MemManageBlock* memory, int32_t* error);
// The band's pairs from `phase` to phase + count: the edge function for an odd first or last
// position, the span function between. kQzvBadArgument for null parts.
int32_t QZVOmvoChangeGray(uint32_t* const* buffers, const GRAY_CHANGE_STRUCT* stage,
                          const uint8_t* const* lines, int32_t count, int32_t phase,
                          int32_t line_count, int32_t channels);

// --- Per-band halftone ------------------------------------------------------------------------

// Ink-direct channel of each plane, and LUT column of each plane in output-colour order.
inline constexpr int32_t kOmvoPlaneChannel[kOmvoMaxPlanes] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

struct OMVO_DO_HALFTONE_STRUCT {
    OmvoKernelFn kernels[kOmvoMaxPlanes];
    OMVO_SML_TABLE_INFO_STRUCT_TAG* sml;
    OmvoLevelRow level[kOmvoMaxPlanes][kOmvoGrayLevels]; // gray input, rebuilt every band
    OmvoLevelRow* direct[kOmvoMaxPlanes];                 // ink-direct input, 65,535 rows
    const int32_t* correction[kOmvoMaxPlanes];            // 256 16-bit levels a plane
    DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* dither;
    OMVO_ERROR_DIFFUSION_STRUCT* ed;
    uint32_t* ordered;   // 256 x planes: LUT rows in output-colour order
    uint32_t* corrected; // the same after the correction tables, rebuilt every band
    int32_t input_kind;
    int32_t bits;
    // Core B's ordered dither serves the 2-bit gray dither planes whose matrix it walks the same
    // way (a power-of-two size, vertical shift 2), with the same dots: the plane's matrix as
    // 16-bit values (null where it does not serve) and the level rows as its thresholds.
    const int16_t* mask16[kOmvoMaxPlanes];
    genB::OMVO_SMB_STRUCT_tag (*smb)[kOmvoGrayLevels];
    // The planes whose level tables hold the current correction tables' values: the tables
    // follow from the LUT, the correction and the dot-size tables alone, so a band whose
    // correction did not change reads them as the last band left them.
    int32_t levels_built;
};

// What the band set-up takes: the adjusted LUT, the dot-size tables and their correction
// (each output colour's index table), the dither matrices, the halftone record's words.
struct OmvoDoHtParams {
    const OmvoLutInfo* lut;
    const SmbTotalInfo* smb;
    DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* dither;
    int32_t planes;       // 8 or 10
    int32_t output_type;  // 9 or 16 with error diffusion
    int32_t method;       // 1 error diffusion on planes 4, 5 and 6, else dither only
    int32_t input_kind;
    int32_t bits;         // 1 or 2
    int32_t band_width;
    OmvoEdParam ed_param; // from the resolutions and bits (omvo_ed_param_of)
};

// The parameter set of the resolutions and bits per dot (method 1 only, else None); -1 for a
// combination without an engine.
int32_t omvo_ed_param_of(int32_t method, int32_t bits, int32_t h_res, int32_t v_res);
// The LUT in output-colour order: plane j takes column c(j). kQzvNoPrintMode for a column count
// other than the plane count, kQzvBadArgument for other than 256 rows.
uint32_t* get_lut_1d(const OmvoLutInfo* lut, int32_t planes, MemManageBlock* memory,
                     int32_t* error);
OMVO_DO_HALFTONE_STRUCT* QZVOmvoInitDoHt(const OmvoDoHtParams& p, MemManageBlock* memory,
                                         int32_t* error);
// One band over the planes' buffers. kQzvBadArgument for missing parts, kQzvBadBand for a
// phase out of range.
int32_t QZVOmvoDoHalftone(uint8_t* const* out, OMVO_DO_HALFTONE_STRUCT* rec, MPS_RAND_STRUCT* rand,
                          uint32_t* const* buffers, int32_t planes, uint32_t stride, int32_t phase,
                          int32_t count, int32_t left, int32_t line_count, int32_t line);
int32_t QZVOmvoPageEndDoHt(OMVO_DO_HALFTONE_STRUCT* rec, int32_t planes);

// --- Band object ------------------------------------------------------------------------------

struct OmvoHtStruct {
    uint32_t* buffers[kOmvoMaxPlanes]; // gray: the first only
    int32_t colours;
    MPS_RAND_STRUCT* rand;
    GRAY_CHANGE_STRUCT* gray;
    OMVO_DO_HALFTONE_STRUCT* ht;
    int32_t band_width;
};

// The band object over the parts above; the dot-mode code is HT_INFO word 7. Null with the code.
OmvoHtStruct* QZVOmvoHtInit(const OmvoDoHtParams& p, int32_t dot_mode_code, MemManageBlock* memory,
                            int32_t* error);
// One band: input lines (one or two), output lines (one or two, planes at `stride`), phase,
// pixel count, left position, line count (1 or 2), line number. kQzvNoBandObject without the
// object, kQzvBadBand for missing lines, a bad line count or a band wider than the object.
int32_t QZVOmvoHalftone(OmvoHtStruct* o, const uint8_t* const* in, uint8_t* const* out,
                        uint32_t stride, int32_t phase, uint32_t count, uint32_t left,
                        uint32_t line_count, uint32_t line);
// Reseeds the random state and clears the error lines. kQzvNoPageObject without the object.
int32_t QZVOmvoHalftonePageEnd(OmvoHtStruct* o);

// The path object the library handle keeps for the monochrome-photo path, and its band and
// page-end entries: kQzvNoBandObject / kQzvNoPageObject without the object or its band object,
// else the band object's codes.
struct OmvoInfo {
    OmvoHtStruct* ht;
};
int32_t QZVHtOmvo(OmvoInfo* info, const uint8_t* const* in, uint8_t* const* out, uint32_t stride,
                  int32_t phase, uint32_t count, uint32_t left, uint32_t line_count, uint32_t line,
                  int32_t unused, const void* unused_pointer);
int32_t QZVHtPageEndOmvo(OmvoInfo* info);

} // namespace hl::genE

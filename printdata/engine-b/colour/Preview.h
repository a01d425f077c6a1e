// Preview converters: the job's user colour settings (brightness, contrast, saturation,
// balances, gamma, tone record, edge enhancement) applied to 8-bit RGB pixel runs.
#pragma once

#include "engine-b/colour/ColorConversion.h"

#include <cstdint>

namespace hl::genB {

struct PREVIEW_STRUCT {
    int32_t cmm_word0;
    int32_t unused1[2];
    int32_t saturation;
    int32_t unused2[12];
    int32_t enh_mode;
    int32_t unused3;
    int32_t table[3][256]; // colour converter: red, green, blue
    int32_t gray[3][256];  // gray converter
    int32_t r_pos, g_pos, b_pos, pixel_size;
    int32_t pixel_type;
    void* self_handle; // PreviewNew only
};

// Pixel layout of a pixel type (1, 2, 3 or 7); false for any other type.
bool PreviewPixelLayout(int32_t type, int32_t* r, int32_t* g, int32_t* b, int32_t* size);

int PreviewNew(const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type, PREVIEW_STRUCT** out,
               int32_t source_gamma);
void PreviewTranslateColor(int32_t r, int32_t g, int32_t b, int32_t* out_r, int32_t* out_g,
                           int32_t* out_b, const PREVIEW_STRUCT* pv);
int PreviewTranslateColors(const PREVIEW_STRUCT* pv, int32_t count, const uint8_t* in,
                           uint8_t* out);
int PreviewDelete(PREVIEW_STRUCT* pv);
int PreviewNew_Gray16(const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type,
                      PREVIEW_STRUCT* pv, int32_t source_gamma);
// Stand-alone enhancement of an input run: a pixel is sharpened only when every channel differs
// from each neighbour by at most 95. 0; 517 for a pixel type other than 1, 2 or 3; 518 for an
// enhancement mode above 3; kStatusAllocFailed to kStatusFreeFailed for its work block.
int PreEnhance(int32_t count, const uint8_t* in, uint8_t* out, int32_t length, int32_t pixel_type,
               const ENH_INFO* enh);
int PreviewTranslateColors_Gray16(const PREVIEW_STRUCT* pv, int32_t count, const uint8_t* in,
                                  uint8_t* out);

// Integer logarithm (5000 x ln n over the primes up to 509) and integer power
// 255 x (a / 255)^(b / 100) of the dot-size tables, used for the preview gamma.
int32_t LogInt(int32_t n);
int32_t IPower(int32_t a, int32_t b);

} // namespace hl::genB

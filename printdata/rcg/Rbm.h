// The raster ring: the most recent rasters of the page per colour plane, with per raster a mask of
// the planes that hold data and per plane the blank widths on the left and the right, so that a
// blank raster is never searched again and each pass is cut to the extent of its data. Raster n
// lives in ring line n mod depth.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"

#include <cstdint>

namespace hl::rcg {

struct RBM_OBJ {
    const IRACS_CALLBACK* callbacks;
    int32_t bytes_per_plane;
    int16_t color_count;
    uint8_t* data[16];  // depth x line_bytes per plane slot
    int32_t* left[16];  // blank bytes from the left end of the line, per ring line
    int32_t* right[16]; // blank bytes from the right end
    int32_t depth;
    int32_t line_bytes;
    int32_t first_byte;
    int32_t right_pad;
    uint16_t* line_masks; // bit i: plane slot i of that line holds data
    int16_t color_mask;
    uint8_t four_color;
    int16_t four_mask;
    int32_t gap;
};

RcgCode RBM_Constructor(RBM_OBJ** out, int32_t bytes_per_plane, int16_t color_count, int32_t depth,
                        int32_t line_bytes, const IRACS_CALLBACK* callbacks);
void RBM_Destructor(RBM_OBJ* rbm);
RcgCode RBM_StartPage(RBM_OBJ* rbm, int32_t first_byte, bool four_color, int16_t four_mask,
                      int16_t color_mask, int32_t gap);
// Stores one row (plane j at row + j x plane_stride); answers its line mask.
RcgCode RBM_SetRasterdata(RBM_OBJ* rbm, int32_t raster, uint32_t plane_stride, const uint8_t* row,
                          uint16_t* mask);
void RBM_SetBlankRasterdata(RBM_OBJ* rbm, int32_t raster);
// The start of the raster's ring line in that slot, or null when the slot holds nothing there.
const uint8_t* RBM_GetRasterdata(const RBM_OBJ* rbm, int32_t raster, int32_t slot);
// The blank widths when the slot holds data (answers true); else false, outputs untouched.
bool RBM_GetSpeacesize(const RBM_OBJ* rbm, int32_t raster, int32_t slot, int32_t* left,
                       int32_t* right);
uint16_t RBM_GetLineMask(const RBM_OBJ* rbm, int32_t raster);
int32_t RBM_SearchNextRaster(const RBM_OBJ* rbm, int32_t first, int32_t count);
int32_t RBM_SearchNextColorRaster(const RBM_OBJ* rbm, int32_t first, int32_t count);
int32_t RBM_SearchNextMonoRaster(const RBM_OBJ* rbm, int32_t first, int32_t count);
// As RBM_SearchNextColorRaster; a line found after `first` whose line before is not blank gives
// that earlier line.
int32_t RBM_SearchNextColorRasterHHead(const RBM_OBJ* rbm, int32_t first, int32_t count);
// The start of a monochrome stretch worth a switch under the half-head rule (search window
// `window`, nozzle pitch `pitch`), or -1: a stretch of at least gap + 2 lines without colour ink,
// longer than gap, whose monochrome lines m need fewer passes of gap lines than of the window
// (ceil(m / gap) < ceil(m / window) x pitch). A stretch at line 0 or after blank lines starts at
// its first monochrome line, one right after colour a line later.
int32_t RBM_SearchNextMonoRasterHHead(const RBM_OBJ* rbm, int32_t first, int32_t count,
                                      int32_t window, int32_t pitch);
// Adds the dot values of slot `slot` at dot column x on the lines a, a + step, ... (rows r0,
// r0 + step, ... below r1, those from rmin on, lines from 0 on) to histogram[0..3].
void RBM_CountFrequencyDotCount(const RBM_OBJ* rbm, int32_t histogram[4], int32_t x, int32_t a,
                                int32_t step, int32_t r0, int32_t rmin, int32_t r1,
                                int32_t bits_per_dot, int32_t slot);
int32_t RBM_CountBlankRaster(const RBM_OBJ* rbm, int32_t first, int32_t count, int32_t slot);
uint32_t RBM_GetRasterbufferSize(const RBM_OBJ* rbm);
uint32_t RBM_SumAllocateMemorySize(const RBM_OBJ* rbm);

} // namespace hl::rcg

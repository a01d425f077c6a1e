// The raster command generator's interface: the one header a print-data plug-in includes. It turns
// the halftoned rasters of a page into the printer's pass-by-pass raster command stream (vertical
// moves, horizontal positions, raster headers, run-length coded rasters, carriage returns) through
// the host callbacks of RcgHost.h; everything that depends on the printer model and the print mode
// comes from the microweave resources (Rsc.h).
//
// Calling order: IRAC_GetMemorySize, IRAC_StartJob, then per page IRAC_StartPage, IRAC_DrawData
// for each band in raster order and IRAC_EndPage; last IRAC_EndJob. Every function answers an
// RcgCode (Ok for success).
#pragma once

#include "rcg/Mrc.h"
#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/Rsc.h"

#include <cstdint>

namespace hl::rcg {

struct IRACS_IMAGE {
    int32_t bytes_per_plane; // bytes of one colour plane of one raster row, above 0
    int32_t page_rasters;    // rasters of the page with the writer's dummy rasters, above 0
    int16_t color_count;     // 1 to 16
};

struct IRACS_OPTION {
    int16_t tilt;            // -128 to 127, the head-row tilt correction
    const int8_t* color_ids; // color_count identifiers, each -16 to 16
    uint32_t flags;          // kIracRasterStart, kIracNoAutoBottom, kIracNoColourMono
};
inline constexpr uint32_t kIracRasterStart = 1u << 0; // raster start at page start (mode index 2)
inline constexpr uint32_t kIracNoAutoBottom = 1u << 1;
// Second resource format: colour/mono switching and several rows per colour off (paper kind 2
// has them off too).
inline constexpr uint32_t kIracNoColourMono = 1u << 2;

struct IRACS_VALUE {
    int16_t top_offset;
    int16_t bottom_offset;
};

struct IRACS_MEMSIZE {
    uint32_t raster_buffer_bytes;
    uint32_t total_bytes;
    uint32_t send_buffer_bytes;
};

struct IRACS_DRAWDATA {
    const uint8_t* const* row_ptrs; // one row per raster of the band, planes one after the other
    uint32_t plane_stride;          // bytes from one plane to the next within a row
    int16_t band_rows;              // 1 or 2
    int32_t first_raster;           // page raster number of the first row
};

// The figures of the print mode's BRS positioning that the value query answers (the microweave
// logic's BRS queries): kind 0 those of the print mode, kind 1 those of the page's schedule.
struct IRACS_GETVALUE {
    int32_t brs;             // kind 0: the print mode's BRS value, sign-extended
    int32_t brs_upper;       // kind 0: 1 when the first logic has an upper layer
    int32_t brs_lower;       // kind 0: 1 when the first logic has a footer layer
    int32_t brs_auto_lower;  // kind 0: 1 when the mode has an automatic-bottom logic
    int32_t brs_positioning; // kind 0: the first logic's BRS positioning, sign-extended
    int32_t positioning_gap; // kind 1: MLE_BRSPositioningGap
    int32_t lower_position;  // kind 1: MLE_BRSCorrectLowerPosition
};

// The page's mode index 3: an endless page, extended by one page whenever a band reaches its end.
inline constexpr int32_t kEndlessModeIndex = 3;

struct IRAC_JOB;

RcgCode IRAC_GetMemorySize(const IRACS_MODE* mode, const IRACS_IMAGE* image,
                           const IRACS_OPTION* option, IRACS_MEMSIZE* memsize,
                           const IRACS_CALLBACK* callbacks);
RcgCode IRAC_StartJob(IRAC_JOB** job, const IRACS_MODE* mode, const IRACS_IMAGE* image,
                      const IRACS_OPTION* option, IRACS_VALUE* value,
                      const IRACS_CALLBACK* callbacks);
// left_position: the left margin in dots; page_colors: the colour identifier of each plane.
RcgCode IRAC_StartPage(IRAC_JOB* job, int32_t left_position, const uint8_t* page_colors);
RcgCode IRAC_DrawData(IRAC_JOB* job, const IRACS_DRAWDATA* drawdata);
RcgCode IRAC_EndPage(IRAC_JOB* job);
// Destroys the job; a page still open is ended first, so nothing is left allocated.
void IRAC_EndJob(IRAC_JOB* job);
// Ends a page still open without drawing what remains of it and destroys the job.
void IRAC_AbortJob(IRAC_JOB* job);
// Rasters coded by the host from now on (rcg/Mrc.h, MRC_RASTER_CODER; null: by the generator).
// The table must stay until the job ends or another is set. NullJobDrawData for a null job.
RcgCode IRAC_SetRasterCoder(IRAC_JOB* job, const MRC_RASTER_CODER* coder);
// The BRS figures of `kind` into `value`, leaving the other kind's fields alone: kind 0 between
// pages or with a page open, kind 1 with a page open (WrongStateValue otherwise). BadValueQuery
// for a null argument or another kind; ValueNotInMode (kind 0) and ValueNotInModeKind1 (kind 1)
// when the print mode has no BRS; the microweave logic's lookup failures as they come.
RcgCode IRAC_GetValue(IRAC_JOB* job, int32_t kind, IRACS_GETVALUE* value);

} // namespace hl::rcg

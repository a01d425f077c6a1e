// The job record of the raster command generator, shared by the interface (Irac.cpp) and the
// per-pass drawing (IcmDraw.cpp).
#pragma once

#include "rcg/IcmMask.h"
#include "rcg/IcmMaskE.h"
#include "rcg/Irac.h"
#include "rcg/Mle.h"
#include "rcg/Mrc.h"
#include "rcg/Rbm.h"

#include <cstdint>

namespace hl::rcg {

enum class JobState : int32_t { Job = 1, PageOpen = 2, PageFull = 3, Error = 4 };

// The states of the colour/monochrome switching.
enum class CmState : int32_t {
    None = 0,
    ColourSearching = 1, // colour printing, searching for a monochrome run
    MonoArmed = 2,       // switch to monochrome armed
    MonoSearching = 3,   // monochrome printing, searching for colour
    ColourArmed = 4,     // switch to colour armed
};

struct SwitchEvent {
    int32_t kind;    // 1 to monochrome, 0 to colour
    int32_t trigger; // the head position from which it fires; INT32_MAX when idle
    int32_t raster;
    int32_t limit; // the lowest raster the next search may start at
};

// The second format's special row, per feed phase of the page's weave (MLE_GetMoveSize
// entries each): the POL nozzle count and the first and last nozzle of the phase's range as the
// weave gives them, and the first and last nozzle in the colour's row units (with several rows
// per colour the nozzles of one head row).
struct ICM_SPECIALROW {
    int16_t count; // the special mask entry's list length: the special row's rotation
    int16_t row;   // 1, or with several rows 1 + the head row of the special code
    int32_t size;  // entries of each table
    int16_t* pol;
    int16_t* start;
    int16_t* end;
    int16_t* first;
    int16_t* last;
};

struct IRAC_JOB {
    IRACS_CALLBACK callbacks;
    RSC_ICM_DATA* icm;
    IRACS_MODE mode;
    int16_t tilt;
    const int8_t* color_ids;
    uint32_t flags;
    JobState state;
    IRACS_IMAGE image;
    int32_t aligned_left;
    int32_t align_bytes;
    uint8_t plane_codes[16];
    int32_t head_pos;
    int32_t buffer_limit;
    int32_t work_bytes;
    uint8_t* work_buffer;
    uint8_t* blank_raster;
    ICM_JUMP_STATE js;
    SwitchEvent events[2];
    int16_t event_write, event_read;
    uint8_t head_top_pending, head_top_end;
    int32_t head_top_limit, head_top_state, head_top_pos;
    // Second format: the normal top position, the head position of the weave's first pass after
    // its normal region (INT32_MAX when the weave has none). The automatic bottom may lower
    // head_top_limit, never this.
    int32_t head_top_normal;
    // Second format, blank skip on a POL weave: the lower POL nozzles print as normal ones and
    // the next window starts where the last one ended.
    uint8_t head_top_wait;
    // With the head-top search on: the line after the last ring line that a pass drawn on this
    // page printed (its printing nozzles, any plane). A restart of the search stands no higher,
    // so that the restarted weave prints no line a drawn pass printed.
    int32_t printed_end;
    int16_t cm_cycle_now, mono_plane;
    int32_t gap, last_pass_pos, passes_since_switch, mono_shift, normal_max_feed;
    CmState cm_state;
    // Second format, half-head switching: the switch back to colour restarted the monochrome
    // weave nearer the colour line once and waits for the head to reach it again.
    uint8_t half_head_wait;
    // The colour head's nozzles (the page's first weave): the size of each block of the mono
    // row codes in the monochrome states.
    int16_t mono_head_nozzles;
    uint8_t auto_bottom_pending;
    int32_t ab_start, ab_count;
    int16_t hshift_row;
    int32_t hshift_pass_count;
    int32_t arc_done; // 32-bit: a page may have more than 32767 passes
    int32_t arc_last;
    int16_t four_black_plane; // the slot of colour code 0; -1 when no kept plane has it
    int16_t four_black_half;
    int32_t stored_rasters;
    int32_t received_rasters;
    int32_t next_raster;
    int32_t page_end;
    uint8_t page_extended, schedule_end, tc_pending;
    int32_t pass_count;
    // The second format's frequency record, per page plane: its row-position list in the record
    // (-1: the plane is not tested) and the low and high row positions that widen the tested
    // columns.
    int16_t freq_index[16];
    int32_t freq_low[16];
    int32_t freq_high[16];
    // The second format's colour-row table: per page colour `colour_row_stride` codes, each one
    // raster header per nozzle row (255: none); the row-colour record's colour (-1 none) and the
    // special row.
    int32_t colour_row_stride;
    uint8_t* colour_rows;
    int16_t* special_index;
    ICM_SPECIALROW* special;
    uint8_t special_mask_row[64]; // a constant mask byte as a pattern row (two-pattern kernel)
    MaskRoutine routines[7];
    // The second resource format's masking (its tables made per page) and kernel slots.
    ICM_MASKING_E mask_e;
    MaskKernelE kernels_e[6];
    MergeRoutine merge[3];
    RSC_OBJ* rsc;
    MleObject* mle;
    MRC_OBJ* mrc;
    RBM_OBJ* rbm;
};

// True for a job on resources of the second format.
inline bool FormatE(const IRAC_JOB& job) { return job.rsc->format == RscFormat::E; }

// The colour slots of the four-colour mode.
inline constexpr int32_t kFourColourSlots = 4;

// The per-pass drawing: draws every pass whose rasters are all in the ring.
RcgCode ICM_Draw_Rasterdata(IRAC_JOB* job);
void ICM_Updata_Bufferingarea(IRAC_JOB* job);
RcgCode ICM_Calc_ARC_vpos(IRAC_JOB* job, int32_t position);
// Narrows left and right to the smallest blank widths of the rasters (head_position + n x P)
// that the nozzles first, first + step, ... below N with a non-zero state print in that slot.
void ICM_Check_BlankData(const RBM_OBJ* rbm, const MleScheduleInfo& info, int32_t slot,
                         int32_t first, int32_t step, int32_t N, int32_t P, int32_t* left,
                         int32_t* right);
// The horizontal position in dots of a raster block, its first ring byte and its width in ring
// bytes, from the block's blank widths.
int32_t ICM_Calc_hpos(const IRAC_JOB* job, int32_t index, int32_t left, int32_t right,
                      int32_t* start, int32_t* width);

} // namespace hl::rcg

// The pass scheduler and the microweave logic. From one scheduling table of the microweave
// resource the scheduler builds a page's pass schedule (how many passes fall into the upper,
// normal, MWSW and footer regions, and the footer table that hands the lines near the page end
// to the footer passes so that each is printed once) and answers, for any pass number and head
// row, where the head stands and what every nozzle does. No pass list is stored: a pass is
// recomputed from the layer cycles on demand. The microweave logic (MLE_) owns the schedule of the
// current logic, the page's head-row offsets and the current pass.
//
// Raster positions are signed 32-bit raster-line numbers; divisions and remainders truncate.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/Rsc.h"

#include <cstdint>

namespace hl::rcg {

// Layer kinds of a scheduling table.
enum class LayerKind : int16_t {
    Upper = 0,
    Normal = 1,
    Footer = 2,
    UpperPol = 3,
    LowerPol = 4,
    Tail = 5,
    Mwsw = 6,
    MwswPol7 = 7,
    MwswPol8 = 8,
};

// What a nozzle does in a pass.
enum NozzleState : uint8_t {
    kNozzleIdle = 0,
    kNozzleNormal = 1,
    kNozzlePolFirst = 2,  // POL nozzle of the first kind
    kNozzlePolSecond = 3, // POL nozzle of the second kind
    kNozzleOverlap = 5,   // its line is also printed by another pass of the same mask
    kNozzleMwswPol8 = 6,
    kNozzleMwswPol7 = 7,
};

struct MleFooterEntry {
    int16_t first_nozzle;
    int16_t end_nozzle; // first_nozzle >= end_nozzle prints nothing
    int8_t mask_number;
    int8_t overlap_number;
};

// The schedule's option bits.
inline constexpr uint8_t kOptionLowerPolNormal = 1;
inline constexpr uint8_t kOptionUpperPolOff = 2;
inline constexpr uint8_t kOptionRestartAtOffset = 4;

struct MleSchedule {
    MleFooterEntry* footer_table;
    MleFooterEntry* tail_table; // only while the footer table is built
    int32_t upper_count, normal_count, mwsw_count, footer_count, tail_count;
    int32_t footer_allocated; // entries of footer_table (the footer count before trimming)
    RSC_MLE_TABLE table;      // its layers replaced by a private copy (inner arrays shared)
    int32_t normal_start, mwsw_start, footer_start;
    int16_t nozzle_max;
    int32_t print_from, print_to; // lines outside [print_from, print_to) are never printed
    bool pol_from_group;          // RSC_MLE_DATA::pol_from_group of the loaded mode
    // Set by the drawing between passes (cleared at page start, kept across weave changes):
    // bit 0 (kOptionLowerPolNormal): in the normal region the lower band's POL nozzles print as
    // normal nozzles, and in the lower band its POL passes' lines print nothing; bit 1
    // (kOptionUpperPolOff): a normal-region pass prints nothing on the lines of the upper band's
    // POL passes of its phase value; bit 2 (kOptionRestartAtOffset): the next colour/mono
    // restart (logic 1) starts the first layer at the smallest colour offset, and clears it.
    uint8_t option_bits;
};

struct MleScheduleInfo {
    int32_t head_position; // raster of nozzle 0 of the head row in this pass
    int16_t mask_number;
    int16_t overlap_number;
    int16_t parity; // -1 none, 0 or 1
    int32_t pol_pass_first;
    int32_t pol_pass_second;
    int32_t* nozzle_index; // nozzle_max entries
    uint8_t* nozzle_state; // nozzle_max entries, NozzleState
    // nozzle_max entries: the mask entry of the layer phase that marked the nozzle, -1 none
    // (layers of the second resource format carry one value per phase).
    int16_t* nozzle_value;
};

// Pass n of the schedule for a head row whose offset is row_offset; P is the pass cycle. Answers
// false (the record cleared) when n lies beyond the last region.
bool GetSchedule(MleSchedule& s, MleScheduleInfo& info, int32_t row_offset, int32_t n, int32_t P);
// Releases the footer table, the layer copy and the pass record's arrays.
void FreeSchedule(MleSchedule& s, MleScheduleInfo& info, const Host& host);
// Loads the scheduling table of logic 0 to 3 into the schedule with a private layer copy.
RcgCode GetResouceData(MleSchedule& s, const RSC_MLE_DATA& rsc, const Host& host, int32_t logic);
// Builds the schedule for a page of L lines and the most negative row offset N. With allocate
// false (memory sizing) only the counts are computed.
RcgCode CreateSchedule(MleSchedule& s, const Host& host, int32_t L, int32_t N,
                       MleScheduleInfo& info, const RSC_MLE_DATA& rsc, bool allocate);

struct MleObject {
    const int16_t* tilt;
    const IRACS_CALLBACK* host;
    int32_t auto_bottom_line;
    const RSC_MLE_DATA* resource;
    int16_t row_offset[16];
    int16_t row_rank[16];
    int16_t row_count; // page rows taken
    int16_t min_row;
    int16_t max_row;
    int32_t head_line;
    int32_t pass_number;
    int32_t restart_line;
    MleSchedule schedule;
    int32_t page_length;
    MleScheduleInfo info;
};

RcgCode MLE_Constructor(MleObject** out, const int16_t* tilt, const IRACS_CALLBACK* host,
                        const RSC_MLE_DATA* resource);
void MLE_Destructor(MleObject* mle);
// Page set-up for n page rows with their colour codes; in the four-colour mode only the rows
// whose bit is set in row_mask are taken. Answers the page's first head position in top_offset.
RcgCode MLE_StartPage(MleObject* mle, int32_t page_length, int32_t n, const uint8_t* row_codes,
                      uint32_t row_mask, int32_t* top_offset);
RcgCode MLE_CreateSchedulingTable(MleObject* mle, int32_t logic, int32_t* head_line);
void MLE_EndPage(MleObject* mle);
RcgCode MLE_GetScheduleInfo(MleObject* mle, int32_t row, MleScheduleInfo** info,
                            int32_t* nozzle_max, int32_t* nozzle_pitch);
RcgCode MLE_Next(MleObject* mle, int32_t* head_line, bool* end);
RcgCode MLE_GetNextHeadTopPositionNormal(MleObject* mle, int32_t* line, bool* flag);
// The automatic page height: the page length plus the resource's automatic-bottom distance, plus
// its extra rows (or, without them, the largest start less the smallest end of the lower-band
// layers of logic 3). Kept for the weave change to logic 3.
int32_t MLE_SetAutoBottomPageHeight(MleObject* mle);
RcgCode MLE_GetAutoBottomRange(MleObject* mle, int32_t* top_line, int32_t* length);
RcgCode MLE_ChangeMicroWeaveLogic(MleObject* mle, int32_t logic, int32_t line, int32_t* head_line);
void MLE_SetNotPrintRaster(MleObject* mle, int32_t from, int32_t to);
// Sets (on) or clears the given bits of the schedule's option bits.
void MLE_SetOptionFlag(MleObject* mle, uint8_t bits, bool on);
int32_t MLE_GetVPos(const MleObject* mle);
int32_t MLE_GetOffsetNozzle(const MleObject* mle, int32_t row);
int32_t MLE_GetOffsetNozzleMax(const MleObject* mle);
int32_t MLE_GetIndexNozzle(const MleObject* mle, int32_t row);
int32_t MLE_GetCurrentIndex(const MleObject* mle);
int32_t MLE_GetNozzleMax(const MleObject* mle);
int32_t MLE_GetNozzlePich(const MleObject* mle);
int32_t MLE_GetNormalMaxFeed(const MleObject* mle);
// The row offset of the first resource row of that colour code; 0 when no row has it.
int32_t MLE_GetNozzleOffsetRCMD(const MleObject* mle, int32_t code);
int32_t MLE_GetHeadheight(const MleObject* mle);
RcgCode MLE_GetPOLNozzleMax(const MleObject* mle, int32_t* count);
// The POL nozzles of feed phase `phase` of the current schedule's first POL layer of the upper
// band (its phase's nozzle range), 0 without such a layer.
int32_t MLE_GetPOLNozzle(const MleObject* mle, int32_t phase);
// The first and the last nozzle of feed phase `phase` of the current schedule's first upper-band
// POL layer, else of its first normal layer (0 and -1 without either).
int32_t MLE_GetStartNozzle(const MleObject* mle, int32_t phase);
int32_t MLE_GetEndNozzle(const MleObject* mle, int32_t phase);
// The most feed phases of a layer among the resource's weave modes (at least 1): the entries of
// a table kept per feed phase for every schedule the job may change to.
int32_t MLE_GetMoveSize(const MleObject* mle);
// Whether the current schedule's weave mode has a layer of that kind.
bool MLE_HasLayer(const MleObject* mle, LayerKind kind);
// The memory of the largest schedule of the logics for a page of page_length lines; leaves the
// largest nozzle count of those schedules for MLE_GetNozzleMax.
RcgCode MLE_SumAllocateMemorySize(MleObject* mle, int32_t page_length, int32_t row_count,
                                  uint32_t* bytes);
int32_t MLE_BRS(const MleObject* mle);
int32_t MLE_BRSUpper(const MleObject* mle);
int32_t MLE_BRSLower(const MleObject* mle);
int32_t MLE_BRSAutoLower(const MleObject* mle);
int32_t MLE_BRSPositioning(const MleObject* mle);
// The gap between the last normal pass and the first pass after the normal region, for a mode
// positioned by BRS without MWSW passes and without an automatic bottom (else 0): the normal
// layer's next feed plus the last normal head position minus the next one (BrsNegativeGap when
// that is negative, BrsGapLookup when a pass is missing). The pass record is overwritten.
RcgCode MLE_BRSPositioningGap(MleObject* mle, int32_t* gap);
// The head line (row min_row) from which the lower part of the page is printed, raised to even
// when odd; 0 when the mode has no such line. BrsLowerLookup when its pass is missing. The pass
// record is overwritten.
RcgCode MLE_BRSCorrectLowerPosition(MleObject* mle, int32_t* line);

} // namespace hl::rcg

// The microweave logic: the page's head rows, the current pass and the change between the four
// logics of the print mode, over the pass schedule of MleSchedule.cpp.
#include "rcg/Mle.h"

#include <algorithm>
#include <climits>

namespace hl::rcg {

namespace {

// Places the head over the page pass by pass. A page begins with MLE_StartPage, which turns the
// resource's row offsets into lines relative to one reference row. MLE_CreateSchedulingTable then
// builds the schedule from those offsets, and MLE_Next steps the pass number through it.
// MLE_ChangeMicroWeaveLogic swaps the schedule in mid-page, while the page length, restart line
// and automatic-bottom line stay in the object so that the new schedule lines up with the old.
// Pass lookups share one record in the object, so a result holds only until the next lookup.
constexpr int32_t kMaxRows = 16;

// Returns a pointer into the table itself, so a result from the current schedule is dead once that
// schedule is freed. A kind that occurs more than once yields the layer with the lowest index.
const RSC_MLE_LAYER* firstLayer(const RSC_MLE_TABLE& t, LayerKind kind) {
    for (int32_t i = 0; i < t.layer_count; ++i) {
        if (t.layers[i].kind == static_cast<int16_t>(kind)) {
            return &t.layers[i];
        }
    }
    return nullptr;
}

// The tilt correction of resource row i, or 0 when it is off. rmax is checked by the caller.
int32_t tiltTerm(const RSC_MLE_DATA& r, int32_t g, int32_t rmax, int32_t i) {
    // A row without a stored position counts as position 0 and so takes the full correction, while
    // the row at rmax takes none.
    const int32_t pos = i < r.head.row_pos_count ? r.head.row_positions[i] : 0;
    // Works in tenths of a line, so that the last step can round to the nearest line away from
    // zero. With g = 100, rmax = 200, position 50 and 720 lines, 150 * 100 * 10 / 200 = 750, then
    // 750 * 720 / 25400 = 21 tenths, and (21 + 5) / 10 = 2 lines.
    const int64_t t = ((int64_t{rmax - pos} * g * 10) / rmax) * r.v_resolution / 25400;
    return static_cast<int32_t>((t + (g > 0 ? 5 : -5)) / 10);
}

// Whether the tilt correction is on; its largest row position, read only up to the positions'
// own count and the head's row count. A correction over positions that are all 0 is refused.
RcgCode tiltOf(const MleObject& m, int32_t& g, int32_t& rmax) {
    const RSC_MLE_DATA& r = *m.resource;
    // The tilt is read through the caller's pointer on each call, so a changed value takes effect
    // at the next page start or height query.
    g = (m.tilt != nullptr && r.tilt_enable != 0) ? *m.tilt : 0;
    rmax = 0;
    if (g == 0) {
        return RcgCode::Ok;
    }
    const int32_t n = std::min<int32_t>(r.row_count, r.head.row_pos_count);
    // Starts below every possible position so that negative ones count too. With no positions it
    // stays there, and the n == 0 test below refuses the result before it can serve as a divisor.
    rmax = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        rmax = std::max<int32_t>(rmax, r.head.row_positions[i]);
    }
    return rmax == 0 || n == 0 ? RcgCode::BadScheduleTable : RcgCode::Ok;
}

Host hostOf(const MleObject* m) { return Host(m->host); }

// Shifts a freshly loaded table down the page. Layers with a negative start keep it. The shift
// adds to what is there, so it must run once per load.
void moveStarts(MleSchedule& s, int32_t by) {
    for (int32_t i = 0; i < s.table.layer_count; ++i) {
        if (s.table.layers[i].start >= 0) {
            s.table.layers[i].start += by;
        }
    }
}

// Passes are numbered from 0 through the upper, normal, mwsw and footer regions in that order:
// counts of 3, 20, 0 and 4 give 26 as the last pass. An empty schedule gives -1, so MLE_Next
// reports the end at once.
int32_t lastPass(const MleSchedule& s) {
    return s.upper_count + s.normal_count + s.mwsw_count + s.footer_count - 1;
}

} // namespace

// Keeps the three pointers without copying what they point to, so the tilt value, the callbacks
// and the resource must outlive the object. On failure *out stays null, which MLE_Destructor
// accepts.
RcgCode MLE_Constructor(MleObject** out, const int16_t* tilt, const IRACS_CALLBACK* host,
                        const RSC_MLE_DATA* resource) {
    *out = nullptr;
    MleObject* m = Host(host).alloc<MleObject>();
    if (m == nullptr) {
        return RcgCode::NoMemoryMle;
    }
    m->tilt = tilt;
    m->host = host;
    m->resource = resource;
    *out = m;
    return RcgCode::Ok;
}

void MLE_Destructor(MleObject* mle) {
    if (mle == nullptr) {
        return;
    }
    // The host is taken out of the object first, because it is still needed to release the object
    // itself. The schedule's memory has to go before the object that holds its pointers.
    Host host = hostOf(mle);
    FreeSchedule(mle->schedule, mle->info, host);
    host.release(mle);
}

// Must run before a schedule is built, since the schedule takes the page length and the row
// offsets from here. It also clears the pass number, the restart line and the automatic-bottom
// line of the previous page.
RcgCode MLE_StartPage(MleObject* mle, int32_t page_length, int32_t n, const uint8_t* row_codes,
                      uint32_t row_mask, int32_t* top_offset) {
    const RSC_MLE_DATA& r = *mle->resource;
    // The old schedule is freed before the assignment below clears its pointers; the other way
    // round its memory would be lost.
    FreeSchedule(mle->schedule, mle->info, hostOf(mle));
    mle->auto_bottom_line = mle->pass_number = mle->restart_line = 0;
    mle->min_row = mle->max_row = 0;
    mle->row_count = 0;
    mle->schedule = MleSchedule{};
    mle->page_length = page_length;
    mle->schedule.print_from = 0;
    mle->schedule.print_to = page_length;
    int32_t g = 0;
    int32_t rmax = 0;
    if (RcgCode code = tiltOf(*mle, g, rmax); code != RcgCode::Ok) {
        return code;
    }
    int16_t raw[kMaxRows];
    int32_t smallestNeg = INT32_MAX;
    int32_t k = 0;
    // Rows beyond kMaxRows are ignored, which keeps raw and the mask shift in range. The kept rows
    // are packed: k counts them and j the caller's codes, so once the four-colour mask drops a
    // row, later row indexes differ from the caller's.
    for (int32_t j = 0; j < n && j < kMaxRows; ++j) {
        if (r.four_color != 0 && (row_mask & (1u << j)) == 0) {
            continue;
        }
        int32_t i = 0;
        while (i < r.row_count && r.row_codes[i] != row_codes[j]) {
            ++i;
        }
        if (i == r.row_count) {
            return RcgCode::RowCodeUnknown;
        }
        // The sign flips here: a larger resource offset gives a smaller line offset. The tilt,
        // when on, is added after the flip.
        const int32_t off = -r.row_offsets[i] + (g != 0 ? tiltTerm(r, g, rmax, i) : 0);
        mle->row_offset[k] = static_cast<int16_t>(off);
        raw[k] = r.row_offsets[i];
        smallestNeg = std::min<int32_t>(smallestNeg, -r.row_offsets[i]);
        // Strict comparisons let the first of several equal rows win. For k = 0 the entry is
        // compared with itself, so row 0 starts as both maximum and minimum.
        if (off > mle->row_offset[mle->max_row]) {
            mle->max_row = static_cast<int16_t>(k);
        }
        if (off < mle->row_offset[mle->min_row]) {
            mle->min_row = static_cast<int16_t>(k);
        }
        ++k;
    }
    // Set only after every code has been found, so a page start that fails on an unknown code
    // leaves the row count at 0.
    mle->row_count = static_cast<int16_t>(k);
    // Copied before the loop, which sets this very entry to 0. Afterwards max_row is the reference
    // at 0 and the other rows are at or below it: resource offsets 5, 15 and 25 give -5, -15 and
    // -25, then 0, -10 and -20. With these numbers *top_offset becomes -25 + top_adjust + 20.
    const int16_t top = mle->row_offset[mle->max_row];
    for (int32_t i = 0; i < k; ++i) {
        mle->row_offset[i] = static_cast<int16_t>(mle->row_offset[i] - top);
    }
    *top_offset = std::min(0, k > 0 ? smallestNeg : 0) + r.top_adjust - mle->row_offset[mle->min_row];
    for (int32_t i = 0; i < k; ++i) {
        // Dense rank: the number of distinct raw offsets below this one.
        int16_t rank = 0;
        // Ranks come from the untilted offsets, so rows with the same resource offset share a rank
        // even when the tilt separates them. Offsets 0, 10, 10, 20 rank as 0, 1, 1, 2, because
        // firstOfValue counts each value once.
        for (int32_t a = 0; a < k; ++a) {
            bool firstOfValue = true;
            for (int32_t b = 0; b < a; ++b) {
                firstOfValue = firstOfValue && raw[b] != raw[a];
            }
            if (firstOfValue && raw[a] < raw[i]) {
                ++rank;
            }
        }
        mle->row_rank[i] = rank;
    }
    return RcgCode::Ok;
}

// Needs the offsets and page length from MLE_StartPage, which also sets the pass number to 0; this
// method leaves that number alone.
RcgCode MLE_CreateSchedulingTable(MleObject* mle, int32_t logic, int32_t* head_line) {
    Host host = hostOf(mle);
    FreeSchedule(mle->schedule, mle->info, host);
    if (RcgCode code = GetResouceData(mle->schedule, *mle->resource, host, logic);
        code != RcgCode::Ok) {
        return code;
    }
    if (RcgCode code = CreateSchedule(mle->schedule, host, mle->page_length,
                                      mle->row_offset[mle->min_row], mle->info, *mle->resource, true);
        code != RcgCode::Ok) {
        return code;
    }
    // The first upper or normal layer in table order gives the opening head line. If the table has
    // neither, the head line keeps its former value.
    for (int32_t i = 0; i < mle->schedule.table.layer_count; ++i) {
        const RSC_MLE_LAYER& l = mle->schedule.table.layers[i];
        if (l.kind == static_cast<int16_t>(LayerKind::Upper) ||
            l.kind == static_cast<int16_t>(LayerKind::Normal)) {
            mle->head_line = l.start;
            break;
        }
    }
    *head_line = mle->head_line;
    return RcgCode::Ok;
}

// Frees the schedule but keeps the object, so the next MLE_StartPage can use it again.
void MLE_EndPage(MleObject* mle) { FreeSchedule(mle->schedule, mle->info, hostOf(mle)); }

// Looks up the current pass as seen from one packed row. The caller gets a pointer to the object's
// own record, so it must finish with one row before asking for the next or advancing the pass.
RcgCode MLE_GetScheduleInfo(MleObject* mle, int32_t row, MleScheduleInfo** info,
                            int32_t* nozzle_max, int32_t* nozzle_pitch) {
    if (row < 0 || row >= kMaxRows ||
        !GetSchedule(mle->schedule, mle->info, mle->row_offset[row], mle->pass_number,
                     mle->resource->pass_cycle)) {
        return RcgCode::NoPassScheduleInfo;
    }
    *info = &mle->info;
    *nozzle_max = mle->schedule.nozzle_max;
    *nozzle_pitch = mle->schedule.table.nozzle_pitch;
    return RcgCode::Ok;
}

RcgCode MLE_Next(MleObject* mle, int32_t* head_line, bool* end) {
    // At the last pass the number no longer advances and the head line is repeated, so further
    // calls keep reporting the end without moving.
    if (mle->pass_number >= lastPass(mle->schedule)) {
        *end = true;
        *head_line = mle->head_line;
        return RcgCode::Ok;
    }
    *end = false;
    ++mle->pass_number;
    // The lookup uses the reference row, whose offset is 0 after MLE_StartPage, so the head line
    // follows that row.
    if (!GetSchedule(mle->schedule, mle->info, mle->row_offset[mle->max_row], mle->pass_number,
                     mle->resource->pass_cycle)) {
        return RcgCode::NoPassNext;
    }
    mle->head_line = mle->info.head_position;
    *head_line = mle->head_line;
    return RcgCode::Ok;
}

// Looks ahead without moving: the pass number and head line stay, but the shared pass record is
// overwritten. When *flag is false, *line is not written.
RcgCode MLE_GetNextHeadTopPositionNormal(MleObject* mle, int32_t* line, bool* flag) {
    const MleSchedule& s = mle->schedule;
    if (s.footer_count <= 0 && s.mwsw_count <= 0) {
        *flag = false;
        return RcgCode::Ok;
    }
    *flag = true;
    // With passes counted from 0, upper plus normal is the index of the first pass after the
    // normal region.
    if (!GetSchedule(mle->schedule, mle->info, mle->row_offset[mle->max_row],
                     s.upper_count + s.normal_count, mle->resource->pass_cycle)) {
        return RcgCode::NoPassHeadTop;
    }
    *line = mle->info.head_position;
    return RcgCode::Ok;
}

namespace {

// The page length plus the automatic-bottom distance (rounded up to whole lines).
int32_t autoBottomDistanceEnd(const MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    // A negative distance is rounded away from zero: a product of -1201 over a base of 600 gives
    // (-1201 - 600 + 1) / 600 = -3.
    const int64_t d64 = (int64_t{r.v_resolution} * r.head_param - r.base_resolution + 1) /
                            r.base_resolution +
                        mle->page_length;
    // Limited to half the 32-bit range so that the caller can add a distance of up to the other
    // half without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(d64, INT32_MIN / 2, INT32_MAX / 2));
}

} // namespace

// Stores the line that logic 3 later takes as its page length, so it must have run before
// MLE_ChangeMicroWeaveLogic is called with 3. A non-zero mode_param gives the extra distance
// directly; otherwise it comes from the footer layers of logic 3's table.
int32_t MLE_SetAutoBottomPageHeight(MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    const int32_t D = autoBottomDistanceEnd(mle);
    if (r.mode_param != 0) {
        mle->auto_bottom_line = D + static_cast<int32_t>(std::min<uint32_t>(r.mode_param, INT32_MAX / 2));
    } else {
        int32_t S = -32768;
        int32_t E2 = 0;
        const int16_t sel = r.table_select[3];
        if (sel >= 0 && sel < r.table_count) {
            // Read from the resource, not from the current schedule, because logic 3 is not loaded
            // yet at this point. With D = 7000 and footer layers of start 10, end -40 and start
            // 20, end -30, the result is 7000 + 20 + 40 = 7060.
            const RSC_MLE_TABLE& t3 = r.tables[sel];
            for (int32_t i = 0; i < t3.layer_count; ++i) {
                if (t3.layers[i].kind == static_cast<int16_t>(LayerKind::Footer)) {
                    S = std::max(S, t3.layers[i].start);
                    E2 = std::min(E2, t3.layers[i].end);
                }
            }
        }
        mle->auto_bottom_line = D + S - E2;
    }
    return mle->auto_bottom_line;
}

RcgCode MLE_GetAutoBottomRange(MleObject* mle, int32_t* top_line, int32_t* length) {
    const RSC_MLE_DATA& r = *mle->resource;
    const MleSchedule& s = mle->schedule;
    const int32_t D = autoBottomDistanceEnd(mle);
    // Refreshes auto_bottom_line, which the length below is measured against and a following
    // change to logic 3 uses.
    MLE_SetAutoBottomPageHeight(mle);
    const RSC_MLE_LAYER* x = nullptr;
    // There is no break, so the last matching layer in table order wins.
    for (int32_t i = 0; i < s.table.layer_count; ++i) {
        const int16_t k = s.table.layers[i].kind;
        if (k == static_cast<int16_t>(LayerKind::Mwsw) || k == static_cast<int16_t>(LayerKind::Normal) ||
            k == static_cast<int16_t>(LayerKind::UpperPol)) {
            x = &s.table.layers[i];
        }
    }
    if (x == nullptr) {
        return RcgCode::AutoBottomNoLayer;
    }
    const int32_t np = s.table.nozzle_pitch;
    const int32_t n = x->feed_count;
    // Nozzle ranges are stored as pairs, hence the factor 2. The double remainder also wraps a
    // negative phase, which the phase - 1 below can produce: -1 with n = 4 gives 3.
    auto firstAt = [&](int32_t phase) { return x->nozzle_ranges[2 * (((phase % n) + n) % n)]; };
    int32_t e = 0;
    if ((r.mode_param2 & 2u) != 0) {
        e = x->start + np * firstAt(x->feed_phase);
    } else {
        // The head position at which a row's last nozzle reaches line D. The search below looks
        // for the first pass at or beyond it.
        const int32_t E = D - np * (r.head.nozzles_per_row - 1);
        if (E < x->start) {
            return RcgCode::AutoBottomBeforeStart;
        }
        // Skips whole feed cycles by division, then walks single feeds. With start 0, feeds 20,
        // 30, 20, 30 and E = 250, two cycles give m = 8 and e = 200, and two more feeds give m =
        // 10 and e = 250. The nozzle start added then belongs to phase - 1, the phase of the last
        // feed taken.
        int32_t m = ((E - x->start) / x->feed_sum) * n;
        e = x->start + x->feed_sum * (m / n);
        int32_t phase = x->feed_phase;
        for (int32_t step = 0; step < n; ++step) {
            if (e >= E) {
                e += np * firstAt(phase - 1);
                break;
            }
            e += x->feeds[((phase % n) + n) % n];
            phase = (phase + 1) % n;
            ++m;
        }
        // m is the number of feeds from the layer's start, so it must stay below the pass count of
        // the layer's region; otherwise the position found belongs to a pass the region does not
        // have.
        if ((x->kind == static_cast<int16_t>(LayerKind::Mwsw) && m >= s.mwsw_count) ||
            (x->kind == static_cast<int16_t>(LayerKind::Normal) && m >= s.normal_count)) {
            return RcgCode::AutoBottomBeyondRegion;
        }
    }
    *top_line = e + mle->row_offset[mle->min_row];
    *length = mle->auto_bottom_line - e;
    return RcgCode::Ok;
}

// Logics 0 to 2 restart the weave at the given line from pass 0. Logic -1 reloads table 0 with
// line as the new page length, and logic 3 extends the page to the automatic bottom; both keep the
// pass number, so printing goes on from the current pass.
RcgCode MLE_ChangeMicroWeaveLogic(MleObject* mle, int32_t logic, int32_t line, int32_t* head_line) {
    Host host = hostOf(mle);
    // Checked before anything is freed, so a bad logic leaves the current schedule usable. After a
    // later failure the old schedule is gone.
    if (logic < -1 || logic > 3) {
        return RcgCode::LogicWithoutTable;
    }
    FreeSchedule(mle->schedule, mle->info, host);
    if (RcgCode code = GetResouceData(mle->schedule, *mle->resource, host, std::max(logic, 0));
        code != RcgCode::Ok) {
        return code;
    }
    if (logic == -1) {
        // A new page length only: the layers stay where the last restart put them.
        mle->page_length = line;
        // The reload brought back the layer starts of the resource, so the shift of the last
        // restart has to be applied again, here and for logic 3. Without it the kept pass number
        // would give positions counted from the page top.
        if (mle->restart_line > 0) {
            moveStarts(mle->schedule, mle->restart_line);
        }
    } else if (logic <= 2) {
        mle->pass_number = 0;
        mle->restart_line = line;
        moveStarts(mle->schedule, line);
    } else {
        if (mle->restart_line > 0) {
            moveStarts(mle->schedule, mle->restart_line);
        }
        mle->page_length = mle->auto_bottom_line;
    }
    if (RcgCode code = CreateSchedule(mle->schedule, host, mle->page_length,
                                      mle->row_offset[mle->min_row], mle->info, *mle->resource, true);
        code != RcgCode::Ok) {
        return code;
    }
    if (logic == 1 && (mle->schedule.option_bits & kOptionRestartAtOffset) != 0 &&
        mle->schedule.table.layer_count > 0) {
        // A colour/mono restart at the page's first line: the weave's first layer starts at the
        // smallest colour offset, so that every row's first pass stands at the page top.
        mle->schedule.table.layers[0].start = mle->row_offset[mle->min_row];
        // The flag serves one restart; left on, it would pull the next restart with logic 1 to the
        // page top as well.
        MLE_SetOptionFlag(mle, kOptionRestartAtOffset, false);
    }
    if (!GetSchedule(mle->schedule, mle->info, mle->row_offset[mle->max_row], mle->pass_number,
                     mle->resource->pass_cycle)) {
        return RcgCode::NoPassChange;
    }
    mle->head_line = mle->info.head_position;
    *head_line = mle->head_line;
    return RcgCode::Ok;
}

void MLE_SetOptionFlag(MleObject* mle, uint8_t bits, bool on) {
    mle->schedule.option_bits =
        static_cast<uint8_t>(on ? mle->schedule.option_bits | bits : mle->schedule.option_bits & ~bits);
}

// A negative argument leaves that bound as it is, so either end can be changed alone.
// MLE_StartPage sets the range to the whole page.
void MLE_SetNotPrintRaster(MleObject* mle, int32_t from, int32_t to) {
    if (from >= 0) {
        mle->schedule.print_from = from;
    }
    if (to >= 0) {
        mle->schedule.print_to = to;
    }
}

int32_t MLE_GetVPos(const MleObject* mle) { return mle->head_line; }
// Offsets are 0 for the reference row and negative or 0 for the others.
int32_t MLE_GetOffsetNozzle(const MleObject* mle, int32_t row) { return mle->row_offset[row]; }
// The largest offset by distance, which is the most negative value, not the greatest number.
int32_t MLE_GetOffsetNozzleMax(const MleObject* mle) { return mle->row_offset[mle->min_row]; }
int32_t MLE_GetIndexNozzle(const MleObject* mle, int32_t row) { return mle->row_rank[row]; }
int32_t MLE_GetCurrentIndex(const MleObject* mle) { return mle->max_row; }
int32_t MLE_GetNozzleMax(const MleObject* mle) { return mle->schedule.nozzle_max; }
int32_t MLE_GetNozzlePich(const MleObject* mle) { return mle->schedule.table.nozzle_pitch; }

// Returns 0 when the current schedule has no normal layer.
int32_t MLE_GetNormalMaxFeed(const MleObject* mle) {
    const RSC_MLE_LAYER* l = firstLayer(mle->schedule.table, LayerKind::Normal);
    int32_t feed = 0;
    for (int16_t i = 0; l != nullptr && i < l->feed_count; ++i) {
        feed = std::max<int32_t>(feed, l->feeds[i]);
    }
    return feed;
}

// Takes a row code, not a packed row index, and gives the resource's own offset without sign
// change or tilt. An unknown code returns 0, the same as a row whose offset is 0.
int32_t MLE_GetNozzleOffsetRCMD(const MleObject* mle, int32_t code) {
    const RSC_MLE_DATA& r = *mle->resource;
    for (int16_t i = 0; i < r.row_count; ++i) {
        if (r.row_codes[i] == code) {
            return r.row_offsets[i];
        }
    }
    return 0;
}

int32_t MLE_GetHeadheight(const MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    int32_t g = 0;
    int32_t rmax = 0;
    // A tilt that tiltOf refuses is left out here, so the height is still given, whereas
    // MLE_StartPage fails on it.
    const bool tilt = tiltOf(*mle, g, rmax) == RcgCode::Ok && g != 0;
    int32_t hi = 0;
    int32_t lo = 0;
    for (int16_t i = 0; i < r.row_count; ++i) {
        const int32_t e = -r.row_offsets[i] + (tilt ? tiltTerm(r, g, rmax, i) : 0);
        hi = std::max(hi, e);
        lo = std::min(lo, e);
    }
    const int32_t pitch = r.table_count > 0 ? r.tables[0].nozzle_pitch : 1;
    // The lines one row spans plus the spread of the rows. With pitch 4, 180 nozzles and offsets 0
    // to 20 this is 4 * 179 + 20 + 1 = 737. The pitch comes from the resource, so no schedule is
    // needed.
    return pitch * (r.head.nozzles_per_row - 1) + (hi - lo) + 1;
}

// Reads the resource's first table, so it works before a page is started, unlike MLE_GetPOLNozzle,
// which reads the current schedule.
RcgCode MLE_GetPOLNozzleMax(const MleObject* mle, int32_t* count) {
    const RSC_MLE_DATA& r = *mle->resource;
    const RSC_MLE_LAYER* l = r.table_count > 0 ? firstLayer(r.tables[0], LayerKind::UpperPol) : nullptr;
    if (l == nullptr) {
        return RcgCode::NoPolLayer;
    }
    int32_t widest = 0;
    for (int16_t i = 0; i < l->feed_count; ++i) {
        widest = std::max(widest, l->nozzle_ranges[2 * i + 1] - l->nozzle_ranges[2 * i]);
    }
    *count = widest;
    return RcgCode::Ok;
}

int32_t MLE_GetPOLNozzle(const MleObject* mle, int32_t phase) {
    const RSC_MLE_LAYER* l = firstLayer(mle->schedule.table, LayerKind::UpperPol);
    if (l == nullptr || l->feed_count < 1) {
        return 0;
    }
    // Wraps the phase into 0 to feed_count - 1, negative phases included.
    const int32_t q = ((phase % l->feed_count) + l->feed_count) % l->feed_count;
    return l->nozzle_ranges[2 * q + 1] - l->nozzle_ranges[2 * q];
}

namespace {

// The layer whose nozzle ranges the start and end nozzle report: the current schedule's first
// upper-band POL layer, else its first normal layer; with the range of that feed phase.
const int16_t* rangeOfPhase(const MleObject* mle, int32_t phase) {
    const RSC_MLE_LAYER* l = firstLayer(mle->schedule.table, LayerKind::UpperPol);
    if (l == nullptr || l->feed_count < 1) {
        l = firstLayer(mle->schedule.table, LayerKind::Normal);
    }
    if (l == nullptr || l->feed_count < 1) {
        return nullptr;
    }
    const int32_t q = ((phase % l->feed_count) + l->feed_count) % l->feed_count;
    return l->nozzle_ranges + 2 * q;
}

} // namespace

int32_t MLE_GetStartNozzle(const MleObject* mle, int32_t phase) {
    const int16_t* r = rangeOfPhase(mle, phase);
    return r != nullptr ? r[0] : 0;
}

// The stored end is one past the last nozzle, hence the - 1. Without a layer the start is 0 and
// the end -1, which makes an empty range for a loop from first to last.
int32_t MLE_GetEndNozzle(const MleObject* mle, int32_t phase) {
    const int16_t* r = rangeOfPhase(mle, phase);
    return r != nullptr ? r[1] - 1 : -1;
}

// The largest feed cycle over the tables of the resource, so arrays with one entry per phase still
// fit after a change of logic. It is at least 1.
int32_t MLE_GetMoveSize(const MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    int32_t most = 1;
    for (int16_t t = 0; t < r.table_count; ++t) {
        for (int32_t i = 0; i < r.tables[t].layer_count; ++i) {
            most = std::max<int32_t>(most, r.tables[t].layers[i].feed_count);
        }
    }
    return most;
}

bool MLE_HasLayer(const MleObject* mle, LayerKind kind) {
    return firstLayer(mle->schedule.table, kind) != nullptr;
}

// Measures by building each logic's schedule for real. It calls MLE_StartPage, which drops the
// current schedule and page state, so it must not be called while a page is being printed.
RcgCode MLE_SumAllocateMemorySize(MleObject* mle, int32_t page_length, int32_t row_count,
                                  uint32_t* bytes) {
    const RSC_MLE_DATA& r = *mle->resource;
    Host host = hostOf(mle);
    int32_t top = 0;
    const int32_t rows = std::min<int32_t>({row_count, r.row_count, kMaxRows});
    if (RcgCode code = MLE_StartPage(mle, page_length, rows, r.row_codes, 15, &top);
        code != RcgCode::Ok) {
        return code;
    }
    uint64_t largest = 0;
    int16_t nozzles = 0;
    for (int32_t logic = 0; logic < 4; ++logic) {
        if (r.table_select[logic] < 0) {
            continue;
        }
        MleSchedule s{};
        MleScheduleInfo info{};
        s.print_to = page_length;
        RcgCode code = GetResouceData(s, r, host, logic);
        if (code == RcgCode::Ok) {
            code = CreateSchedule(s, host, page_length, mle->row_offset[mle->min_row], info, r, false);
        }
        // The sizes are read before FreeSchedule, and the schedule is freed before the error is
        // returned, so a failed build leaves nothing behind.
        const uint64_t sum = uint64_t(s.table.layer_count) * sizeof(RSC_MLE_LAYER) +
                             uint64_t(std::max(s.footer_count, 0)) * sizeof(MleFooterEntry) +
                             uint64_t(s.nozzle_max) * (sizeof(int32_t) + sizeof(uint8_t));
        nozzles = std::max(nozzles, s.nozzle_max);
        FreeSchedule(s, info, host);
        if (code != RcgCode::Ok) {
            return code;
        }
        // The largest and not the total, because MLE_ChangeMicroWeaveLogic frees one schedule
        // before it loads the next.
        largest = std::max(largest, sum);
    }
    // The nozzle count the memory query reads next (MLE_GetNozzleMax): the schedules were built
    // aside, so the object's own schedule takes the largest of them.
    mle->schedule.nozzle_max = nozzles;
    *bytes = static_cast<uint32_t>(std::min<uint64_t>(largest + sizeof(MleObject), UINT32_MAX));
    return RcgCode::Ok;
}

namespace {
// The table that logic 0 selects, which need not be the resource's first one; firstTable below
// takes index 0 without the selection.
const RSC_MLE_TABLE* table0(const MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    const int16_t sel = r.table_select[0];
    return sel >= 0 && sel < r.table_count ? &r.tables[sel] : nullptr;
}
} // namespace

int32_t MLE_BRS(const MleObject* mle) {
    const RSC_MLE_TABLE* t = table0(mle);
    // The cast makes the value signed: a stored 255 is returned as -1.
    return t != nullptr ? static_cast<int8_t>(t->brs) : 0;
}
int32_t MLE_BRSUpper(const MleObject* mle) {
    const RSC_MLE_TABLE* t = table0(mle);
    return t != nullptr && firstLayer(*t, LayerKind::Upper) != nullptr ? 1 : 0;
}
int32_t MLE_BRSLower(const MleObject* mle) {
    const RSC_MLE_TABLE* t = table0(mle);
    return t != nullptr && firstLayer(*t, LayerKind::Footer) != nullptr ? 1 : 0;
}
int32_t MLE_BRSAutoLower(const MleObject* mle) { return mle->resource->table_select[3] >= 0 ? 1 : 0; }
int32_t MLE_BRSPositioning(const MleObject* mle) {
    const RSC_MLE_TABLE* t = table0(mle);
    return t != nullptr ? static_cast<int8_t>(t->brs_positioning) : 0;
}


namespace {
// The first scheduling table of the resource (F of the BRS queries).
const RSC_MLE_TABLE* firstTable(const MleObject* mle) {
    const RSC_MLE_DATA& r = *mle->resource;
    return r.table_count > 0 ? &r.tables[0] : nullptr;
}

bool brsFlag0(const MleObject* mle) {
    const RSC_MLE_TABLE* f = firstTable(mle);
    return f != nullptr && (f->brs_flags & 1) != 0;
}

// The head position of pass n of the current schedule for the row farthest up (min_row); the pass
// record is overwritten, as by every lookup.
bool headPositionOf(MleObject* mle, int32_t n, int32_t& position) {
    if (n < 0 || !GetSchedule(mle->schedule, mle->info, mle->row_offset[mle->min_row], n,
                              mle->resource->pass_cycle)) {
        return false;
    }
    position = mle->info.head_position;
    return true;
}
} // namespace

// Compares the regular feed with the actual step out of the normal region. With a feed of 40 and
// positions 1000 and 1030 the gap is 40 + 1000 - 1030 = 10. When the correction does not apply the
// gap is 0 with Ok; a negative gap is an error, though *gap still holds it.
RcgCode MLE_BRSPositioningGap(MleObject* mle, int32_t* gap) {
    *gap = 0;
    const MleSchedule& s = mle->schedule;
    if (s.mwsw_count > 0 || brsFlag0(mle) || MLE_BRSPositioning(mle) == 0 ||
        MLE_BRSAutoLower(mle) != 0) {
        return RcgCode::Ok;
    }
    int32_t f = 0;
    if (const RSC_MLE_LAYER* l = firstLayer(s.table, LayerKind::Normal); l != nullptr && l->feed_count > 0) {
        // The phase of the feed that would follow the last normal pass; a negative feed_phase can
        // make the remainder negative, which the next line wraps.
        const int32_t i = (s.normal_count + l->feed_phase) % l->feed_count;
        f = l->feeds[i < 0 ? i + l->feed_count : i];
    }
    int32_t a = 0;
    int32_t b = 0;
    const int32_t after = s.upper_count + s.normal_count;
    // Each lookup overwrites the shared record, so the positions are copied out into a and b. A
    // schedule with no passes before this point asks for pass -1, which headPositionOf refuses.
    if (!headPositionOf(mle, after, a) || !headPositionOf(mle, after - 1, b)) {
        return RcgCode::BrsGapLookup;
    }
    *gap = f + b - a;
    return *gap < 0 ? RcgCode::BrsNegativeGap : RcgCode::Ok;
}

RcgCode MLE_BRSCorrectLowerPosition(MleObject* mle, int32_t* line) {
    *line = 0;
    const MleSchedule& s = mle->schedule;
    const int32_t after = s.upper_count + s.normal_count;
    int32_t n = 0;
    if (s.mwsw_count <= 0) {
        if (brsFlag0(mle) || MLE_BRSAutoLower(mle) != 0 || s.footer_count <= 0) {
            return RcgCode::Ok;
        }
        n = MLE_BRSPositioning(mle) == 0 ? after - 1 : after;
    } else {
        // The second layer's feed cycle; a table without one has no lower position.
        const int32_t feeds = s.table.layer_count >= 2 ? s.table.layers[1].feed_count : 0;
        if (feeds <= 0) {
            return RcgCode::BrsLowerLookup;
        }
        // The first pass of the last feed cycle begun in the normal region. With 3 upper passes,
        // 10 normal passes and 4 feeds, cycles begin at passes 3, 7 and 11, and 13 - (9 % 4) - 1 =
        // 11.
        n = after - ((s.normal_count - 1) % feeds) - 1;
    }
    int32_t position = 0;
    if (!headPositionOf(mle, n, position)) {
        return RcgCode::BrsLowerLookup;
    }
    *line = position > 0 && position % 2 != 0 ? position + 1 : position;
    return RcgCode::Ok;
}

} // namespace hl::rcg

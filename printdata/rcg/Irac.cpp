#include "rcg/IracJob.h"
#include "rcg/RcgTry.h"

#include <algorithm>
#include <climits>

namespace hl::rcg {

namespace {

bool callbacksComplete(const IRACS_CALLBACK& cb) {
    return cb.malloc != nullptr && cb.realloc != nullptr && cb.free != nullptr &&
           cb.memcpy != nullptr && cb.memmove != nullptr && cb.memset != nullptr &&
           cb.memsearch != nullptr && cb.memrsearch != nullptr && cb.SendData != nullptr &&
           cb.GetResource != nullptr && cb.FreeResource != nullptr;
}

int32_t printableRasters(const IRAC_JOB& job) {
    return job.image.page_rasters - job.icm->top_skip - job.icm->bottom_skip;
}

void destroy(IRAC_JOB* job) {
    Host host(&job->callbacks);
    MRC_Destructor(job->mrc);
    RBM_Destructor(job->rbm);
    MLE_Destructor(job->mle);
    RSC_Destructor(job->rsc);
    ICM_Free_Masking(job->mask_e, host);
    host.release(job->js.jump_table);
    host.release(job->js.set1);
    host.release(job->js.set1_inv);
    host.release(job->js.set2);
    host.release(job->js.set2_inv);
    host.release(job->work_buffer);
    host.release(job->blank_raster);
    host.release(job->colour_rows);
    host.release(job->special_index);
    if (job->special != nullptr) {
        host.release(job->special->pol);
        host.release(job->special);
    }
    host.release(job);
}

// The head rows a colour prints with in the colour states: the rows per colour on the
// several-rows path without colour/mono switching, else 1.
int32_t rowsOfColour(const IRAC_JOB& job) {
    const RSC_ICM_DATA& icm = *job.icm;
    return icm.multi_code != 0 && icm.color_mono == 0 ? std::max<int32_t>(icm.multi_width, 1) : 1;
}

// The second format's blocks after the blank raster: the row-colour record's colour index, the
// special row's state with its per-phase tables, and the colour-row table of `rows x the
// row-colour record's length` codes per colour (without that record `rows`, plus one place for
// the special row's code when that record exists).
RcgCode allocColourRows(IRAC_JOB& job) {
    Host host(&job.callbacks);
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    if (ex.row_colour != 0 && (job.special_index = host.alloc<int16_t>()) == nullptr) {
        return RcgCode::NoMemorySpecialIndex;
    }
    if (ex.special_row != 0) {
        if ((job.special = host.alloc<ICM_SPECIALROW>()) == nullptr) {
            return RcgCode::NoMemorySpecialState;
        }
        ICM_SPECIALROW& sp = *job.special;
        sp.size = MLE_GetMoveSize(job.mle);
        const size_t n = static_cast<size_t>(sp.size);
        if ((sp.pol = host.alloc<int16_t>(5 * n)) == nullptr) {
            return RcgCode::NoMemorySpecialState;
        }
        sp.start = sp.pol + n;
        sp.end = sp.start + n;
        sp.first = sp.end + n;
        sp.last = sp.first + n;
    }
    const int32_t rows = rowsOfColour(job);
    job.colour_row_stride = ex.row_colour != 0 ? rows * std::max<int32_t>(ex.row_colour_len, 1)
                            : ex.special_row != 0 ? rows + 1
                                                  : rows;
    const size_t bytes = static_cast<size_t>(job.colour_row_stride) * job.image.color_count;
    if ((job.colour_rows = host.alloc<uint8_t>(bytes)) == nullptr) {
        return RcgCode::NoMemoryColourRows;
    }
    return RcgCode::Ok;
}

RcgCode buildJob(IRAC_JOB& job) {
    Host host(&job.callbacks);
    RCG_TRY(RSC_Constructor(&job.rsc, &job.mode, &job.callbacks));
    RSC_GetICMResourceData(job.rsc, &job.icm);
    RSC_ICM_DATA& icm = *job.icm;
    RSC_MLE_DATA* mleData = nullptr;
    RSC_ESC_DATA* esc = nullptr;
    RSC_GetMLEResourceData(job.rsc, &mleData);
    RSC_GetESCResourceData(job.rsc, &esc);
    ICM_Set_Mask_info(job.js, job.routines, icm);
    if (icm.four_color != 0 && job.js.repeat != 1) {
        // The four-colour streams send whole ring bytes (no reduction by the mask repeat), which
        // neither the merging routines nor a work buffer of line_bytes / repeat bytes can hold.
        return RcgCode::MalformedC;
    }
    const bool e = FormatE(job);
    if (e) {
        ICM_Set_MaskingRasterdata(job.mask_e, job.kernels_e, icm, *job.rsc->extra);
        if (job.kernels_e[0] == nullptr) {
            return RcgCode::MalformedC;
        }
        RCG_TRY(ICM_Alloc_Jumptable(job.mask_e, icm, host));
    } else {
        RCG_TRY(ICM_Alloc_Jumptable(job.js, icm, host));
    }
    const int32_t repeat = job.js.repeat;
    job.align_bytes = icm.bits_per_dot * icm.bits_per_dot * repeat;
    const int64_t lineBytes =
        int64_t{repeat} * ((int64_t{job.align_bytes} + job.image.bytes_per_plane + repeat - 1) / repeat);
    if (lineBytes > 32767 * int64_t{repeat}) {
        return RcgCode::BadArgument; // a raster no raster header can carry
    }
    job.js.line_bytes = static_cast<int32_t>(lineBytes);
    job.work_bytes = (job.js.line_bytes / repeat + 2) & ~1;
    if ((job.work_buffer = host.alloc<uint8_t>(static_cast<size_t>(job.work_bytes))) == nullptr) {
        return RcgCode::NoMemoryWork;
    }
    RCG_TRY(MLE_Constructor(&job.mle, &job.tilt, &job.callbacks, mleData));
    if ((job.flags & kIracNoAutoBottom) != 0 && icm.auto_bottom != 0) {
        icm.auto_bottom = 0;
        icm.ring_depth = MLE_GetHeadheight(job.mle);
    }
    if (e && ((job.flags & kIracNoColourMono) != 0 || job.mode.mode_index == 2) &&
        icm.color_mono != 0) {
        // The switching goes with the several-rows path and, without a row-colour record, the
        // frequency record; the ring then holds what one head row's passes need.
        RSC_ICM_EXTRA& ex = *job.rsc->extra;
        icm.color_mono = 0;
        icm.multi_code = 0;
        if (ex.row_colour == 0) {
            ex.frequency = 0;
        }
        icm.ring_depth = MLE_GetHeadheight(job.mle);
        if (icm.head_top != 0) {
            // The blank-skip window reaches skip_window_end lines below the head, plus the spread
            // of the rows' offsets.
            const int32_t pitch = mleData->table_count > 0 ? mleData->tables[0].nozzle_pitch : 1;
            const int32_t spread = icm.ring_depth - pitch * (icm.head->nozzles_per_row - 1) - 1;
            icm.ring_depth = std::max(icm.ring_depth, icm.search_to + spread + 1);
        }
    }
    if (icm.mask_kind == 1 || icm.mask_kind == 2) {
        RCG_TRY(ICM_Alloc_GradDisPOLMaskPattern(icm.color_shift_len, icm.grad1_count, icm.grad1_values,
                                                &job.js.set1_size, &job.js.set1, &job.js.set1_inv,
                                                icm, host));
    } else if (icm.mask_kind == 3) {
        int32_t count = 0;
        RCG_TRY(MLE_GetPOLNozzleMax(job.mle, &count));
        RCG_TRY(ICM_Alloc_DisPOLMaskPattern(count, &job.js.set1_size, &job.js.set1, &job.js.set1_inv,
                                            icm, host));
    }
    if (e) {
        RCG_TRY(ICM_Alloc_POLMaskPattern(job.mask_e, icm, *job.rsc->extra, host));
    }
    if (icm.mwsw != 0) {
        RCG_TRY(ICM_Alloc_GradDisPOLMaskPattern(icm.color_shift_len, icm.grad2_count, icm.grad2_values,
                                                &job.js.set2_size, &job.js.set2, &job.js.set2_inv,
                                                icm, host));
    }
    RCG_TRY(RBM_Constructor(&job.rbm, job.image.bytes_per_plane, job.image.color_count,
                            icm.ring_depth, job.js.line_bytes, &job.callbacks));
    RCG_TRY(MRC_Constructor(&job.mrc, &job.callbacks, esc, job.work_bytes));
    const size_t blank = static_cast<size_t>(repeat) * static_cast<size_t>(job.work_bytes);
    if ((job.blank_raster = host.alloc<uint8_t>(blank)) == nullptr) {
        return RcgCode::NoMemoryBlank;
    }
    return e ? allocColourRows(job) : RcgCode::Ok;
}

RcgCode createJob(IRAC_JOB** out, const IRACS_MODE* mode, const IRACS_IMAGE* image,
                  const IRACS_OPTION* option, const IRACS_CALLBACK* callbacks) {
    *out = nullptr;
    if (callbacks == nullptr) {
        return RcgCode::NullCallbacks;
    }
    if (!callbacksComplete(*callbacks)) {
        return RcgCode::MissingCallback;
    }
    if (mode == nullptr || image == nullptr || option == nullptr) {
        return RcgCode::NullStartRecord;
    }
    // A page longer than the generator's line bound is refused: its length is summed with head
    // positions and the resource's offsets.
    if (static_cast<uint32_t>(mode->mode_index) > 4 || image->bytes_per_plane <= 0 ||
        image->page_rasters <= 0 || image->page_rasters > kMaxLineOffset ||
        image->color_count < 1 || image->color_count > 16 ||
        option->tilt < -128 || option->tilt > 127 || option->color_ids == nullptr) {
        return RcgCode::BadArgument;
    }
    for (int16_t i = 0; i < image->color_count; ++i) {
        if (option->color_ids[i] < -16 || option->color_ids[i] > 16) {
            return RcgCode::BadColourId;
        }
    }
    IRAC_JOB* job = Host(callbacks).alloc<IRAC_JOB>();
    if (job == nullptr) {
        return RcgCode::NoMemoryJob;
    }
    job->state = JobState::Job;
    job->callbacks = *callbacks;
    job->mode = *mode;
    job->tilt = option->tilt;
    job->color_ids = option->color_ids;
    job->flags = option->flags;
    job->image = *image;
    if (RcgCode code = buildJob(*job); code != RcgCode::Ok) {
        destroy(job);
        return code;
    }
    *out = job;
    return RcgCode::Ok;
}

// A failure after the microweave page has started ends it before the job takes its error state.
RcgCode failPage(IRAC_JOB* job, RcgCode code) {
    MLE_EndPage(job->mle);
    job->state = JobState::Error;
    return code;
}

// The four-colour rows: the planes in order take the first of the first four head rows of their
// colour code as rows 0, 1, ... (a row moving to its place exchanges its code and colour pair
// with the row it displaces), the black plane (code 0) giving four_black_plane and
// four_black_half. Answers whether exactly four planes found their row, with their plane mask.
bool takeFourColourRows(IRAC_JOB* job, uint32_t& mask) {
    RSC_ICM_DATA& icm = *job->icm;
    const int32_t rows = std::min<int32_t>(kFourColourSlots, icm.multi_rows);
    int32_t k = 0;
    mask = 0;
    job->four_black_plane = -1; // none until a plane of code 0 takes a row
    job->four_black_half = 0;
    for (int16_t p = 0; p < job->image.color_count; ++p) {
        for (int32_t m = 0; m < rows; ++m) {
            if (icm.row_codes[m] != job->plane_codes[p]) {
                continue;
            }
            if (k >= kFourColourSlots) {
                return false;
            }
            if (m != k) {
                std::swap(icm.row_codes[m], icm.row_codes[k]);
                std::swap(icm.four_color_pairs[2 * m], icm.four_color_pairs[2 * k]);
                std::swap(icm.four_color_pairs[2 * m + 1], icm.four_color_pairs[2 * k + 1]);
            }
            if (job->plane_codes[p] == 0) {
                job->four_black_plane = static_cast<int16_t>(k);
                job->four_black_half = icm.four_color_pairs[2 * k] == 0 ? 1 : 0;
            }
            mask |= 1u << p;
            ++k;
            // A plane takes one row: its ring slot is one, and a second row of its colour would
            // leave a slot that no plane fills (and put the black plane's slot off by one).
            break;
        }
    }
    return k == kFourColourSlots;
}

// The frequency record's rows of each page plane: the plane whose code the record lists takes its
// row positions; i is the fewest head rows whose nozzles reach the record's high count in
// hundredths; the i-th smallest and the i-th largest position bound the columns tested.
RcgCode takeFrequencyRows(IRAC_JOB* job) {
    const RSC_ICM_EXTRA& ex = *job->rsc->extra;
    for (int16_t p = 0; p < 16; ++p) {
        job->freq_index[p] = -1;
    }
    if (ex.frequency == 0 || ex.frequency_rows < 1) {
        return RcgCode::Ok;
    }
    const int32_t R = ex.frequency_rows;
    const int32_t nozzles = std::max<int32_t>(job->icm->head->nozzles_per_row, 1);
    int32_t i = 1;
    while (int64_t{nozzles} * i < ex.high_count / 100 && i < R) {
        ++i;
    }
    for (int16_t p = 0; p < job->image.color_count; ++p) {
        for (int16_t k = 0; k < ex.frequency_colour_count; ++k) {
            if (ex.frequency_codes[k] != job->plane_codes[p]) {
                continue;
            }
            Host host(&job->callbacks);
            int32_t* sorted = host.alloc<int32_t>(static_cast<size_t>(R));
            if (sorted == nullptr) {
                return RcgCode::NoMemoryFrequencySort;
            }
            std::copy_n(ex.frequency_positions + static_cast<size_t>(k) * R, R, sorted);
            std::sort(sorted, sorted + R);
            job->freq_index[p] = k;
            job->freq_low[p] = sorted[i - 1];
            job->freq_high[p] = sorted[R - i];
            host.release(sorted);
            break;
        }
    }
    return RcgCode::Ok;
}

// The second format's colour rows of the page. The row-colour record's colour is the page
// colour of the record's code. The special row: the special mask entry's list length as its
// rotation, its head row, and per feed phase of the page's weave the POL nozzle count and the
// phase's first and last nozzle, in the colour's row units with several rows per colour. The
// table: per colour its code (with several rows its row codes), the record's codes for the
// row-colour colour, the special row's code right after the special code; 255 elsewhere.
void takeColourRows(IRAC_JOB* job) {
    const RSC_ICM_DATA& icm = *job->icm;
    const RSC_ICM_EXTRA& ex = *job->rsc->extra;
    const int32_t rows = rowsOfColour(*job);
    const int32_t stride = job->colour_row_stride;
    int16_t rowColour = -1;
    if (job->special_index != nullptr) {
        for (int16_t i = 0; i < job->image.color_count && rowColour < 0; ++i) {
            rowColour = job->plane_codes[i] == ex.row_colour_code ? i : int16_t{-1};
        }
        *job->special_index = rowColour;
    }
    if (job->special != nullptr) {
        ICM_SPECIALROW& sp = *job->special;
        const RSC_ICM_MASKENTRY* entry = ex.special_entry >= 0 && ex.special_entry < ex.mask_entry_count
                                             ? &ex.mask_entries[ex.special_entry]
                                             : nullptr;
        sp.count = entry != nullptr ? entry->count : int16_t{0};
        sp.row = 1;
        if (rows > 1) {
            int32_t found = -1;
            for (int32_t k = 0; k < icm.multi_rows * rows && found < 0; ++k) {
                found = icm.multi_codes[k] == ex.special_code ? k % rows : -1;
            }
            sp.row = static_cast<int16_t>(1 + std::max(found, 0));
        }
        for (int32_t q = 0; q < sp.size; ++q) {
            int32_t count = MLE_GetPOLNozzle(job->mle, q);
            int32_t start = MLE_GetStartNozzle(job->mle, q);
            const int32_t end = MLE_GetEndNozzle(job->mle, q);
            sp.start[q] = static_cast<int16_t>(start);
            sp.end[q] = static_cast<int16_t>(end);
            int32_t first = start;
            int32_t last = end;
            if (rows > 1) {
                start += rows - sp.row;
                count = (start + count) / rows - start / rows;
                first = start / rows;
                last = (end + rows - sp.row + 1) / rows - 1;
            }
            sp.pol[q] = static_cast<int16_t>(count);
            sp.first[q] = static_cast<int16_t>(first);
            sp.last[q] = static_cast<int16_t>(last);
        }
    }
    std::fill_n(job->colour_rows, static_cast<size_t>(stride) * job->image.color_count, uint8_t{255});
    for (int16_t i = 0; i < job->image.color_count; ++i) {
        uint8_t* row = job->colour_rows + static_cast<size_t>(i) * stride;
        if (i == rowColour) {
            // Every head row of the colour takes the record's codes.
            const int32_t n = stride / rows;
            for (int32_t r = 0; r < rows; ++r) {
                std::copy_n(ex.row_colour_codes, std::min<int32_t>(ex.row_colour_len, n), row + r * n);
                if (job->special != nullptr && n > 1 && row[r * n] == ex.special_code) {
                    row[r * n + 1] = ex.special_fill;
                }
            }
            continue;
        }
        int32_t p = 0;
        for (int32_t r = 0; r < rows && p < stride; ++r) {
            const uint8_t code = rows > 1 ? icm.multi_codes[rows * icm.row_of_color[i] + r] : job->plane_codes[i];
            row[p++] = code;
            if (job->special != nullptr && code == ex.special_code && p < stride) {
                row[p++] = ex.special_fill;
            }
        }
    }
}

RcgCode startPage(IRAC_JOB* job, int32_t left_position, const uint8_t* page_colors) {
    RSC_ICM_DATA& icm = *job->icm;
    if (page_colors == nullptr || left_position < 0) {
        job->state = JobState::Error;
        return RcgCode::BadPageArgument;
    }
    for (int16_t i = 0; i < job->image.color_count; ++i) {
        int16_t k = 0;
        while (k < icm.color_map_len && icm.color_map_from[k] != page_colors[i]) {
            ++k;
        }
        if (k == icm.color_map_len) {
            job->state = JobState::Error;
            return RcgCode::PageColourUnmapped;
        }
        job->plane_codes[i] = icm.color_map_to[k];
    }
    job->stored_rasters = job->received_rasters = job->next_raster = job->pass_count = 0;
    job->page_end = printableRasters(*job);
    job->page_extended = job->schedule_end = 0;
    job->tc_pending = icm.first_tc;
    job->event_write = job->event_read = 0;
    for (SwitchEvent& e : job->events) {
        e.trigger = INT32_MAX;
        e.limit = 0;
    }
    if (icm.multi_code != 0) {
        for (int16_t i = 0; i < job->image.color_count; ++i) {
            int16_t row = 0;
            while (row < icm.multi_rows && icm.row_codes[row] != job->plane_codes[i]) {
                ++row;
            }
            if (row == icm.multi_rows) {
                job->state = JobState::Error;
                return RcgCode::MultiCodeMissing;
            }
            icm.row_of_color[i] = row;
        }
    }
    if (icm.four_color != 0) {
        for (int32_t k = 0; k < 3; ++k) {
            job->merge[k] = ICM_MergeRoutine(k + 1);
        }
    }
    if (FormatE(*job)) {
        if (RcgCode code = takeFrequencyRows(job); code != RcgCode::Ok) {
            job->state = JobState::Error;
            return code;
        }
    }
    job->auto_bottom_pending = icm.auto_bottom;
    job->head_top_pending = icm.head_top;
    job->head_top_normal = INT32_MAX;
    job->head_top_state = 0;
    job->head_top_wait = 0;
    job->printed_end = 0;
    uint32_t fourMask = 0xFFFF;
    if (icm.four_color != 0 && !takeFourColourRows(job, fourMask)) {
        job->state = JobState::Error;
        return RcgCode::FourColourMismatch;
    }
    job->hshift_row = 0;
    job->hshift_pass_count = 0;
    // Alignment: the ring's first byte and the sub-byte phase of the left edge.
    const int32_t bpd = icm.bits_per_dot;
    const int32_t u = job->align_bytes * 8 / bpd;
    job->aligned_left = u * (left_position / u);
    const int32_t r = left_position % u;
    const int32_t firstByte = r * bpd / 8;
    const int32_t phase = r % (8 / bpd);
    job->js.extra_byte = phase != 0 ? 1 : 0;
    if (FormatE(*job)) {
        ICM_Make_jumptable(job->mask_e.repeat, bpd, phase, job->mask_e);
    } else {
        ICM_Make_jumptable_area(icm, phase, bpd, job->js);
    }
    int32_t top = 0;
    if (RcgCode code = MLE_StartPage(job->mle, job->page_end, job->image.color_count,
                                     job->plane_codes, fourMask, &top);
        code != RcgCode::Ok) {
        job->state = JobState::Error;
        return code;
    }
    if (RcgCode code = MLE_CreateSchedulingTable(job->mle, 0, &job->head_pos); code != RcgCode::Ok) {
        return failPage(job, code);
    }
    if (FormatE(*job)) {
        takeColourRows(job);
    }
    int16_t colourPlanes = static_cast<int16_t>((1 << job->image.color_count) - 1);
    if (icm.color_mono != 0) {
        job->cm_state = CmState::ColourSearching;
        job->half_head_wait = 0;
        job->cm_cycle_now = icm.pass_cycle;
        job->gap = icm.cm_mono_gap - icm.cm_color_gap;
        job->normal_max_feed = MLE_GetNormalMaxFeed(job->mle);
        job->mono_head_nozzles = static_cast<int16_t>(MLE_GetNozzleMax(job->mle));
        job->passes_since_switch = 0;
        job->mono_plane = -1;
        for (int16_t i = 0; i < job->image.color_count; ++i) {
            for (int16_t k = 0; k < icm.mono_codes_len; ++k) {
                if (icm.mono_codes[k] == page_colors[i]) {
                    job->mono_plane = i;
                }
            }
        }
        if (job->mono_plane < 0) {
            return failPage(job, RcgCode::PageColourUnmapped);
        }
        colourPlanes = static_cast<int16_t>(colourPlanes & ~(1 << job->mono_plane));
        job->mono_shift =
            (icm.multi_code != 0
                 ? MLE_GetNozzleOffsetRCMD(job->mle,
                                           icm.multi_codes[icm.multi_width * icm.row_of_color[job->mono_plane]])
                 : -MLE_GetOffsetNozzle(job->mle, job->mono_plane)) +
            icm.cm_row_shift;
    }
    if (FormatE(*job) && job->head_top_pending != 0 && MLE_GetPOLNozzle(job->mle, 0) > 0 &&
        !MLE_HasLayer(job->mle, LayerKind::LowerPol)) {
        // The blank skip of a POL weave first lets the lower POL nozzles print whole lines;
        // without such nozzles a restart would leave the lines above it with one pass of their
        // two, so the page prints every pass instead.
        job->head_top_pending = 0;
    }
    ICM_Updata_Bufferingarea(job);
    if (icm.head_top != 0) {
        bool end = false;
        if (RcgCode code = MLE_GetNextHeadTopPositionNormal(job->mle, &job->head_top_limit, &end);
            code != RcgCode::Ok) {
            return failPage(job, code);
        }
        job->head_top_end = end ? 1 : 0;
        job->head_top_normal = end ? job->head_top_limit : INT32_MAX;
    }
    if (icm.auto_bottom != 0 && FormatE(*job)) {
        // The second format decides on the range when the page's lines are in; here the page
        // height it would end at, which also bounds the blank skip: a window reaching within a
        // head of it ends the skip.
        const int32_t height = MLE_SetAutoBottomPageHeight(job->mle);
        if (icm.head_top != 0) {
            const int32_t limit = height - MLE_GetHeadheight(job->mle) - 1;
            job->head_top_limit = job->head_top_end != 0 ? std::min(job->head_top_limit, limit) : limit;
            job->head_top_end = 1;
        }
    } else if (icm.auto_bottom != 0) {
        if (RcgCode code = MLE_GetAutoBottomRange(job->mle, &job->ab_start, &job->ab_count);
            code != RcgCode::Ok) {
            return failPage(job, code);
        }
    }
    RBM_StartPage(job->rbm, firstByte, icm.four_color != 0, static_cast<int16_t>(fourMask),
                  colourPlanes, job->gap);
    MRC_StartPage(job->mrc, top);
    if (icm.arc != 0) {
        job->arc_done = 0;
        job->arc_last = top;
        ICM_Calc_ARC_vpos(job, MLE_GetVPos(job->mle));
    }
    const bool withStart = icm.first_tc != 0 && job->mode.mode_index == 2 &&
                           (job->flags & kIracRasterStart) != 0;
    if (RcgCode code = MRC_SendInitializeCommand(job->mrc, job->head_pos, withStart);
        code != RcgCode::Ok) {
        return failPage(job, code);
    }
    if (withStart) {
        job->tc_pending = 0;
    }
    return RcgCode::Ok;
}

RcgCode storeBlank(IRAC_JOB* job) {
    RBM_SetBlankRasterdata(job->rbm, job->stored_rasters);
    ++job->stored_rasters;
    ++job->received_rasters;
    return ICM_Draw_Rasterdata(job);
}

RcgCode drawBand(IRAC_JOB* job, const IRACS_DRAWDATA& d) {
    const int32_t top = job->icm->top_skip;
    const int32_t end = top + job->page_end;
    const int32_t first = d.first_raster;
    // The gap before the band, inside the window: blank lines.
    int32_t gapFrom = job->next_raster;
    int32_t gapTo = first;
    gapFrom = std::max(gapFrom, top);
    gapTo = std::min(gapTo, end);
    for (int32_t n = gapFrom; n < gapTo; ++n) {
        RCG_TRY(storeBlank(job));
    }
    const int32_t bandFrom = std::max(first, top);
    const int32_t bandTo = std::min(first + d.band_rows, end);
    for (int32_t n = bandFrom; n < bandTo; ++n) {
        uint16_t mask = 0;
        RBM_SetRasterdata(job->rbm, job->stored_rasters, d.plane_stride, d.row_ptrs[n - first], &mask);
        ++job->stored_rasters;
        ++job->received_rasters;
        if (job->tc_pending != 0 && mask != 0) {
            RCG_TRY(MRC_SendTCCommand(job->mrc, job->head_pos));
            job->tc_pending = 0;
        }
        RCG_TRY(ICM_Draw_Rasterdata(job));
    }
    return RcgCode::Ok;
}

} // namespace

RcgCode IRAC_GetMemorySize(const IRACS_MODE* mode, const IRACS_IMAGE* image,
                           const IRACS_OPTION* option, IRACS_MEMSIZE* memsize,
                           const IRACS_CALLBACK* callbacks) {
    IRAC_JOB* job = nullptr;
    RCG_TRY(createJob(&job, mode, image, option, callbacks));
    if (memsize == nullptr) {
        destroy(job);
        return RcgCode::NullMemSize;
    }
    const RSC_ICM_DATA& icm = *job->icm;
    uint32_t mleBytes = 0;
    const RcgCode code = MLE_SumAllocateMemorySize(job->mle, printableRasters(*job),
                                                   job->image.color_count, &mleBytes);
    if (code == RcgCode::Ok) {
        const uint64_t repeat = static_cast<uint64_t>(job->js.repeat);
        const uint64_t work = static_cast<uint64_t>(job->work_bytes);
        // The second format holds one table per mask value and complement, with the values'
        // complements and its pattern rows.
        uint64_t masking = (2ull * icm.jt_ext_count + 1) * icm.jt_table_bytes;
        if (FormatE(*job)) {
            const ICM_MASKING_E& m = job->mask_e;
            masking = (2ull * m.mask_count + 1) * icm.jt_table_bytes + 2ull * m.mask_count +
                      uint64_t(m.pattern_count) * sizeof(ICM_PASSMASK_PATTERN);
            for (int32_t i = 0; i < m.pattern_count; ++i) {
                masking += 2ull * uint64_t(m.patterns[i].rows) * uint64_t(m.patterns[i].row_size);
            }
            // The colour-row table, the row-colour colour's index and the special row's state.
            masking += uint64_t(job->colour_row_stride) * uint64_t(job->image.color_count);
            if (job->special_index != nullptr) {
                masking += sizeof(int16_t);
            }
            if (job->special != nullptr) {
                masking += sizeof(ICM_SPECIALROW) + 5ull * sizeof(int16_t) * uint64_t(job->special->size);
            }
        }
        const uint64_t total = (repeat + 1) * work + sizeof(IRAC_JOB) + masking +
                               128ull * icm.color_shift_len *
                                   (uint64_t(std::max<int16_t>(icm.grad1_count, 0)) +
                                    uint64_t(std::max<int16_t>(icm.grad2_count, 0))) +
                               RBM_SumAllocateMemorySize(job->rbm) +
                               MRC_SumAllocateMemorySize(job->mrc) + mleBytes +
                               RSC_SumAllocateMemorySize(job->rsc);
        const uint64_t nozzles =
            static_cast<uint64_t>(MLE_GetNozzleMax(job->mle)) / (icm.four_color != 0 ? 2 : 1);
        const uint64_t s = uint64_t(job->image.color_count) * (nozzles * (work + (work + 127) / 128) + 19);
        memsize->raster_buffer_bytes = RBM_GetRasterbufferSize(job->rbm);
        memsize->total_bytes = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
        memsize->send_buffer_bytes =
            static_cast<uint32_t>(std::min<uint64_t>((s + 65547) / 65536 * 65536, UINT32_MAX));
    }
    destroy(job);
    return code;
}

RcgCode IRAC_StartJob(IRAC_JOB** out, const IRACS_MODE* mode, const IRACS_IMAGE* image,
                      const IRACS_OPTION* option, IRACS_VALUE* value,
                      const IRACS_CALLBACK* callbacks) {
    if (out == nullptr || value == nullptr) {
        return callbacks == nullptr ? RcgCode::NullCallbacks : RcgCode::NullStartRecord;
    }
    IRAC_JOB* job = nullptr;
    RCG_TRY(createJob(&job, mode, image, option, callbacks));
    const RSC_ICM_DATA& icm = *job->icm;
    const int32_t l = icm.arc != 0 ? icm.arc_resolution : icm.v_resolution;
    value->top_offset = static_cast<int16_t>(l * icm.head->head_top_offset / icm.base_resolution);
    value->bottom_offset = static_cast<int16_t>(l * icm.head->head_bottom_offset / icm.base_resolution);
    *out = job;
    return RcgCode::Ok;
}

RcgCode IRAC_StartPage(IRAC_JOB* job, int32_t left_position, const uint8_t* page_colors) {
    if (job == nullptr) {
        return RcgCode::NullJobStartPage;
    }
    if (job->state != JobState::Job) {
        return RcgCode::WrongStateStartPage;
    }
    job->state = JobState::PageOpen;
    return startPage(job, left_position, page_colors);
}

RcgCode IRAC_DrawData(IRAC_JOB* job, const IRACS_DRAWDATA* d) {
    if (job == nullptr) {
        return RcgCode::NullJobDrawData;
    }
    if (job->state != JobState::PageOpen) {
        return RcgCode::WrongStateDrawData;
    }
    if (d == nullptr) {
        job->state = JobState::PageFull;
        return RcgCode::NullDrawRecord;
    }
    // A band beyond twice the line bound lies past any page, an endless one's extensions too
    // (each takes one band crossing the page's end): refused, so that the next raster and the
    // extended page end stay within 32 bits.
    if (d->row_ptrs == nullptr || (d->band_rows != 1 && d->band_rows != 2) ||
        d->first_raster < job->next_raster ||
        int64_t{d->first_raster} + d->band_rows > 2 * int64_t{kMaxLineOffset}) {
        job->state = JobState::PageFull;
        return RcgCode::BadDrawRecord;
    }
    const int32_t printable = printableRasters(*job);
    if (job->mode.mode_index == kEndlessModeIndex &&
        int64_t{d->first_raster} + d->band_rows > int64_t{job->icm->top_skip} + job->page_end) {
        job->page_end += printable;
        job->page_extended = 1;
    } else if (job->next_raster >= job->image.page_rasters + (job->page_end - printable)) {
        // The page as far as it reaches: an endless page counts its extensions.
        job->state = JobState::PageFull;
        return RcgCode::BadDrawRecord;
    }
    if (RcgCode code = drawBand(job, *d); code != RcgCode::Ok) {
        job->state = JobState::PageFull;
        return code;
    }
    job->next_raster = d->first_raster + d->band_rows;
    return RcgCode::Ok;
}

RcgCode IRAC_EndPage(IRAC_JOB* job) {
    if (job == nullptr) {
        return RcgCode::NullJobEndPage;
    }
    if (job->state == JobState::PageFull) {
        MLE_EndPage(job->mle);
        job->state = JobState::Error;
        return RcgCode::Ok;
    }
    if (job->state != JobState::PageOpen) {
        return RcgCode::WrongStateEndPage;
    }
    job->state = JobState::Job;
    RcgCode code = RcgCode::Ok;
    while (code == RcgCode::Ok && job->stored_rasters < job->page_end) {
        RBM_SetBlankRasterdata(job->rbm, job->stored_rasters);
        ++job->stored_rasters;
        code = ICM_Draw_Rasterdata(job);
    }
    if (code == RcgCode::Ok) {
        if (job->mode.mode_index == kEndlessModeIndex) {
            ICM_Updata_Bufferingarea(job);
        }
        code = ICM_Draw_Rasterdata(job);
    }
    if (code != RcgCode::Ok) {
        job->state = JobState::Error;
    }
    MLE_EndPage(job->mle);
    return code;
}

void IRAC_EndJob(IRAC_JOB* job) {
    if (job == nullptr) {
        return;
    }
    if (job->state == JobState::PageOpen || job->state == JobState::PageFull) {
        MLE_EndPage(job->mle);
        job->state = JobState::Job;
    }
    destroy(job);
}

void IRAC_AbortJob(IRAC_JOB* job) { IRAC_EndJob(job); }

RcgCode IRAC_SetRasterCoder(IRAC_JOB* job, const MRC_RASTER_CODER* coder) {
    if (job == nullptr) {
        return RcgCode::NullJobDrawData;
    }
    MRC_SetRasterCoder(job->mrc, coder);
    return RcgCode::Ok;
}

RcgCode IRAC_GetValue(IRAC_JOB* job, int32_t kind, IRACS_GETVALUE* value) {
    if (job == nullptr || value == nullptr || (kind != 0 && kind != 1)) {
        return RcgCode::BadValueQuery;
    }
    const bool pageOpen = job->state == JobState::PageOpen;
    if (!(pageOpen || (kind == 0 && job->state == JobState::Job))) {
        return RcgCode::WrongStateValue;
    }
    MleObject* mle = job->mle;
    if (MLE_BRS(mle) == 0) {
        return kind == 0 ? RcgCode::ValueNotInMode : RcgCode::ValueNotInModeKind1;
    }
    if (kind == 0) {
        value->brs = MLE_BRS(mle);
        value->brs_upper = MLE_BRSUpper(mle);
        value->brs_lower = MLE_BRSLower(mle);
        value->brs_auto_lower = MLE_BRSAutoLower(mle);
        value->brs_positioning = MLE_BRSPositioning(mle);
        return RcgCode::Ok;
    }
    int32_t gap = 0;
    int32_t line = 0;
    if (RcgCode code = MLE_BRSPositioningGap(mle, &gap); code != RcgCode::Ok) {
        return code;
    }
    if (RcgCode code = MLE_BRSCorrectLowerPosition(mle, &line); code != RcgCode::Ok) {
        return code;
    }
    value->positioning_gap = gap;
    value->lower_position = line;
    return RcgCode::Ok;
}

} // namespace hl::rcg

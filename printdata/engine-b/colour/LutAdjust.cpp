// Adjustments folded into the main LUT by resampling: graphics-mode corrections, the user's
// colour settings, additional LUTs, matrix, 16-bit gray table, duty, clear ink, mono table.
#include "engine-b/colour/CmInternal.h"
#include "engine-b/colour/Preview.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

using namespace cm_detail;

namespace {

// Node pixels (4-byte layout, red at 1) of all nodes, red slowest.
void buildNodePixels(const LUT_STRUCT* lut, uint8_t* px, int32_t i0, int32_t i1, int32_t j0,
                     int32_t j1) {
    // n restarts at 0 for each call, so pixels are packed from the start of px whatever i0 and j0
    // are. One (i, j) pair therefore fills a buffer of grid_b pixels, while the full ranges fill
    // grid_r x grid_g x grid_b of them.
    size_t n = 0;
    for (int32_t i = i0; i < i1; ++i) {
        for (int32_t j = j0; j < j1; ++j) {
            for (int32_t k = 0; k < lut->grid_b; ++k, ++n) {
                uint8_t* p = px + n * 4;
                p[0] = 0;
                p[1] = lut->axis_r[i];
                p[2] = lut->axis_g[j];
                p[3] = lut->axis_b[k];
            }
        }
    }
}

// Swaps in a new grid; on failure the new grid is released and the old one stays.
int replaceGrid(LUT_STRUCT* lut, void** new_h, uint8_t** new_p) {
    // The old grid is released before the LUT's fields change. On failure the new block is dropped
    // here, so the caller must not release it again.
    const int r = releaseBlock(&lut->data_handle, &lut->data);
    if (r != 0) {
        dropBlock(new_h, new_p);
        return r;
    }
    // Ownership passes to the LUT. The caller's handle and pointer are cleared afterwards so that
    // its own cleanup cannot free the grid now in use.
    lut->data_handle = *new_h;
    lut->data = *new_p;
    *new_h = nullptr;
    *new_p = nullptr;
    return 0;
}

// The table goes first because its handle is stored inside the record; once the record is released
// that handle is out of reach. Without a record there is nothing to do and the result is 0.
int dropGray16(LUT_STRUCT* lut) {
    GRAY16_REC* g = lut->gray16;
    if (g == nullptr) {
        return 0;
    }
    int r = releaseBlock(&g->table_handle, &g->table);
    if (r != 0) {
        return r;
    }
    void* h = lut->gray16_handle;
    // h and g are local copies, so this release does not clear the LUT's own fields; the two
    // assignments below do that, and only after both releases have succeeded.
    if ((r = releaseBlock(&h, &g)) != 0) {
        return r;
    }
    lut->gray16 = nullptr;
    lut->gray16_handle = nullptr;
    return 0;
}

} // namespace

// Pulls the largest value towards the second largest by that channel's percentage. With c = 200, m
// = 120, y = 50 and a = 50, c loses 50 x 80 / 100 = 40 and becomes 160; 100 would bring it level
// with m.
void CcCMYReduce(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc) {
    int32_t* v[3] = {c, m, y};
    const int32_t amount[3] = {a, b, cc};
    int top = 0;
    for (int i = 1; i < 3; ++i) {
        if (*v[i] > *v[top]) {
            top = i;
        }
    }
    int32_t second = -0x7FFFFFFF;
    for (int i = 0; i < 3; ++i) {
        if (i != top) {
            second = std::max(second, *v[i]);
        }
    }
    if (*v[top] == second) {
        return; // tie for the largest
    }
    *v[top] -= amount[top] * (*v[top] - second) / 100;
    // A percentage above 100 can overshoot: 200 against 120 at 300 gives 200 - 240 = -40, which is
    // stored as 0.
    if (*v[top] < 0) {
        *v[top] = 0;
    }
}

// The strictly smallest value selects the percentage, and the other two drop by the same amount,
// so the difference between them is kept unless the clamp at 0 cuts in. With c = 20, m = 100, y =
// 180 and a = 50, e is 80 x 50 / 100 = 40, giving m = 60 and y = 140. A tie for the smallest
// changes nothing but negative values.
void CcRGBReduce(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc) {
    if (*c < *m && *c < *y) {
        const int32_t e = (std::min(*m, *y) - *c) * a / 100;
        *m -= e;
        *y -= e;
    } else if (*m < *c && *m < *y) {
        const int32_t e = (std::min(*c, *y) - *m) * b / 100;
        *c -= e;
        *y -= e;
    } else if (*y < *c && *y < *m) {
        const int32_t e = (std::min(*c, *m) - *y) * cc / 100;
        *c -= e;
        *m -= e;
    }
    *c = std::max(*c, 0);
    *m = std::max(*m, 0);
    *y = std::max(*y, 0);
}

// The strictly smallest value selects the amount, and the sign of that amount selects which of the
// other two is lowered. With c = 0, m = 100, y = 200, an a of 20 takes 20 off m, while -20 takes
// 20 off y, since g is then negative and is added. A tie for the smallest leaves just the clamp.
void CcShift(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc) {
    // Integer division truncates towards zero, so the 50 takes the sign of k to round halves away
    // from zero: k = -5 and diff = 30 give (-150 - 50) / 100 = -2.
    auto amount = [](int32_t k, int32_t diff) { return (k * diff + (k < 0 ? -50 : 50)) / 100; };
    if (*c < *m && *c < *y) {
        const int32_t g = amount(a, std::min(*m, *y) - *c);
        if (a < 0) {
            *y += g;
        } else {
            *m -= g;
        }
    } else if (*m < *c && *m < *y) {
        const int32_t g = amount(b, std::min(*c, *y) - *m);
        if (b < 0) {
            *c += g;
        } else {
            *y -= g;
        }
    } else if (*y < *c && *y < *m) {
        const int32_t g = amount(cc, std::min(*c, *m) - *y);
        if (cc < 0) {
            *m += g;
        } else {
            *c -= g;
        }
    }
    for (int32_t* v : {c, m, y}) {
        *v = std::clamp(*v, 0, 255);
    }
}

// Sends the part common to the three values through T and keeps the rest: the result is (x - n) +
// n x T[x] / x, rounded. With x = 200, n = 50 and T[200] = 180 that is 150 + 45 = 195. Three equal
// values simply become T[x].
void cmGraphGammaConv(int32_t* c, int32_t* m, int32_t* y, const uint8_t* T) {
    // Taken before the loop, since the loop overwrites the values it is the minimum of.
    const int32_t n = std::min({*c, *m, *y});
    for (int32_t* v : {c, m, y}) {
        const int32_t x = *v;
        // 0 would divide by zero and 256 or more would read past T, so such values stay as they
        // are.
        if (x > 0 && x < 256) {
            *v = ((x - n) * x + n * T[x] + x / 2) / x;
        }
    }
}

void CcMatrix(int32_t* c, int32_t* m, int32_t* y, const int16_t* table) {
    // The inputs are copied because the outputs are written to the same three variables while
    // later rows still need them.
    const int32_t in[3] = {*c, *m, *y};
    int32_t* out[3] = {c, m, y};
    for (int i = 0; i < 3; ++i) {
        // Coefficients are in hundredths, and starting at 50 rounds a positive sum to the nearest
        // whole number.
        int32_t s = 50;
        for (int j = 0; j < 3; ++j) {
            s += table[i * 3 + j] * in[j];
        }
        // Bit 25 serves as a sign test. For inputs of 0 to 255, three 16-bit coefficients give at
        // most about 250,000 after the division, far below 2^25, so the bit is set only when s is
        // negative.
        s /= 100;
        *out[i] = (s & (1 << 25)) ? 0 : std::min(s, 255);
    }
}

// Each node's colour is corrected as CMY, turned back to RGB and translated to output codes.
// Results go to a separate block that is swapped in after the last row, so a failed translation
// leaves the old grid in place.
int cmModifyGraphTable(CM_STRUCT* cm) {
    LUT_STRUCT* lut = cm->lut;
    // The limits of 8 outputs and 17 blue levels are the sizes of the row and conv buffers below;
    // raising one means enlarging the other.
    if (lut->outputs > 8 || lut->grid_b > 17 || cm->src.kind == 3) {
        return kStatusBadResource;
    }
    void* nh = nullptr;
    uint8_t* ng = nullptr;
    int r = allocBlock(&nh, &ng, gridBytes(lut), false);
    if (r != 0) {
        return r;
    }
    const int32_t nb = lut->grid_b, outs = lut->outputs;
    uint8_t row[17 * 4];
    uint8_t conv[17 * 8];
    const bool sub0 = cm->cmm_info.word[kCmmColourSubMode] == 0;
    const int fmt = cm->lut_format;
    // These are character codes: '3' blends always, formats above '4' only when the first gamma
    // entry is not 255, and '4' itself never.
    const bool blend = fmt == '3' || (fmt > '4' && cm->graph_gamma[0] != 255);
    const bool gray = lut->colour == 1 && fmt != '1' && cm->gray_nodes_loaded == 1;
    for (int32_t i = 0; i < lut->grid_r; ++i) {
        for (int32_t j = 0; j < lut->grid_g; ++j) {
            buildNodePixels(lut, row, i, i + 1, j, j + 1);
            if (sub0) {
                for (int32_t k = 0; k < nb; ++k) {
                    uint8_t* p = row + k * 4;
                    int32_t c = 255 - p[1], m = 255 - p[2], y = 255 - p[3];
                    if (blend) {
                        cmGraphGammaConv(&c, &m, &y, cm->graph_gamma);
                    }
                    // The order matters: each step picks its branch by comparing the values the
                    // step before it left.
                    CcCMYReduce(&c, &m, &y, cm->cmy_reduce[0], cm->cmy_reduce[1],
                                cm->cmy_reduce[2]);
                    CcRGBReduce(&c, &m, &y, cm->rgb_reduce[0], cm->rgb_reduce[1],
                                cm->rgb_reduce[2]);
                    CcShift(&c, &m, &y, cm->hue_shift[0], cm->hue_shift[1], cm->hue_shift[2]);
                    p[1] = uint8_t(255 - std::clamp(c, 0, 255));
                    p[2] = uint8_t(255 - std::clamp(m, 0, 255));
                    p[3] = uint8_t(255 - std::clamp(y, 0, 255));
                }
            }
            if (CmTranslateColors(cm, nb, row, conv) != 0) {
                dropBlock(&nh, &ng);
                return 1;
            }
            uint8_t* dst = ng + (size_t(i) * lut->grid_g + j) * nb * outs;
            std::memcpy(dst, conv, size_t(nb) * outs);
            // On the gray diagonal the stored node replaces the translated one. The node written
            // is k = i, so i must also be a valid blue index.
            if (gray && i == j && i < nb) {
                std::memcpy(dst + size_t(i) * outs, cm->gray_nodes + size_t(i) * outs,
                            size_t(outs));
            }
        }
    }
    // No cleanup is needed after this call, because replaceGrid either hands the new block to the
    // LUT or drops it.
    return replaceGrid(lut, &nh, &ng);
}

// Builds one gray pixel per axis entry, passes them through the preview adjustments and translates
// them into a new table. The axis and point count stay the same.
int cmModifyGray16LUT(CM_STRUCT* cm, const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type,
                      PREVIEW_STRUCT* preview, int32_t gray_param) {
    const int32_t* w = cmm->word;
    // A refusal is not treated as an error by cmModify3DLutRGB, which answers it by removing the
    // gray record.
    if (w[kCmmColourMode] == 4 || w[kCmmRedBalance] != 0 || w[kCmmGreenBalance] != 0 ||
        w[kCmmBlueBalance] != 0) {
        return kStatusOptionRefused;
    }
    int32_t rp, gp, bp, size;
    if (!PreviewPixelLayout(pixel_type, &rp, &gp, &bp, &size)) {
        return 515;
    }
    GRAY16_REC* g = cm->lut->gray16;
    if (g == nullptr || g->table == nullptr || preview == nullptr) {
        return kStatusBadResource;
    }
    const int32_t pts = g->points;
    // mm owns the pixel buffer alone, so every exit after its allocation must go through
    // mem_free_proc1.
    MemManager mm{};
    uint8_t* px = nullptr;
    int r = allocBlock(&mm.h1, &px, size_t(pts) * size);
    if (r != 0) {
        return r;
    }
    for (int32_t p = 0; p < pts; ++p) {
        uint8_t* q = px + size_t(p) * size;
        q[rp] = q[gp] = q[bp] = g->axis[p];
    }
    if ((r = PreviewNew_Gray16(cmm, enh, pixel_type, preview, gray_param)) != 0) {
        mem_free_proc1(&mm);
        return r;
    }
    // The first and last points skip the preview and keep their axis values; with two points or
    // fewer there is nothing between them. The adjustment is made in place.
    if (pts > 2) {
        PreviewTranslateColors_Gray16(preview, pts - 2, px + size, px + size);
    }
    void* th = nullptr;
    uint16_t* table = nullptr;
    if ((r = allocBlock(&th, &table, size_t(pts) * g->channels * 2)) != 0) {
        mem_free_proc1(&mm);
        return r;
    }
    CmTranslateColors_Gray16(cm, pts, px, table, nullptr, nullptr);
    // The old table is released once the new one is filled, so any earlier failure leaves the
    // record as it was.
    if ((r = releaseBlock(&g->table_handle, &g->table)) != 0) {
        dropBlock(&th, &table);
        mem_free_proc1(&mm);
        return r;
    }
    g->table_handle = th;
    g->table = table;
    return mem_free_proc1(&mm);
}

// Passes every node's RGB through the adjustments and then CmTranslateColors to get a new grid.
// Versions below 500 work row by row with the preview alone; later ones hold all nodes at once and
// add the extra tables, the matrix and the gray record.
int cmModify3DLutRGB(CM_STRUCT* cm) {
    LUT_STRUCT* lut = cm->lut;
    // A copy, so the saturation raised below reaches the preview without altering the settings in
    // cm. The sum is capped at 50: 45 with a chroma of 10 gives 50.
    CMM_INFO cmm = cm->cmm_info;
    if (cmm.word[kCmmColourMode] == 2 && cmm.word[kCmmColourSubMode] == 0) {
        cmm.word[kCmmSaturation] = std::min(cmm.word[kCmmSaturation] + cm->chroma, 50);
    }
    ENH_INFO enh{0};
    MemManager mm{};
    uint8_t* ng = nullptr;
    const size_t bytes = gridBytes(lut);
    int r = allocBlock(&mm.h2, &ng, bytes, false);
    if (r != 0) {
        return r;
    }
    const int32_t gr = lut->grid_r, gg = lut->grid_g, gb = lut->grid_b, outs = lut->outputs;
    // Also the normal way out: fail(0) frees what mm still holds and returns the status of that
    // cleanup.
    auto fail = [&](int code) {
        const int rr = mem_free_proc1(&mm);
        return code != 0 ? code : rr;
    };
    const bool old = cm->version < 500;
    if ((r = PreviewNew(&cmm, &enh, 3, &mm.preview, old ? 150 : cm->preview_gamma)) != 0) {
        return fail(r);
    }
    mm.preview_created = 1;
    if (old) {
        uint8_t* row = nullptr;
        if ((r = allocBlock(&mm.h1, &row, size_t(gb) * 4)) != 0) {
            return fail(r);
        }
        for (int32_t i = 0; i < gr; ++i) {
            for (int32_t j = 0; j < gg; ++j) {
                buildNodePixels(lut, row, i, i + 1, j, j + 1);
                int32_t first = 0, count = gb;
                // The first node of the grid, and the last node of the row where i and j both
                // equal gr - 1, bypass the preview. With 17 blue levels the preview gets 16 pixels
                // in those rows, yet all 17 are translated afterwards.
                if (i == 0 && j == 0) {
                    first = 1, count -= 1;
                } else if (i == gr - 1 && j == i) {
                    count -= 1;
                }
                if ((r = PreviewTranslateColors(mm.preview, count, row + first * 4,
                                                row + first * 4)) != 0) {
                    return fail(r);
                }
                if (CmTranslateColors(cm, gb, row, ng + (size_t(i) * gg + j) * gb * outs) != 0) {
                    return fail(1);
                }
            }
        }
    } else {
        const int32_t t = gr * gg * gb;
        uint8_t* px = nullptr;
        if ((r = allocBlock(&mm.h1, &px, size_t(t) * 4)) != 0) {
            return fail(r);
        }
        buildNodePixels(lut, px, 0, gr, 0, gg);
        // These stages rewrite px in place, each working on the result of the one before, so their
        // order affects the outcome. A resource number of -1 skips its stage.
        if (cm->custom_lut_res != -1) {
            cmTranslateColorSpace(cm, px, t, cm->add_lut[0]);
        }
        if (cm->add_lut_res != -1) {
            cmTranslateColorSpace(cm, px, t, cm->add_lut[1]);
        }
        if (cm->matrix_res != -1) {
            int32_t t256[256], t512[512], mat[9];
            cmMakeGammaTbl(t256, t512, cm->preview_gamma, cm->matrix_gamma);
            cmCalcMatrix(cm, mat);
            cmTranslateMatrix(cm, px, t256, t512, mat, t);
        }
        // Here too the first and last nodes bypass the preview, but the stages above have already
        // been applied to them.
        if (t > 2 && (r = PreviewTranslateColors(mm.preview, t - 2, px + 4, px + 4)) != 0) {
            return fail(r);
        }
        if (CmTranslateColors(cm, t, px, ng) != 0) {
            return fail(1);
        }
        if (lut->gray16 != nullptr) {
            PREVIEW_STRUCT gray_pv{};
            r = cmModifyGray16LUT(cm, &cmm, &enh, 3, &gray_pv, lut->gray16->param);
            // A refused option drops the record, so no 16-bit table without the adjustments stays
            // beside the new grid. Other failures end the call with 1.
            if (r == kStatusOptionRefused) {
                if ((r = dropGray16(lut)) != 0) {
                    return fail(r);
                }
            } else if (r != 0) {
                return fail(1);
            }
        }
    }
    // Deleted here rather than in fail so that its status is known before the grid is swapped.
    // Clearing the pointer and flag stops the cleanup from deleting it a second time.
    const int pr = PreviewDelete(mm.preview);
    mm.preview = nullptr;
    mm.preview_created = 0;
    if (pr != 0) {
        return fail(pr);
    }
    // The new grid is taken out of mm before the swap; otherwise the final cleanup would free the
    // block the LUT has just received.
    uint8_t* grid = ng;
    void* gh = mm.h2;
    mm.h2 = nullptr;
    if ((r = replaceGrid(lut, &gh, &grid)) != 0) {
        return fail(r);
    }
    return fail(0);
}

int cmToneCurve(CM_STRUCT* cm) {
    // The tone-curve routines leave the table unchanged in this version.
    (void)getColorControlTagPointer(&cm->cmm_info, kTagToneCurve);
    return 0;
}

// Scales codes by factor / 1024 on the curve E rather than directly: each code is looked up in E,
// scaled, and mapped back to the first code whose E reaches the result.
void make_convert_table(uint8_t* out, int32_t factor, int32_t gamma_b, int32_t gamma_a) {
    int64_t E[256];
    for (int i = 0; i < 256; ++i) {
        const int64_t g = gain(i, gamma_a, gamma_b);
        // Adding g / 2 rounds the quotient to nearest; a gain of 0 or less cannot be divided by
        // and gives 255.
        E[i] = g > 0 ? (255 * int64_t(i) + g / 2) / g : 255;
    }
    for (int i = 0; i < 256; ++i) {
        const int64_t target = (int64_t(factor) * E[i] + 512) >> 10;
        int f = 0;
        // The search starts from 0 each time, so the lowest code wins where E repeats. If no entry
        // reaches the target, the code is 255.
        while (f < 256 && E[f] < target) {
            ++f;
        }
        out[i] = static_cast<uint8_t>(f < 256 ? f : 255);
    }
}

int duty_ctrl_gray16bit(uint8_t* grid, int32_t grid_size, int32_t selector, uint8_t* mono,
                        int32_t mono_size, uint16_t* gray, int32_t gray_count, int32_t gray_flag,
                        int32_t factor, int32_t gamma_b, int32_t gamma_a) {
    // All checks come before the first write, so a refused call leaves the three tables untouched.
    // The selector is checked here and not used further.
    if (selector > 1 || gamma_a <= 0 || gamma_b <= 0 || factor < 0) {
        return kStatusBadResource;
    }
    if (gray != nullptr && gray_flag != 0 && gray_flag != 1) {
        return kStatusBadResource;
    }
    uint8_t table[256];
    make_convert_table(table, factor, gamma_b, gamma_a);
    for (int32_t i = 0; i < mono_size; ++i) {
        mono[i] = table[mono[i]];
    }
    for (int32_t i = 0; i < grid_size; ++i) {
        // Grid codes are scaled directly, without the curve used for the mono table. A factor of
        // 512 turns 201 into 101 (100.5 rounded up); 2048 turns 200 into 400, which is capped at
        // 255.
        grid[i] =
            static_cast<uint8_t>(std::min<int64_t>(255, (int64_t(factor) * grid[i] + 512) >> 10));
    }
    if (gray != nullptr) {
        // The flag changes only the upper limit; the scaling is the same for both kinds.
        const int64_t cap = gray_flag == 0 ? 4079 : 255;
        for (int32_t i = 0; i < gray_count; ++i) {
            gray[i] = static_cast<uint16_t>(
                std::min<int64_t>(cap, (int64_t(factor) * gray[i] + 512) >> 10));
        }
    }
    return 0;
}

int Duty_User_Control(CM_STRUCT* cm) {
    LUT_STRUCT* lut = cm->lut;
    if (lut->encode == 0 && cm->rules.duty_refuses_kind_0) {
        return kStatusBadResource;
    }
    // An explicit value in encode_info wins; -1 means none is given, and the encoding kind then
    // decides.
    const int32_t selector =
        lut->encode_info[0] != -1 ? lut->encode_info[0] : (lut->encode == 1 ? 1 : 0);
    const auto* d =
        static_cast<const int32_t*>(getColorControlTagPointer(&cm->cmm_info, kTagDutyControl));
    // 1024 is a factor of one, so it is handled like a missing tag.
    if (d == nullptr || *d == 1024) {
        return 0;
    }
    GRAY16_REC* g = lut->gray16;
    const bool has_gray = g != nullptr && g->table != nullptr;
    // The tables are scaled in place, so calling this twice on the same LUT applies the factor
    // twice.
    return duty_ctrl_gray16bit(lut->data, static_cast<int32_t>(gridBytes(lut)), selector,
                               lut->mono_table, 256, has_gray ? g->table : nullptr,
                               has_gray ? g->points * g->channels : 0, has_gray ? g->enc_flag : 0,
                               *d, lut->gamma_b, lut->gamma_a);
}

// Zeroes one channel, the first whose ink code is 10, in each grid node and gray point. A LUT
// without such a channel is left alone and still returns 0.
int set_clear_ink_zero(LUT_STRUCT* lut) {
    int ch = -1;
    for (int i = 0; i < lut->outputs && i < 16; ++i) {
        if (lut->ink_codes[i] == 10) {
            ch = i;
            break;
        }
    }
    if (ch < 0) {
        return 0;
    }
    const size_t nodes = gridBytes(lut) / size_t(lut->outputs);
    for (size_t n = 0; n < nodes; ++n) {
        lut->data[n * lut->outputs + ch] = 0;
    }
    GRAY16_REC* g = lut->gray16;
    // The gray table has its own channel count, which may be smaller than the grid's, so the index
    // is checked against it before use.
    if (g != nullptr && g->table != nullptr && ch < g->channels) {
        for (int32_t p = 0; p < g->points; ++p) {
            g->table[size_t(p) * g->channels + ch] = 0;
        }
    }
    return 0;
}

int Clear_Ink_Off(CM_STRUCT* cm) {
    const auto* d =
        static_cast<const uint8_t*>(getColorControlTagPointer(&cm->cmm_info, kTagClearInkOff));
    if (d != nullptr && d[0] == 1) {
        return set_clear_ink_zero(cm->lut);
    }
    return 0;
}

// Fills the 256 mono entries with the K channel of translated colours. A K channel outside the
// LUT's outputs leaves the table as it is and counts as success.
int cmSetMonoTable(CM_STRUCT* cm) {
    LUT_STRUCT* lut = cm->lut;
    if (cm->k_channel < 0 || cm->k_channel >= lut->outputs) {
        return 0;
    }
    uint8_t out[16];
    if (lut->grid_k <= 1) {
        uint8_t px[4];
        for (int l = 0; l < 256; ++l) {
            // The three offsets cover only three of the four bytes, so the remaining one is set to
            // 0 first.
            px[0] = px[1] = px[2] = px[3] = 0;
            px[cm->r_offset] = px[cm->g_offset] = px[cm->b_offset] = uint8_t(l);
            CmTranslateColors(cm, 1, px, out);
            uint8_t v = out[cm->k_channel];
            // With encoding kind 0, the value 255 is kept for level 255; lower levels that reach
            // it are stored as 254.
            if (lut->encode == 0 && v == 255 && l < 255) {
                v = 254;
            }
            lut->mono_table[l] = v;
        }
    } else {
        // With a K axis the table is filled from that axis alone, the other three inputs at 0. The
        // index runs backwards: K = 0 fills entry 255 and K = 255 fills entry 0.
        for (int l = 0; l < 256; ++l) {
            cmTranslateColor4D(lut, 0, 0, 0, l, out);
            lut->mono_table[255 - l] = out[cm->k_channel];
        }
    }
    return 0;
}

} // namespace hl::genB

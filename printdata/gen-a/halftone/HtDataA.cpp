/*
 * Exports a set-up colour engine as one block of records and builds an engine from such a block.
 * RefGetHtData computes the record sizes, makes one allocation and then writes the records in the
 * order it summed them. ReadE3Slut walks a block and fills a SlutData whose pointers lead into it,
 * so the block has to outlive that structure. RefInitFromHtData hands the structure to
 * buildFromBlock, which copies the tables into the new engine's work slots. On the way,
 * e3smb_calib turns measured values into the correction rows that shift each input level along its
 * dot-size table.
 */
#include "gen-a/halftone/HtDataA.h"

#include "common/MemoryManager.h"
#include "common/Status.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"
#include "gen-a/halftone/DotSizeTables.h"
#include "gen-a/halftone/SetupParts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace hl::genA {

using namespace hl::pd;
using namespace genB::htdata;
using genB::align4_size;

// --- Reader --------------------------------------------------------------------------------------

namespace {

// The slot of a plane-numbered record k (the record's kind minus its base).
int32_t slotOfRecord(uint32_t k) {
    // The inverse of planeOfSlot: 3 goes to slot 0, and 0, 1, 2 go to slots 1, 2, 3.
    return k == 3 ? 0 : k < 3 ? int32_t(k) + 1 : int32_t(k);
}

// A block part [at, at + bytes) inside the record, at least `min_at` in.
bool inside(size_t len, size_t at, size_t bytes, size_t min_at) {
    // at <= len is tested before len - at, which would otherwise wrap to a huge size.
    return at >= min_at && at <= len && bytes <= len - at;
}

// A record that fails a check here is dropped without a status and its slot's count stays as it
// was. ReadE3Slut then refuses the block through that count if the slot belongs to one of the
// engine's planes.
void read_smb_data(SlutSml* sml, const uint8_t* data, size_t len) {
    if (len < smb2::kWeights || LoadLE32(data + smb2::kVersion) != smb2::kVersionValue ||
        data[smb2::kBytes] != 2 || LoadLE16(data + smb2::kFullScale) != kFullScale) {
        return;
    }
    const int32_t s = data[smb2::kSizes];
    const int32_t levels = LoadLE16(data + smb2::kLevels);
    const size_t table_at = LoadLE32(data + smb2::kTableAt);
    // The table holds one 16-bit rate per size and level, so three sizes at 256 levels need 1536
    // bytes. The second inside call also keeps the table from starting within the fixed fields.
    if (s < 1 || s > 3 || (levels != 256 && levels != 512) ||
        !inside(len, smb2::kWeights, 2 * size_t(s), 0) ||
        !inside(len, table_at, 2 * size_t(s) * size_t(levels), smb2::kWeights)) {
        return;
    }
    // The parts are gathered in a local record, so a failure in an optional part leaves nothing
    // half-filled in the slot.
    SlutSml r{};
    r.dot_num = s;
    r.sub_kind = data[smb2::kSubKind];
    r.levels = levels;
    r.weights = data + smb2::kWeights;
    r.table = data + table_at;
    // An offset of 0 means the part is absent, and its pointer then stays null. The part begins
    // with a count byte and a spare byte, then holds that many patch numbers for each size.
    if (const size_t at = LoadLE32(data + smb2::kPatchAt); at != 0) {
        if (!inside(len, at, 2, smb2::kWeights) ||
            !inside(len, at + 2, size_t(s) * data[at], smb2::kWeights)) {
            return;
        }
        r.chosen_num = data[at];
        r.chosen = data + at + 2;
    }
    if (const size_t at = LoadLE32(data + smb2::kRateAt); at != 0) {
        if (!inside(len, at, 2, smb2::kWeights)) {
            return;
        }
        r.rate_kind = data[at];
        // Kind 0 has 256 words per size, one for each possible average; kind 1 has four words, the
        // two end points of a line. Other kinds give 0 and are refused.
        const size_t per_size = r.rate_kind == 0 ? 512 : r.rate_kind == 1 ? 8 : 0;
        if (per_size == 0 || !inside(len, at + 2, size_t(s) * per_size, smb2::kWeights)) {
            return;
        }
        r.rates = data + at + 2;
    }
    if (const size_t at = LoadLE32(data + smb2::kConvAt); at != 0) {
        if (!inside(len, at, 4, smb2::kWeights) ||
            !inside(len, at + 4, 2 * size_t(LoadLE16(data + at)), smb2::kWeights)) {
            return;
        }
        r.conv_count = LoadLE16(data + at);
        r.conv_bits = data[at + 2];
        r.conv = data + at + 4;
    }
    // The count carries over from the slot being replaced, so a second record for the same plane
    // makes it 2 and ReadE3Slut refuses the block.
    r.count = sml->count + 1;
    *sml = r;
}

void read_dt_offset(SlutDtColorOffs* offs, const uint8_t* data, size_t len) {
    if (len < kStartBytes || LoadLE32(data + kRecordVersion) != 1) {
        return;
    }
    // Counted like the dot-size records: a plane with no start record, or with two, fails the test
    // at the end of ReadE3Slut.
    ++offs->count;
    offs->h = LoadLE16(data + kStartH);
    offs->v = LoadLE16(data + kStartV);
}

} // namespace

int32_t ReadE3Slut(SlutData* out, const uint8_t* block, size_t len) {
    if (out == nullptr || block == nullptr) {
        return kStatusBadArgument;
    }
    *out = SlutData{};
    // The walk calls this once per record. Kinds not handled below return kStatusOk and are passed
    // over.
    const int32_t walked =
        walk_itf_records(block, len, [out](uint32_t kind, const uint8_t* data, size_t size) {
            if (kind == kKindColour || kind == kKindMonoPhoto) {
                if (size < kTableEntries) {
                    return kStatusBadResource;
                }
                ++out->header_count;
                out->kind = int32_t(kind);
                out->ink_num = data[kTableEntryBytes];
                out->o_type = data[kTableOutputType];
                out->grid_num = LoadLE16(data + kTableGrid);
                out->lut_data = data + kTableEntries;
                // The length is just noted here; buildFromBlock compares it with the grid and the
                // ink count.
                out->lut_bytes = size - kTableEntries;
            } else if (kind >= kKindDotRate && kind < kKindDotRate + kPlanes) {
                read_smb_data(&out->sml[slotOfRecord(kind - kKindDotRate)], data, size);
            } else if (kind == kKindGrid) {
                if (size < kGridLevels || LoadLE16(data + kGridCount) > size - kGridLevels) {
                    return kStatusBadResource;
                }
                ++out->grid_count;
                out->grid_points = LoadLE16(data + kGridCount);
                out->grid_levels = data + kGridLevels;
            } else if (kind == kKindMask) {
                if (size < kMaskValues) {
                    return kStatusBadResource;
                }
                const int32_t w = LoadLE16(data + kMaskWidth), h = LoadLE16(data + kMaskHeight);
                // The room left is halved and the product taken in size_t, as two 16-bit sides can
                // multiply to more than 32 bits hold.
                if ((size - kMaskValues) / 2 < size_t(w) * size_t(h)) {
                    return kStatusBadResource;
                }
                ++out->dither_count;
                out->dither_w = w;
                out->dither_h = h;
                out->dither_flag1 = data[kMaskByte8];
                out->dither_flag2 = data[kMaskLayout];
                out->dither_word = LoadLE16(data + kMaskWord10);
                out->dither_cells = data + kMaskValues;
            } else if (kind >= kKindStart && kind < kKindStart + kPlanes) {
                read_dt_offset(&out->dt_offs[slotOfRecord(kind - kKindStart)], data, size);
            }
            return kStatusOk;
        });
    if (walked != kStatusOk) {
        return walked;
    }
    // The ink count comes from a byte of the block, so it is held to kPlanes before the loop below
    // uses it as an index bound.
    if (out->header_count != 1 || out->grid_count != 1 || out->dither_count != 1 ||
        out->ink_num > kPlanes) {
        return kStatusBadResource;
    }
    for (int32_t k = 0; k < out->ink_num; ++k) {
        if (out->sml[k].count != 1 || out->dt_offs[k].count != 1) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

namespace {

constexpr int64_t kUnitGain = 0x10000;

int32_t rateAt(const SlutSml& sml, int32_t row, int32_t size) {
    // Rates are stored level by level with the sizes side by side: with three sizes, row 10 and
    // size 2 is word 32, at byte 64.
    return LoadLE16(sml.table + 2 * (size_t(row) * size_t(sml.dot_num) + size_t(size)));
}

} // namespace

// Sums rate times gain times drop size over the dot sizes. A gain of 0x10000 is one, and the shift
// by 8 keeps eight fraction bits: rate 100 with 5 drops at unit gain weighs 25600 * 5 = 128000.
int64_t calc_smb_weight(const SlutSml& sml, const int32_t* drops, const int32_t* gains,
                        int32_t level) {
    int32_t row = std::clamp(level, 0, 255), frac = 0, step = 1;
    if (sml.conv != nullptr && sml.conv_count == 256 && sml.conv_bits > 8 && sml.conv_bits <= 16) {
        // The converted value splits into a row and a fraction. With 12 bits, 0x7F8 gives shift 4,
        // row 127 and 8 sixteenths, so the rate lies halfway between rows 127 and 128.
        const int32_t shift = sml.conv_bits - 8;
        const int32_t v = LoadLE16(sml.conv + 2 * size_t(row));
        step = 1 << shift;
        row = std::min(v >> shift, 255);
        frac = v & (step - 1);
    }
    // A level beyond a short table reads its last row.
    row = std::min(row, std::max(sml.levels, 1) - 1);
    int64_t total = 0;
    for (int32_t z = 0; z < sml.dot_num && z < 3; ++z) {
        int64_t rate = rateAt(sml, row, z);
        if (frac != 0 && row < 255 && row + 1 < sml.levels) {
            rate += (rateAt(sml, row + 1, z) - rate) * frac / step;
        }
        total += ((rate * gains[z]) >> 8) * drops[z];
    }
    return total;
}

namespace {

// Level j's table position under the sizes' gains from the measured values (e3smb_calib's
// steps 2 to 4).
int32_t calibrateRow(int32_t* row, const SlutSml& sml, const uint8_t* measured,
                     size_t measured_len) {
    // measured[1] counts one more than the patches, and the values start at byte 3. A count byte
    // of 13 means 12 patches and needs 15 bytes.
    const int32_t patches = std::max(0, measured[1] - 1);
    if (size_t(patches) + 3 > measured_len) {
        return kStatusBadResource;
    }
    int32_t drops[3] = {}, gains[3] = {}, unit[3] = {};
    for (int32_t z = 0; z < sml.dot_num; ++z) {
        // Weights are stored as ten times the drop size, as smb2_write_record writes them.
        drops[z] = LoadLE16(sml.weights + 2 * size_t(z)) / 10;
        unit[z] = int32_t(kUnitGain);
        int32_t sum = 0, used = 0;
        for (int32_t i = 0; i < sml.chosen_num; ++i) {
            const int32_t patch = sml.chosen[size_t(z) * size_t(sml.chosen_num) + size_t(i)];
            // 255 marks an unused place in the selection. A size with no other entry averages 0,
            // which is then looked up like a measured 0.
            if (patch == 255) {
                continue;
            }
            if (patch >= patches) {
                return kStatusBadResource;
            }
            sum += measured[3 + size_t(patch)];
            ++used;
        }
        // Rounded to nearest: 100 and 101 average to 101. Byte values keep the result within
        // 0..255, so it can index the 256 rates.
        const int32_t avg = used == 0 ? 0 : (sum + used / 2) / used;
        int64_t gain = 0;
        if (sml.rate_kind == 0) {
            // A stored rate of 128 is neutral: (128 + 128) << 8 is 0x10000. A rate of 192 gives
            // 0x14000, a gain of 1.25.
            gain = int64_t(LoadLE16(sml.rates + 512 * size_t(z) + 2 * size_t(avg)) + 128) << 8;
        } else if (sml.rate_kind == 1) {
            const uint8_t* line = sml.rates + 8 * size_t(z);
            const int64_t x0 = LoadLE16(line), y0 = LoadLE16(line + 2);
            const int64_t x1 = LoadLE16(line + 4), y1 = LoadLE16(line + 6);
            if (x0 == x1) {
                // Equal x values leave no slope and would make the division below divide by zero.
                return kStatusBadResource;
            }
            const int64_t g0 = (y0 + 128) << 8, g1 = (y1 + 128) << 8;
            // The average may lie outside x0..x1, and the line is then extended. That is how a
            // gain below zero can arise and reach the test below.
            gain = g0 + (avg - x0) * (g1 - g0) / (x1 - x0);
        } else {
            return kStatusBadResource;
        }
        if (gain < 0) {
            return kStatusBadResource;
        }
        // Gains are held between one half and just under one and a half (0x17F00 / 0x10000 is
        // about 1.496), so a stray measurement can shift a level just so far.
        gains[z] = int32_t(std::clamp<int64_t>(gain, 0x8000, 0x17F00));
    }
    int64_t w[256];
    for (int32_t n = 0; n < 256; ++n) {
        // The weight of each level before correction. The loop below looks for the place on this
        // curve that weighs as much as level j does with its gains.
        w[n] = calc_smb_weight(sml, drops, unit, n);
    }
    int32_t n = 0;
    for (int32_t j = 0; j < 256; ++j) {
        const int64_t t = calc_smb_weight(sml, drops, gains, j);
        // n carries over from the previous level and can move both ways, so a rising curve takes
        // few steps and a falling target is still followed.
        while (n > 0 && w[n] > t) {
            --n;
        }
        while (n < 255 && w[n + 1] <= t) {
            ++n;
        }
        // Targets that hit a level exactly, lie below the first weight or reach past the last one
        // get a whole position without a fraction.
        if (t <= w[n] || n == 255) {
            row[j] = n << 8;
            continue;
        }
        // Here w[n] < t < w[n + 1], so d is above 0. With d = 1000 and e = 250 the fraction is
        // (64000 + 500) / 1000 = 64, a quarter level. Very large weights are scaled down together,
        // which keeps their ratio.
        int64_t d = w[n + 1] - w[n], e = t - w[n];
        if (d > 0xFF8000) {
            d >>= 8;
            e >>= 8;
        }
        row[j] = (n << 8) + int32_t(((e << 8) + d / 2) / d);
    }
    return kStatusOk;
}

} // namespace

int32_t e3smb_calib(int32_t* row, const SlutSml& sml, const uint8_t* measured,
                    size_t measured_len) {
    if (row == nullptr) {
        return kStatusBadArgument;
    }
    // The neutral row: level j sits at position j * 256. It stands when calibration does not
    // apply, and calibrateRow overwrites it otherwise.
    for (int32_t j = 0; j < 256; ++j) {
        row[j] = j << 8;
    }
    // Without selections, rates or values the levels keep their weights; the table's own index
    // conversion still applies, so that a table calibrated before its export stays so.
    if (sml.chosen != nullptr && sml.rates != nullptr && measured != nullptr &&
        measured_len >= 3 && sml.table != nullptr && sml.weights != nullptr && sml.dot_num >= 1 &&
        sml.dot_num <= 3) {
        if (const int32_t rc = calibrateRow(row, sml, measured, measured_len); rc != kStatusOk) {
            return rc;
        }
    }
    if (sml.conv != nullptr && sml.conv_count == 256 && sml.conv_bits > 8 && sml.conv_bits <= 16) {
        // Brings the entries up to 16-bit positions: a 12-bit 0x7F8 becomes 0x7F80.
        const int32_t up = 16 - sml.conv_bits;
        const auto conv = [&](int32_t i) {
            return int32_t(LoadLE16(sml.conv + 2 * size_t(i))) << up;
        };
        for (int32_t j = 0; j < 256; ++j) {
            const int32_t e = row[j];
            const int32_t i = e >= 0x10000 ? 255 : e >> 8;
            const int32_t a = conv(i), c = conv(std::min(i + 1, 255));
            // The calibrated position is itself looked up in the conversion, between neighbouring
            // entries: from 0x1000 to 0x1200 with fraction 128 it gives 0x1100. At index 255 both
            // entries are the same, so the fraction has no effect.
            row[j] = a + (c - a) * (e & 255) / 256;
        }
    }
    return kStatusOk;
}


// --- The dot-size record's writer ---------------------------------------------------------------

namespace {

uint32_t evenUp(uint32_t n) {
    // The patch list is made of bytes and may end on an odd offset; 13 becomes 14, so that the
    // 16-bit parts begin on even ones.
    return (n + 1) & ~1u;
}

} // namespace

// Places the parts one after another without writing, so that the exporter knows the size before
// it allocates. Offsets of parts left out stay 0, which read_smb_data takes as absent. Three sizes
// at 256 levels put the table 6 bytes after kWeights, and it ends 1536 bytes later.
Smb2Layout smb2_layout(int32_t sizes, int32_t levels, const genB::SmbCalibColour* calib,
                       const uint16_t* conv) {
    Smb2Layout l{sizes, levels, calib, conv, 0, 0, 0, 0, 0};
    const uint32_t s = uint32_t(sizes);
    l.table_at = uint32_t(smb2::kWeights) + 2 * s;
    uint32_t end = l.table_at + 2 * s * uint32_t(levels);
    if (calib != nullptr) {
        l.patch_at = evenUp(end);
        end = l.patch_at + 2 + s * uint32_t(calib->chosen_num);
        l.rate_at = evenUp(end);
        end = l.rate_at + 2 + s * (calib->rate_kind == 0 ? 512u : 8u);
    }
    if (conv != nullptr) {
        l.conv_at = evenUp(end);
        end = l.conv_at + 4 + 2 * smb2::kConvEntries;
    }
    l.body = align4_size(end);
    return l;
}

// Fills everything but the rate table, which the caller writes at table_at. The offsets of absent
// parts and the padding are not written, so the body has to come in zeroed.
void smb2_write_record(uint8_t* body, const Smb2Layout& l, const int32_t* drops,
                       int32_t sub_kind) {
    const int32_t s = l.sizes;
    StoreLE32(body + smb2::kVersion, smb2::kVersionValue);
    body[smb2::kSizes] = uint8_t(s);
    body[smb2::kBytes] = 2;
    body[smb2::kSubKind] = uint8_t(sub_kind);
    StoreLE16(body + smb2::kFullScale, uint16_t(kFullScale));
    StoreLE16(body + smb2::kLevels, uint16_t(l.levels));
    StoreLE32(body + smb2::kTableAt, l.table_at);
    for (int32_t k = 0; k < s; ++k) {
        StoreLE16(body + smb2::kWeights + 2 * size_t(k), uint16_t(10 * drops[k]));
    }
    if (const genB::SmbCalibColour* c = l.calib; c != nullptr) {
        StoreLE32(body + smb2::kPatchAt, l.patch_at);
        uint8_t* p = body + l.patch_at;
        p[0] = uint8_t(c->chosen_num);
        for (int32_t k = 0; k < s; ++k) {
            for (int32_t i = 0; i < c->chosen_num; ++i) {
                // Sizes the calibration does not cover are filled with 255, the mark calibrateRow
                // skips.
                p[2 + size_t(k) * size_t(c->chosen_num) + size_t(i)] =
                    k < c->sizes ? c->chosen[k][i] : 255;
            }
        }
        StoreLE32(body + smb2::kRateAt, l.rate_at);
        uint8_t* r = body + l.rate_at;
        r[0] = uint8_t(c->rate_kind);
        // A size the rate resource has no data for keeps its weight: the unit rate (128).
        for (int32_t k = 0; k < s; ++k) {
            if (c->rate_kind == 0) {
                for (int32_t v = 0; v < 256; ++v) {
                    StoreLE16(r + 2 + 512 * size_t(k) + 2 * size_t(v),
                              k < c->sizes ? c->rates[k][v] : 128);
                }
            } else {
                // Both end points have rate 128, so calibrateRow gets a gain of 0x10000 from this
                // line whatever the average is.
                const uint16_t unit[4] = {0, 128, 255, 128};
                const uint16_t* line = k < c->sizes ? c->line[k] : unit;
                for (int32_t i = 0; i < 4; ++i) {
                    StoreLE16(r + 2 + 8 * size_t(k) + 2 * size_t(i), line[i]);
                }
            }
        }
    }
    if (l.conv != nullptr) {
        StoreLE32(body + smb2::kConvAt, l.conv_at);
        uint8_t* c = body + l.conv_at;
        StoreLE16(c, uint16_t(smb2::kConvEntries));
        c[2] = smb2::kConvBits;
        for (int32_t j = 0; j < smb2::kConvEntries; ++j) {
            StoreLE16(c + 4 + 2 * size_t(j), l.conv[j]);
        }
    }
}

// --- The colour engine's export -----------------------------------------------------------------

namespace {

constexpr int32_t kItfGrid = 64;
// 64 * 64 * 64 = 262144 points, so the packed slot comes to 3145732 bytes.
constexpr size_t kLutPoints = size_t(kItfGrid) * kItfGrid * kItfGrid;
// Bytes of the packed LUT slot: three words a point, plus 4 (as the LUT step takes it).
constexpr uint32_t kPackedLutBytes = uint32_t(kLutPoints) * 12 + 4;

void put16(uint8_t* p, int32_t v) {
    hl::StoreLE16(p, static_cast<uint16_t>(v));
}
void put32(uint8_t* p, uint32_t v) {
    hl::StoreLE32(p, v);
}

// The plane whose dither offset slot i carries (slot 0 black, plane 3).
constexpr int32_t planeOfSlot(int32_t i) {
    return i == 0 ? 3 : i < 4 ? i - 1 : i;
}

// Words of one packed LUT point and the output byte each packed byte goes to (-1 dropped).
int32_t packedWords(int32_t inks) {
    // Four bytes fit a word: ten inks take three words and leave two bytes unused, and one ink
    // leaves three of its four bytes unused.
    return inks == 10 ? 3 : inks == 8 ? 2 : 1;
}
int32_t lutOrder(int32_t inks, int32_t j) {
    if (inks != 10) {
        return j < inks ? j : -1;
    }
    // With ten inks, packed bytes 0 to 8 keep their place, byte 10 becomes output 9, and bytes 9
    // and 11 are dropped.
    return j < 9 ? j : j == 10 ? 9 : -1;
}

// The colour record of `code` among the dot-size record's, as the dot-size tables take it.
const genB::CC2SmbData* recordOf(const SmbTotalInfo& info, int32_t code) {
    for (int32_t r = 0; r < std::min(info.cc_num, genB::kSmbMaxRecords); ++r) {
        if (info.cc2smb[r].code == code) {
            return &info.cc2smb[r];
        }
    }
    return nullptr;
}

const genB::SmbCalibColour* calibOf(const LUT_STRUCT& lut, int32_t code) {
    if (lut.calib_export == nullptr) {
        // Without calibration data the layout has no patch or rate part, and an import then leaves
        // the levels' weights uncorrected.
        return nullptr;
    }
    for (int32_t i = 0; i < std::min(lut.calib_export->count, 12); ++i) {
        if (lut.calib_export->colour[i].code == code) {
            return &lut.calib_export->colour[i];
        }
    }
    return nullptr;
}

bool isIdentity(const uint16_t* conv) {
    for (int32_t j = 0; j < 256; ++j) {
        // A conversion that maps each level to itself is left out of the record, which saves its
        // table without changing the result.
        if (conv[j] != j << 8) {
            return false;
        }
    }
    return true;
}

void writeSlot(uint8_t* body, const Smb2Layout& l, const int32_t* drops,
               const COLOR_HT_STRUCT_tag& st, int32_t slot) {
    // smb_kind 5 is stored as sub kind 2, and buildFromBlock turns it back into 5.
    smb2_write_record(body, l, drops, st.smb_kind == 5 ? 2 : 0);
    for (int32_t v = 0; v < kLevels; ++v) {
        for (int32_t k = 0; k < l.sizes; ++k) {
            // The separate rates per size go out, not the cumulative thresholds; the import sums
            // them again, so writing the sums would count sizes twice.
            put16(body + l.table_at + 2 * (size_t(v) * size_t(l.sizes) + size_t(k)),
                  int32_t(st.smb_ratio[slot][v][k] & 0xFFFF));
        }
    }
}

// Writes a record header and the version at the start of the body, and returns the body, to which
// the caller's field offsets are relative.
uint8_t* record(uint8_t* at, uint32_t kind, uint32_t body, uint32_t version) {
    genB::write_itf_header(at, kind, body);
    put32(at + kHeadBytes + kRecordVersion, version);
    return at + kHeadBytes;
}

} // namespace

// The block lives in one of the engine's work slots, so it belongs to the engine and not to the
// caller. Refusals return null with *size at 0.
const void* RefGetHtData(HT_STRUCT_tag* ht, uint32_t* size) {
    if (size == nullptr) {
        return nullptr;
    }
    *size = 0;
    if (ht == nullptr || ht->color_ht == nullptr) {
        return nullptr;
    }
    WORK_STRUCT_tag& slot = ht->work[COLOR_WORK_ITF_DATA];
    if (slot.handle != nullptr) { // exported before: the same block
        *size = slot.size;
        return slot.address;
    }
    const COLOR_HT_STRUCT_tag& st = *ht->color_ht;
    const LUT_STRUCT& lut = ht->lut[0];
    const int32_t o_type = ht->ht_info.word[pd::kHtOutputType];
    int32_t codes[kPlanes] = {};
    // An output type the engine does not admit gives 0 planes and is refused in the test below.
    const int32_t n = ht_out_colors(o_type, codes);
    // A mask whose property word is not the one the import takes would make a block that no
    // engine can be made from: no export.
    if (n == 0 || st.lut_3d[0] == nullptr || st.dither_mask == nullptr || lut.grid_r != kItfGrid ||
        st.dither_prop.hdr_byte24 != kItfMaskWord) {
        return nullptr;
    }
    const auto& info = *reinterpret_cast<const SmbTotalInfo*>(lut.smb_info);
    Smb2Layout layout[kPlanes] = {};
    int32_t drops[kPlanes][3] = {};
    uint64_t total = 0;
    // The sizing pass. It writes nothing into the block, so a plane without a usable record or
    // with more than three sizes ends the export before memory is taken.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t code = kItfColourCode[i];
        const genB::CC2SmbData* cc = recordOf(info, code);
        const int32_t sizes = st.smb_size_num[i];
        if (cc == nullptr || cc->table < 0 || cc->table >= genB::kSmbMaxTables || sizes < 1 ||
            sizes > 3) {
            return nullptr;
        }
        const genB::SmbDotRateData& t = info.dot_rate[cc->table];
        const uint16_t* conv = isIdentity(cc->level_code) ? nullptr : cc->level_code;
        std::copy_n(t.dot_size, 3, drops[i]);
        layout[i] = smb2_layout(sizes, kLevels, calibOf(lut, code), conv);
        total += kHeadBytes + layout[i].body;
    }
    const uint32_t grid_body = align4_size(uint32_t(kGridLevels) + kItfGrid);
    const uint64_t cells = uint64_t(st.dither_prop.width) * uint64_t(st.dither_prop.height);
    // Rounded up to a multiple of 4 in 64 bits, so that a very large mask reaches the limit test
    // below instead of wrapping.
    const uint64_t mask_body = (kMaskValues + 2 * cells + 3) & ~uint64_t{3};
    const uint64_t lut_body = align4_size(uint32_t(kTableEntries + kLutPoints * size_t(n)));
    // The terms follow the records written below: grid, mask, one start record per plane, the LUT,
    // and a bare header for the end record.
    total += kHeadBytes + grid_body + kHeadBytes + mask_body +
             uint64_t(n) * (kHeadBytes + kStartBytes) + kHeadBytes + lut_body + kHeadBytes;
    if (total > uint64_t(std::numeric_limits<int32_t>::max()) ||
        get_work_mem(&slot, uint32_t(total), 1) != kStatusOk) {
        return nullptr;
    }
    uint8_t* p = static_cast<uint8_t*>(slot.address);
    for (int32_t i = 0; i < n; ++i) {
        // From here p moves by the sizes summed above. A record added or resized in one place and
        // not in the other would run past the block or leave a gap.
        uint8_t* body = p + kHeadBytes;
        genB::write_itf_header(p, kKindDotRate + uint32_t(kItfRecordOrder[i]), layout[i].body);
        writeSlot(body, layout[i], drops[i], st, i);
        p = body + layout[i].body;
    }
    uint8_t* body = record(p, kKindGrid, grid_body, 1);
    put16(body + kGridCount, kItfGrid);
    // The record carries one axis, and the import copies it to all three.
    std::memcpy(body + kGridLevels, lut.axis_r, kItfGrid);
    p = body + grid_body;
    body = record(p, kKindMask, uint32_t(mask_body), 1);
    put16(body + kMaskWidth, st.dither_prop.width);
    put16(body + kMaskHeight, st.dither_prop.height);
    body[kMaskByte8] = 1;
    body[kMaskLayout] = st.dither_prop.hdr_byte24 != 0 ? 1 : 0;
    put16(body + kMaskWord10, st.dither_prop.hdr_byte24);
    for (uint64_t c = 0; c < cells; ++c) {
        // The two repeated cells at the mask's end are not exported; the import makes them again
        // from cells 0 and 1.
        put16(body + kMaskValues + 2 * c, st.dither_mask[c]);
    }
    p = body + mask_body;
    for (int32_t i = 0; i < n; ++i) {
        body = record(p, kKindStart + uint32_t(kItfRecordOrder[i]), kStartBytes, 1);
        const HV_STRUCT_tag& o = st.dither_prop.offset[planeOfSlot(i)];
        put16(body + kStartH, o.h);
        put16(body + kStartV, o.v);
        p = body + kStartBytes;
    }
    body = record(p, kKindColour, uint32_t(lut_body), 1);
    body[kTableEntryBytes] = uint8_t(n);
    body[kTableOutputType] = uint8_t(o_type);
    put16(body + kTableGrid, kItfGrid);
    const int32_t words = packedWords(n);
    uint8_t* out = body + kTableEntries;
    for (size_t point = 0; point < kLutPoints; ++point, out += n) {
        const uint32_t* w = st.lut_3d[0] + point * size_t(words);
        for (int32_t j = 0; j < 4 * words; ++j) {
            if (const int32_t at = lutOrder(n, j); at >= 0) {
                // The first byte of a point sits in the top bits of its word: j = 5 takes word 1
                // shifted right by 16. Each point reads 4 * words bytes and writes n.
                out[at] = uint8_t(w[j / 4] >> (24 - 8 * (j % 4)));
            }
        }
    }
    p = body + lut_body;
    // The end record has no body, so its header is the last thing in the block.
    genB::write_itf_header(p, kKindEnd, 0);
    *size = uint32_t(total);
    return slot.address;
}

// --- The colour engine's import -----------------------------------------------------------------

namespace {

// The context importRow receives through a void pointer. It is a local of BrsInfInitialize2, so it
// must not be used after that call returns.
struct ImportRows {
    const SlutSml* sml;
    const uint8_t* measured;
    size_t measured_len;
};

int importRow(void* context, int32_t i, int32_t* row) {
    const auto& r = *static_cast<const ImportRows*>(context);
    return e3smb_calib(row, r.sml[i], r.measured, r.measured_len) == kStatusOk
               ? 0
               : kStatusBadResource;
}

// Measured values count as given unless their values are all 0 (or they state none).
bool anyMeasured(const uint8_t* measured, size_t len) {
    if (measured == nullptr || len < 2) {
        return false;
    }
    // The same values calibrateRow can use: a count byte of 13 covers bytes 3 to 14, or fewer if
    // the buffer is shorter.
    const size_t end = std::min(len, size_t(measured[1]) + 2);
    for (size_t i = 3; i < end; ++i) {
        if (measured[i] != 0) {
            return true;
        }
    }
    return false;
}

int32_t clampInk(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, kFullScale));
}

bool isPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Fills a fresh engine step by step and returns at the first refusal, leaving it partly built.
// RefInitFromHtData deletes it then, which is why memory taken here goes into the engine's own
// work slots.
int32_t buildFromBlock(HT_STRUCT_tag* ht, const SlutData& d, const uint8_t* measured,
                       size_t measured_len, void* param1, void* param2) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    if (d.kind != int32_t(kKindColour) ||
        (d.ink_num != 1 && d.ink_num != 4 && d.ink_num != 8 && d.ink_num != 10) ||
        d.grid_num != kItfGrid) {
        return kStatusBadResource;
    }
    if (d.lut_data == nullptr) {
        return kStatusBadArgument;
    }
    // The LUT: the block's points packed into words as the LUT step packs them.
    int32_t codes[kPlanes] = {};
    // The plane count of the output type has to agree with the ink count the block states, because
    // the loops below use one and the grid record the other.
    const int32_t planes = ht_out_colors(d.o_type, codes);
    if (planes != 1 && planes != 4 && planes != 8 && planes != 10) {
        return kStatusBadArgument;
    }
    // The test above left a nonzero plane count to divide by. Ten inks need 2621440 bytes of
    // points.
    if (planes != d.ink_num || d.lut_bytes / size_t(planes) < kLutPoints) {
        return kStatusBadResource;
    }
    WORK_STRUCT_tag& lut_slot = ht->work[COLOR_WORK_LUT];
    if (int32_t rc = get_work_mem(&lut_slot, kPackedLutBytes, 1); rc != kStatusOk) {
        return rc;
    }
    auto* lut = static_cast<uint32_t*>(lut_slot.address);
    // The raw points are copied to the start of the slot and packed in place. The slot is sized
    // for three words a point, so the ten-ink case fits as well, growing from 10 to 12 bytes a
    // point.
    std::memcpy(lut, d.lut_data, kLutPoints * size_t(planes));
    if (int32_t rc = pack_lut_points(lut, planes); rc != kStatusOk) {
        return rc;
    }
    st->lut_3d[0] = st->lut_3d[1] = lut;
    // Rounded up to whole words: 1 ink gives 4 bytes, 10 inks give 12.
    st->lut_point_bytes = int32_t(align4_size(uint32_t(d.ink_num)));
    ht->ht_info.word[pd::kHtOutputType] = d.o_type;

    // The dither matrix, with the two cells the walk reads past its end.
    const int32_t w = d.dither_w, h = d.dither_h;
    if (d.dither_cells == nullptr) {
        return kStatusBadArgument;
    }
    // RefGetHtData makes the same test of the mask word, so that it does not write a block this
    // line would refuse.
    if (d.dither_flag2 > 1 || d.dither_word != kItfMaskWord || !isPowerOfTwo(w) ||
        !isPowerOfTwo(h) || h < 2) {
        return kStatusBadResource;
    }
    const size_t cells = size_t(w) * size_t(h);
    WORK_STRUCT_tag& mask_slot = ht->work[COLOR_WORK_DITHER_MASK];
    if (int32_t rc = get_work_mem(&mask_slot, uint32_t(cells * 2 + 4), 1); rc != kStatusOk) {
        return rc;
    }
    auto* mask = static_cast<int16_t*>(mask_slot.address);
    for (size_t c = 0; c < cells; ++c) {
        mask[c] = hl::LoadLEI16(d.dither_cells + 2 * c);
    }
    // A height of at least 2 guarantees that there is a cell 1 to repeat.
    mask[cells] = mask[0];
    mask[cells + 1] = mask[1];
    st->dither_mask = mask;
    st->dither_prop.width = w;
    st->dither_prop.height = h;
    st->dither_prop.hdr_byte24 = d.dither_word;

    // The dot-size tables, made cumulative as the dot-size step makes them; three sizes in the
    // first table make the engine two-bit.
    const int32_t bits = d.sml[0].dot_num == 3 ? 2 : 1;
    for (int32_t i = 0; i < planes; ++i) {
        const SlutSml& t = d.sml[i];
        // read_smb_data also accepts 512 levels, but the engine's tables have kLevels rows, so
        // such a record stops here.
        if (t.dot_num < 1 || t.dot_num > 3 || t.levels != kLevels || t.table == nullptr) {
            return kStatusBadResource;
        }
        for (int32_t v = 0; v < kLevels; ++v) {
            int32_t r[3] = {};
            for (int32_t k = 0; k < t.dot_num; ++k) {
                const size_t at = 2 * (size_t(v) * size_t(t.dot_num) + size_t(k));
                r[k] = clampInk(hl::LoadLE16(t.table + at));
            }
            for (int32_t k = 0; k < 8; ++k) {
                // Slots above the first three are cleared, as a record holds at most three sizes.
                st->smb_ratio[i][v][k] = k < 3 ? uint32_t(r[k]) : 0;
            }
            SMB_STRUCT_tag& e = st->smb[i][1][v];
            e = {r[0], r[1], r[2]};
            if (bits == 1) {
                if (t.dot_num == 1) {
                    e.m = e.b = e.s;
                } else if (t.dot_num == 2) {
                    e.s = clampInk(int64_t(e.s) + e.m);
                    e.b = 0;
                }
            } else {
                // The same sums in the same order as in alt_set_color_smb_tbl, so that both ways
                // of set-up give the same thresholds. Rates of 3000, 1500 and 500 add up to 5000
                // and s is held at 4080, while m becomes 2000.
                e.s = clampInk(int64_t(e.s) + e.m + e.b);
                e.m = clampInk(int64_t(e.m) + e.b);
            }
        }
        st->smb_size_num[i] = t.dot_num;
        if (t.sub_kind == 2) {
            st->smb_kind = 5;
        }
    }
    // Has to follow the loop above, since color_rebuild_smb works from this copy in every band.
    copy_smb_org(st);

    // The planes' colour codes and their table indices.
    if (get_ink_num(d.o_type, &st->ink_num, st->ink_code) != kStatusOk) {
        return kStatusBadArgument;
    }
    int32_t by_index[kPlanes] = {};
    for (int32_t p = 0; p < st->ink_num; ++p) {
        const int32_t i = get_smb_tbl_idx(st->ink_code[p]);
        // by_index is passed on with ink_num entries, so an index beyond them would leave one
        // plane's code out and a gap in the list.
        if (i < 0 || i >= st->ink_num) {
            return kStatusBadResource;
        }
        by_index[i] = st->ink_code[p];
    }

    // The brightness-correction record: each table's row moved by the measured values.
    const bool given = anyMeasured(measured, measured_len);
    int32_t error = 0, held = 0;
    st->brs = BrsInfInitialize2(&error, &held, by_index, st->ink_num, d.sml,
                                given ? measured : nullptr, given ? measured_len : 0, param1,
                                param2);
    if (st->brs == nullptr) {
        // The error reported by the builder is passed on when there is one.
        return error != 0 ? error : kStatusBadArgument;
    }

    ht->ht_kind = genB::color_halftone_new_select_halftone_type(bits);
    if (ht->ht_kind < 0) {
        return kStatusBadResource;
    }
    st->output_bit_per_color = bits;
    ht->ht_info.word[pd::kHtBitsPerDot] = bits;

    // The grid levels: the input levels' grid positions, and the LUT record's grid for a later
    // export.
    if (d.grid_points != kItfGrid || d.grid_levels == nullptr || d.grid_levels[0] != 0 ||
        d.grid_levels[kItfGrid - 1] != 255) {
        return kStatusBadResource;
    }
    for (int32_t i = 1; i < kItfGrid; ++i) {
        // Levels may repeat but not fall: 0, 4, 4, 8 passes and 0, 8, 4 does not. Together with
        // the end tests, the axis covers the whole range 0 to 255.
        if (d.grid_levels[i] < d.grid_levels[i - 1]) {
            return kStatusBadResource;
        }
    }
    genB::set_color_pre_tbl_thresh(st->level_to_grid, d.grid_levels);
    LUT_STRUCT& rec = ht->lut[0];
    rec.outputs = d.ink_num;
    rec.grid_r = rec.grid_g = rec.grid_b = kItfGrid;
    std::memcpy(rec.axis_r, d.grid_levels, kItfGrid);
    std::memcpy(rec.axis_g, d.grid_levels, kItfGrid);
    std::memcpy(rec.axis_b, d.grid_levels, kItfGrid);
    // Copied after the last change to lut[0], so that both LUT records describe the same grid.
    ht->lut[1] = ht->lut[0];

    for (int32_t i = 0; i < planes; ++i) {
        // The start records are held in slot order with black first, so slot 0 sets plane 3.
        st->dither_prop.offset[planeOfSlot(i)] = {d.dt_offs[i].h, d.dt_offs[i].v};
    }
    st->inline_convert = 1;
    init_border_info_struct(st);
    init_v_border_info_struct(&st->v_border);
    return kStatusOk;
}

} // namespace

genB::BrsInfData* BrsInfInitialize2(int32_t* error, int32_t* size, const int32_t* codes,
                                    int32_t count, const SlutSml* sml, const uint8_t* measured,
                                    size_t measured_len, void* param1, void* param2) {
    // importRow indexes the records without a test of its own, so null is turned away here.
    if (sml == nullptr) {
        if (error != nullptr) {
            *error = kStatusBadArgument;
        }
        return nullptr;
    }
    ImportRows rows{sml, measured, measured_len};
    return genB::BrsInfInitializeWith(error, size, codes, count, importRow, &rows, param1,
                                      param2);
}

// Clears *engine before anything else can fail, so the caller gets either a finished engine or
// null with a status.
int32_t RefInitFromHtData(HT_STRUCT_tag** engine, const SlutData* data, const uint8_t* measured,
                          size_t measured_len, void* param1, void* param2) {
    if (engine == nullptr) {
        return kStatusBadArgument;
    }
    *engine = nullptr;
    if (data == nullptr) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t rc = kStatusOk;
    auto* ht = static_cast<HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(HT_STRUCT_tag)), 1));
    if (ht == nullptr) {
        return rc != kStatusOk ? rc : kStatusAllocFailed;
    }
    // The handle of the engine's own allocation is kept inside it, as this function has no other
    // place to hand it on.
    ht->self_handle = handle;
    ht->lut_num = 1;
    // The slots are set up before the first get_work_mem and before the failure path, which passes
    // the engine with all its slots to Refine_HalftoneDelete.
    for (WORK_STRUCT_tag& slot : ht->work) {
        init_workstruct(&slot);
    }
    rc = get_work_mem(&ht->work[COLOR_WORK_COLOR_HT_STRUCT], sizeof(COLOR_HT_STRUCT_tag), 1);
    if (rc == kStatusOk) {
        ht->color_ht =
            static_cast<COLOR_HT_STRUCT_tag*>(ht->work[COLOR_WORK_COLOR_HT_STRUCT].address);
        rc = buildFromBlock(ht, *data, measured, measured_len, param1, param2);
    }
    // The single clean-up point for a failed state allocation and for each refusal in
    // buildFromBlock.
    if (rc != kStatusOk) {
        Refine_HalftoneDelete(ht);
        return rc;
    }
    *engine = ht;
    return kStatusOk;
}

} // namespace hl::genA

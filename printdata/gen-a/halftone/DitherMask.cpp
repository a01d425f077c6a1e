/*
 * Reads the dither matrix and the dither offsets from byte resources into the colour engine's
 * working state. set_dither_matrix lets read_dither_matrix check the header and fill the engine's
 * mask size and start offsets, then sizes a work slot from them and has the cells loaded into it.
 * set_dither_offset later replaces those start offsets with fractions of the mask size, so it
 * depends on the width and height the matrix step left behind. Lengths are checked before the
 * bytes they cover are read, and a refused resource leaves the engine's mask properties as they
 * were.
 */
#include "gen-a/halftone/DitherMask.h"

#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/ByteOrder.h"

#include <cstring>

namespace hl::genA {

namespace {

namespace dm = genB::dithermask;
namespace doff = genB::ditheroffset;

bool isPowerOfTwo(int32_t v) {
    // v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. The first test
    // keeps out 0, which would pass the second.
    return v > 0 && (v & (v - 1)) == 0;
}

// Where a version's offset table for an ink count lies and how many entries it holds; entries
// 0 for an ink count without a table (one ink), or offset 0 for a count the version refuses.
struct OffsetTable {
    size_t at;
    int32_t entries;
};

OffsetTable offsetTable(int32_t version, int32_t ink_num) {
    const bool v2 = version == 2;
    switch (ink_num) {
    case 1:
        // The 1 just has to differ from 0, which the caller takes as a refusal; with no entries
        // nothing is read from there.
        return {1, 0};
    case 4:
        return {v2 ? dm::kV2Starts4 : dm::kV1Starts4, 4};
    case 6:
        return {v2 ? dm::kV2Starts6 : dm::kV1Starts6, 6};
    case 7:
        return {v2 ? dm::kV2Starts7 : dm::kV1Starts7, 7};
    case 8:
    case 10:
        // Ten inks read the same eight entries as eight inks; planes 8 and 9 are filled in by
        // read_dither_matrix.
        return {v2 ? dm::kV2Starts8 : 0, 8};
    default:
        return {0, 0};
    }
}

// Planes 8 and 9 of the ten-ink engine start at fixed pairs.
constexpr HV_STRUCT_tag kPlane8Offset = {100, 70};
constexpr HV_STRUCT_tag kPlane9Offset = {250, 110};

// The plane a dither-offset record sets (the records are in dot-size slot order).
constexpr int32_t planeOfRecord(int32_t k) {
    // From four records on this is a permutation (0, 1, 2, 3 go to 3, 0, 1, 2), so no two records
    // set the same plane.
    return k == 0 ? 3 : k < 4 ? k - 1 : k;
}

} // namespace

int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num) {
    // The length test has to come first, because the tag and format reads rely on it.
    if (res == nullptr || len < dm::kHeaderBytes ||
        std::memcmp(res + dm::kTag, genB::kMatrixTag, 4) != 0 ||
        res[dm::kFormat] != dm::kFormatValue) {
        return pd::kStatusBadResource;
    }
    switch (res[dm::kVersion]) {
    case 1:
        return ink_num <= 7 ? pd::kStatusOk : pd::kStatusBadResource;
    case 2:
        return res[dm::kLayout] == 0 ? pd::kStatusOk : pd::kStatusBadResource;
    default:
        return pd::kStatusBadResource;
    }
}

int32_t read_dither_matrix(const uint8_t* res, size_t len, int32_t ink_num,
                           DITHER_MASK_PROPERTY_STRUCT_tag* prop, DitherCells* cells) {
    if (check_dither_mask_resource(res, len, ink_num) != pd::kStatusOk) {
        return pd::kStatusBadResource;
    }
    const int32_t version = res[dm::kVersion];
    const OffsetTable table = offsetTable(version, ink_num);
    const int32_t w = hl::LoadLEI16(res + dm::kWidth);
    const int32_t h = hl::LoadLEI16(res + dm::kHeight);
    const int32_t data_at = hl::LoadLEI16(res + dm::kDataOffset);
    // check_dither_mask_resource holds this byte at 0 for version 2, so interleaved cells can
    // occur in version 1 alone.
    const bool interleaved = res[dm::kLayout] == 1;
    // The index arithmetic wraps rows with H - 2 and the walk with W x H - 1.
    if (table.at == 0 || table.at + dm::kStartBytes * size_t(table.entries) > len ||
        !isPowerOfTwo(w) || !isPowerOfTwo(h) || h < 2 || data_at < 0) {
        return pd::kStatusBadResource;
    }
    // Both sides are signed 16-bit powers of two, so at most 16384 each. The product is at most
    // 2^28 and its byte size still fits 32 bits.
    const size_t count = size_t(w) * size_t(h);
    const size_t stored = interleaved ? count + 2 : count; // the wrap cells stored with them
    // The bytes left after data_at are halved instead of the cell count doubled. An interleaved 64
    // x 64 mask needs 4098 cells, so 8196 bytes.
    if (res[dm::kValueSize] != 2 || size_t(data_at) > len || (len - size_t(data_at)) / 2 < stored ||
        (interleaved && res[dm::kByte23] != 0)) {
        return pd::kStatusBadResource;
    }
    const uint8_t* data = res + data_at;
    if (!interleaved) {
        for (size_t i = 0; i < count; ++i) {
            if (hl::LoadLEI16(data + 2 * i) < 0) {
                return pd::kStatusBadResource;
            }
        }
    }

    // Writing starts here, after the last refusal, since set_dither_matrix passes the engine's
    // live properties as prop.
    prop->width = w;
    prop->height = h;
    prop->hdr_byte24 = res[dm::kV2FlagB];
    if (ink_num == 1) {
        prop->offset[3] = HV_STRUCT_tag{0, 0};
    }
    for (int32_t p = 0; p < table.entries; ++p) {
        const uint8_t* e = res + table.at + dm::kStartBytes * size_t(p);
        prop->offset[p] = HV_STRUCT_tag{hl::LoadLEI16(e), hl::LoadLEI16(e + 2)};
    }
    if (ink_num == 10) {
        prop->offset[8] = kPlane8Offset;
        prop->offset[9] = kPlane9Offset;
    }
    *cells = DitherCells{data, interleaved};
    return pd::kStatusOk;
}

int32_t set_dither_matrix(HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    DitherCells cells{};
    const int32_t read = read_dither_matrix(res, len, st->ink_num, &st->dither_prop, &cells);
    if (read != pd::kStatusOk) {
        return read;
    }
    const DITHER_MASK_PROPERTY_STRUCT_tag& prop = st->dither_prop;
    WORK_STRUCT_tag& slot = ht->work[COLOR_WORK_DITHER_MASK];
    // Two bytes a cell and 4 more for the two repeated cells: a 128 x 128 mask takes 32772 bytes.
    const int32_t rc =
        pd::get_work_mem(&slot, uint32_t(size_t(prop.width) * size_t(prop.height) * 2 + 4), 1);
    if (rc != pd::kStatusOk) {
        // The size in dither_prop is already the new one here, so the mask pointer is cleared
        // rather than left on cells of another size. RefGetHtData refuses to export while it is
        // null.
        st->dither_mask = nullptr;
        return rc;
    }
    st->dither_mask = static_cast<int16_t*>(slot.address);
    genB::load_dither_mask_cells(cells.data, prop.width, prop.height, cells.interleaved,
                                 st->dither_mask);
    return pd::kStatusOk;
}

void set_dither_offset_data(const uint8_t* record, int32_t w, int32_t h, HV_STRUCT_tag* out) {
    // Base plus size * num / den, multiplied first so that the fraction survives: base 3, 1/4 and
    // size 128 give 35. A zero denominator gives the base alone. The sum is not reduced to the
    // mask size.
    auto part = [&](size_t num, size_t den, size_t base, int32_t size) {
        const int32_t d = record[den];
        return int32_t(record[base]) + (d == 0 ? 0 : size * int32_t(record[num]) / d);
    };
    out->h = part(doff::kHNum, doff::kHDen, doff::kHBase, w);
    out->v = part(doff::kVNum, doff::kVDen, doff::kVBase, h);
}

int32_t set_dither_offset(HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    if (res == nullptr || len < doff::kHeaderBytes ||
        std::memcmp(res + doff::kTag, doff::kTagValue, 4) != 0 ||
        hl::LoadLE32(res + doff::kVersion) != doff::kVersionValue) {
        return pd::kStatusBadResource;
    }
    const uint32_t at = hl::LoadLE32(res + doff::kRecords);
    // A stored count above 0x7FFFFFFF turns negative in this cast and so fails the next test.
    const auto count = int32_t(hl::LoadLE32(res + doff::kCount));
    if (count < st->ink_num) {
        return pd::kStatusBadResource;
    }
    const int32_t n = st->ink_num;
    if (n != 4 && n != 8 && n != 10) {
        return pd::kStatusOk;
    }
    // The first test keeps len - at from wrapping below zero for the second.
    if (at > len || (len - at) / doff::kRecordBytes < size_t(n)) {
        return pd::kStatusBadResource;
    }
    DITHER_MASK_PROPERTY_STRUCT_tag& prop = st->dither_prop;
    for (int32_t k = 0; k < n; ++k) {
        set_dither_offset_data(res + at + doff::kRecordBytes * size_t(k), prop.width, prop.height,
                               &prop.offset[planeOfRecord(k)]);
    }
    return pd::kStatusOk;
}

} // namespace hl::genA

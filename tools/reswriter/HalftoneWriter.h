// Writers of the colour halftone formats: the dither-mask resource (versions 1 and 2) and the
// halftone-data block with its records.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/HtDataLayout.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace hl::res {

using Bytes = std::vector<uint8_t>;
using StartList = std::vector<std::pair<int16_t, int16_t>>; // (h, v) per ink plane

struct DitherMaskRes {
    int32_t version = 2;      // 1 or 2
    bool interleaved = false; // version 1 only: values stored by row pairs (layout byte 1)
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int16_t> rows; // width x height values, row after row
    uint8_t flag_a = 0;
    uint8_t flag_b = 2; // version 1 without interleaving: the layout byte, so not 1
    uint8_t format = 3;
    uint8_t value_size = 2;
    uint8_t byte23 = 0;
    uint8_t byte25_v2 = 0; // version 2: must be 0 for the reader
    std::array<uint8_t, 4> tag = std::to_array(genB::kMatrixTag);
    StartList starts4, starts6, starts7, starts8; // 4, 6, 7, 8 pairs (8: version 2 only)
    int32_t data_offset = -1;                     // -1: right after the start lists
};

// The resource bytes; interleaved data gets the two repeated entries at its end.
Bytes WriteDitherMask(const DitherMaskRes& m);
// Row-major values stored by row pairs (row r, column c at (r - r%2)*w + 2c + r%2), plus the
// first two entries again.
std::vector<int16_t> InterleaveMask(const std::vector<int16_t>& rows, int32_t width,
                                    int32_t height);

// The dither-offset resource of generation A: one record per plane, in dot-size slot order
// (record 0 sets plane 3, records 1 to 3 planes 0 to 2, record k of 4 and more plane k).
struct DitherOffsetRecord {
    uint8_t h_num = 0, h_den = 0, h_base = 0;
    uint8_t v_num = 0, v_den = 0, v_base = 0;
};
struct DitherOffsetRes {
    std::vector<DitherOffsetRecord> records;
    uint32_t version = genB::ditheroffset::kVersionValue;
    int32_t count = -1; // the record count written; -1: the records' own
    std::array<uint8_t, 4> tag = std::to_array(genB::ditheroffset::kTagValue);
};
// The resource bytes: the header, then the records.
Bytes WriteDitherOffset(const DitherOffsetRes& r);

// ---- Halftone-data block ------------------------------------------------------------------------

struct HtRecord {
    uint32_t kind = 0;
    Bytes data;
};

// Dot-rate record: `rates` holds rows x size_num values.
HtRecord HtDotRateRecord(int32_t itf_colour_index, int32_t size_num,
                         const std::vector<uint16_t>& rates, int32_t rows = 256,
                         int32_t full_scale = genB::htdata::kFullScale);
HtRecord HtGridRecord(const std::vector<uint8_t>& levels);
// Mask record from values already in stored (row-pair) order, without the repeated entries.
HtRecord HtMaskRecord(int32_t width, int32_t height, const std::vector<int16_t>& stored,
                      uint8_t layout_byte = 1, uint16_t word10 = 2);
HtRecord HtStartRecord(int32_t itf_colour_index, uint16_t h, uint16_t v);
// Colour-table record of g^3 entries of eight ink bytes each (written in ink order).
HtRecord HtColourTableRecord(int32_t g, uint8_t output_type, const std::vector<uint8_t>& inks8,
                             uint32_t kind = genB::htdata::kKindColour);
// The records one after the other, then the end record.
Bytes WriteHtData(const std::vector<HtRecord>& records);

} // namespace hl::res

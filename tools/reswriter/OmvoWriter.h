// Writers of the monochrome-photo engine's own resources: the LUT-ID text, the tagged LUT, the
// IC standard-id text, the ink-ID curve and the new ink-ID resource. Its dot-size resources
// (versions 3 and 4), dither matrices (version 2, paired rows) and dot-size id configuration
// are written by WriteSmbV3 / WriteSmbV4 (DotSizeWriter.h), WriteDitherMask (HalftoneWriter.h)
// and WriteConfigV1 (DotSizeWriter.h).
#pragma once

#include "reswriter/DotSizeWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hl::res {

using Bytes = std::vector<uint8_t>;

// LUT-ID text: the version line, a skipped line, the column header, the rows (tokens as
// written), the closing "//" line and the three name lists.
struct OmvoLutIdText {
    int32_t version = 520;
    std::vector<std::string> columns{"CMM-ID",  "INK-ID", "SMB-ID",  "ubec_dither",
                                     "Halftone", "media", "H-RES",   "V-RES",
                                     "DocType",  "subType", "OUT_BIT", "ink_set", "Micro"};
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> halftones{"HT0", "HT1", "HT2", "HT3"};
    std::string media_base; // written before the media names when not empty
    std::vector<std::string> media{"PLAIN", "PHOTO"};
    std::vector<std::string> doc_types{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "MONO"};
};
std::string WriteOmvoLutIdText(const OmvoLutIdText& t);

// The tagged LUT resource. Blocks are written in this order; an empty `omit` list writes all.
struct OmvoLut {
    int32_t resource_type = 8;
    int32_t model = 4;
    uint16_t h_res = 720, v_res = 720, media = 1;
    std::array<uint16_t, 6> ink_duty{};
    uint16_t ink_duty_total = 0;
    std::array<uint16_t, 11> duty_ext{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0};
    std::array<uint16_t, 2> double_gamma{};
    int32_t target_gamma = 0;
    uint8_t lut_kind = 0, color_count = 8, lut_option = 0, max_sel = 3;
    int16_t base_gamma = 220;
    std::vector<uint8_t> ink_codes{1, 4, 2, 5, 3, 0, 7, 11};
    std::vector<std::vector<uint16_t>> rows; // levels rows of ink_codes.size() amounts
    std::array<uint8_t, 5> encd{};
    // "ctcn": form 4 writes the ranges, positions and rates.
    uint8_t ctcn_count = 8, ctcn_color_count = 8, ctcn_form = 4, rate_unit = 1;
    std::array<uint8_t, 8> ctcn_codes{1, 2, 3, 0, 4, 5, 7, 11};
    std::array<std::array<int16_t, 2>, 3> ranges{{{75, -75}, {75, -75}, {75, -75}}}; // max, min
    std::array<std::array<int16_t, 4>, 8> positions{}; // in ctcn_codes order
    std::array<std::array<int16_t, 6>, 8> rates{};
    std::vector<std::string> omit; // tags not to write
};
Bytes WriteOmvoLut(const OmvoLut& l);
// The rows of a table rising linearly: ink l at level r is r * step[l].
std::vector<std::vector<uint16_t>> OmvoRampRows(const std::vector<uint16_t>& step,
                                                int32_t levels = 256);

// IC standard-id text.
struct OmvoIcText {
    int32_t ink_num = 8;
    std::vector<std::vector<int32_t>> std_ids; // id_row rows of ink_num ids
    std::vector<std::string> color_cnv{"9::0:1:2:3:4:5:6:7"};
    int32_t id_step = 1, id_lowest = 0, rank_lower = 0, rank_upper = 0, nc_range = 1;
    std::vector<std::string> modes{"* * single n 1 &"};
};
std::string WriteOmvoIcText(const OmvoIcText& t);

// Ink-ID curve: "omvo", the x positions, then the rows of y values.
Bytes WriteOmvoInkIdCurve(const std::vector<uint16_t>& x,
                          const std::vector<std::vector<uint16_t>>& rows);

// New ink-ID resource: the rate resource form (WriteRateResource) with its value range 0 to 255
// and three channels per entry; `method` 0 tables, 1 lines.
Bytes WriteOmvoNewInkId(int32_t method, const std::vector<RateEntry>& entries);

// The "CW:" ink-ID strings of option 512: each string's ids, the kind character, 254 after each
// string and 255 at the end.
Bytes OmvoInkIdOption(char kind, const std::vector<std::vector<int8_t>>& rows);
// Option 514: byte 1 the id count plus one, the ids from byte 3.
Bytes OmvoSmbIdxOption(const std::vector<uint8_t>& ids);

// The tone LUT of generation A's monochrome-photo colour management: the version text at 16
// ("5000" or "5100"), the block count at 20, the directory from 24, then the blocks "inkd"
// (version 5100: item ids and u16 values), "omvo" (the tone block and its rows) and, when
// `ctcn_kind` is not 0, "ctcn" (kind 4 writes the unit, the codes, the ranges, and a position
// and a rate record per code).
struct OmvoLutA {
    std::string version = "5100";
    std::vector<std::pair<uint8_t, uint16_t>> duty_items{{20, 255}}; // item 20: ink-limit word
    uint8_t kind = 0, count = 1, byte11 = 0, limit_index = 3;
    int16_t target_gamma = 220;
    std::vector<uint8_t> ink_codes{1, 4, 2, 5, 3, 0, 7, 11};
    std::vector<uint8_t> level_pos;          // one a row; empty: 0, 1, ...
    std::vector<std::vector<uint16_t>> rows; // levels rows of ink_codes.size() amounts
    uint8_t ctcn_kind = 0, rate_unit = 1;
    std::array<std::array<int16_t, 2>, 3> ranges{{{75, -75}, {75, -75}, {75, -75}}}; // max, min
    std::vector<std::array<int16_t, 4>> positions; // by ink code of ink_codes; empty: zeros
    std::vector<std::array<int16_t, 6>> rates;
};
Bytes WriteOmvoLutA(const OmvoLutA& l);

} // namespace hl::res

// Writers of the microweave engine's resources (sequences of signed 16-bit little-endian values
// in the layouts of microweave/MwLayout.h), for tests and the resource generator.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace hl::res {

using MwRow = std::vector<int16_t>;

// The values as little-endian bytes.
std::vector<uint8_t> MwBytes(const MwRow& values);
// Row length, then the rows (print-mode, extended-set, head-offset, slant, required-mode and
// command-set tables). Every row must have `row_length` values.
std::vector<uint8_t> WriteMwTable(int16_t row_length, const std::vector<MwRow>& rows);
// Row count, then the rows (print-mode key tables).
std::vector<uint8_t> WriteMwKeyTable(const std::vector<MwRow>& rows);
// Entry count, then the entries (driver-dependent values, command settings).
std::vector<uint8_t> WriteMwEntries(const MwRow& entries);
// Block count, then (id, count, values) per block (feed and mask patterns, firm masks).
std::vector<uint8_t> WriteMwBlocks(const std::vector<std::pair<int16_t, MwRow>>& blocks);
// Six-phase print-mode table: (id, six rows) per block, then a negative id.
std::vector<uint8_t> WriteMwSixPhase(const std::vector<std::pair<int16_t, std::vector<MwRow>>>& b);
// Mode-index folding: row count, then (family, kind, indices) per row.
struct MwFoldRow {
    int16_t family;
    int16_t kind;
    MwRow indices;
};
std::vector<uint8_t> WriteMwFold(const std::vector<MwFoldRow>& rows);

// Dot-mask tables for 1 or 2 bits per dot: pass part r of a division into M parts prints the
// dots of mask byte q(M, r) of every source byte (M = 2: the odd or even dots; M = 4: every
// fourth dot; M = 8: one dot), packing the dots of M source bytes into one byte in dot order.
std::vector<uint8_t> WriteMwMaskTables(int32_t bits_per_dot);
// The mask byte of part `row` of a division into `parts` (1 bit per dot: 2, 4 or 8 parts;
// 2 bits: 2 or 4 parts).
uint8_t MwPartMask(int32_t bits_per_dot, int32_t parts, int32_t row);

// One row of the single-phase print-mode table, by field.
struct MwModeRow {
    int16_t nzl_main = 0, nzl_pol = 0, nzl_skip = 0, nzl_spare = 0;
    int16_t header_feed = -4, header_mask = -1;
    int16_t microweave_feed = -1, microweave_mask = -1;
    int16_t footer_feed = -4, footer_mask = -1, footer_end_rule = 104;
    int16_t overlap = -1, nzl_pol2 = -1, mask_count = -1, microweave_end_rule = -1;
    int16_t header_passes = -1, roll_override = -1, skip_blank = -1;
    int16_t appended_a = -1, appended_b = -1;
};
MwRow MwModeRowValues(const MwModeRow& r);

// One row of a six-phase block (one process status), by field; the defaults give a status
// without nozzles or passes.
struct MwSixPhaseRow {
    int16_t nzl_main = 0, nzl_pol = 0, nzl_skip = 0, nzl_spare = 0, nzl_pol2 = 0;
    int16_t overlap = -1, feed = -9, mask = -1, mask_count = -1, passes = 0, end_rule = 0;
    int16_t appended_a = -1, appended_b = -1;
};
MwRow MwSixPhaseRowValues(const MwSixPhaseRow& r);

// One row of a print-mode key table 00 or XX, by field; `extra` holds a layout's extra values.
struct MwKeyRow {
    int16_t paper = -1, h_res = 0, v_res = 0, microweave = 1, variant = -1, first_mode = 0;
    int16_t command_code = 0, bits_per_dot = 0, divisor = 0, second_mode = -1;
    int16_t command_byte = 0, paper_feed = -1, command_code_b = 0;
    MwRow extra;
};
MwRow MwKeyRowValues(const MwKeyRow& r);

} // namespace hl::res

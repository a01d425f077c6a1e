#pragma once

// The header of a calibration record, as the application writes it and the print-data plug-ins
// read it: 40 little-endian unsigned 32-bit words (160 bytes); after it the information block,
// the measured values and one table of 256 unsigned 16-bit entries per ink. Offsets are bytes
// from the start of the record.

#include <cstddef>
#include <cstdint>

namespace hl::calibrecord {

inline constexpr std::size_t kSize = 0;       // u32 record bytes
inline constexpr std::size_t kVersion = 8;    // u32, kVersion400
inline constexpr std::size_t kEntries = 16;   // u32 entries per table, kTableEntries
inline constexpr std::size_t kTableType = 20; // u32, kTableType12
inline constexpr std::size_t kInkCount = 24;  // u32
inline constexpr std::size_t kInks = 32;      // per ink: u32 table offset, u32 ink code
inline constexpr std::size_t kInkBytes = 8;
inline constexpr std::size_t kInkCode = 4; // within an ink entry
inline constexpr std::size_t kHeaderBytes = 160;

// The largest record: the record without measurements (510 bytes), a chart of 65 535 patches of
// 24 bytes each (the header has room for no more) and 16 tables. A larger file is no record.
inline constexpr std::size_t kMaxRecordBytes = 510 + 24 * 65535 + 512 * 16;

inline constexpr std::uint32_t kVersion400 = 400;
inline constexpr std::uint32_t kTableEntries = 256;
inline constexpr std::uint32_t kTableType12 = 12;

} // namespace hl::calibrecord

// The bytes of a "CalibInfo pref" pointer file, which tells the printer driver
// which record file holds the calibration of a printer and calibration index.
// The application writes these files and the data remover reads them, so the
// layout lives here, beside both.
//
// Big-endian: the apply word, the length N of the path text with its
// terminating zero, then the record path in colon form (UTF-8, N bytes,
// zero-terminated). The colon form starts at the data root's own folder name
// ("MIRAL HueLedger:Data:..."), whatever lies above the data root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::calibinfo {

inline constexpr char kFileName[] = "CalibInfo pref";

inline constexpr std::size_t kApply = 0;      // u32 BE: 1 applied, 0 not
inline constexpr std::size_t kPathLength = 4; // u32 BE: path bytes with the zero
inline constexpr std::size_t kPath = 8;       // text N, zero-terminated
inline constexpr std::size_t kHeaderSize = 8;

// The largest pointer file a reader takes in: far beyond any record path, so
// anything larger is not a pointer file of ours.
inline constexpr std::size_t kMaxFileSize = 64 * 1024;

struct Pointer {
    std::uint32_t apply = 0;
    std::string path; // colon form
};

std::vector<std::uint8_t> Encode(std::uint32_t apply, std::string_view colonPath);

// None for fewer than 8 bytes or a length that runs past the end; the path
// ends at its first zero byte.
std::optional<Pointer> Decode(std::span<const std::uint8_t> bytes);

} // namespace hl::calibinfo

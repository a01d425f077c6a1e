// Property-list files (XML or binary) read into and written from value trees.
//
// Every value type maps to its property-list counterpart; null has none, so a
// tree holding a null anywhere cannot be written. Limits of the format as
// written here:
// - integers are signed 64-bit; a stored integer above that range is refused
//   on reading rather than wrapped;
// - dates are kept to the microsecond in binary and to the second in XML (the
//   library writes no fractions there); they are stored as 32-bit seconds
//   from 2001-01-01, so only dates from 1932-12-13 to 2069-01-19 can be
//   written;
// - texts and keys must be UTF-8 without NUL characters;
// - nesting deeper than kMaxPropertyListDepth is refused both ways.
#pragma once

#include "foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace hl {

enum class PlistFormat { Xml, Binary };

inline constexpr std::size_t kMaxPropertyListDepth = 512;

// The tree held in the bytes (XML or binary, told apart by their header);
// nullopt with a reason in *error for anything else.
std::optional<Value> ParsePropertyList(std::span<const std::uint8_t> bytes,
                                       std::string* error = nullptr);
std::optional<Value> ReadPropertyList(const std::filesystem::path& path,
                                      std::string* error = nullptr);

// The tree as property-list bytes; nullopt when it cannot be stored.
std::optional<std::vector<std::uint8_t>> SerializePropertyList(const Value& value,
                                                               PlistFormat format);
// Serialises and replaces the file atomically, with the shared file mode.
// A tree that cannot be stored gives std::errc::invalid_argument.
std::error_code WritePropertyList(const std::filesystem::path& path, const Value& value,
                                  PlistFormat format = PlistFormat::Xml);

} // namespace hl

#pragma once

// The plug-ins' texts (UTF-8, from their localisation tables and records) as Qt strings.

#include <QString>

#include <string_view>

namespace hl::instr {

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace hl::instr

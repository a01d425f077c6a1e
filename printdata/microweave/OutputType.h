// The halftone tool's output types: for each type number the planes of a line and their colour
// names, in plane order. Every output class and dot counter reads its planes from here.
#pragma once

#include "common/PdError.h"

#include <cstdint>
#include <string_view>

namespace hl::mw {

inline constexpr int32_t kOutputTypeCount = 11;

class HtOutputType {
public:
    // kPdOk and the type is kept when it lies in 0 to 10; otherwise kPdInvalid and the type is
    // unchanged.
    pd::PdCode SetOutputType(int32_t type);
    int32_t Type() const { return m_type; }
    // Planes of the type (0 while no type is set).
    int32_t GetColorNum() const;
    // Colour name i of the type ("" beyond the names the type has).
    std::string_view GetColorStr(int32_t i) const;

    // The same for a type number without an object.
    static int32_t PlanesOf(int32_t type);

private:
    int32_t m_type = -1;
};

} // namespace hl::mw

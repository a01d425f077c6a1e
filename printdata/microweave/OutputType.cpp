/*
 * Answers plane counts and colour names from one constant table indexed by the type number, which
 * the object keeps only after a range check.
 */
#include "microweave/OutputType.h"

#include <array>

namespace hl::mw {

namespace {

struct TypeEntry {
    int32_t planes;
    // Places without a name stay empty views, so name 1 of type 0 reads as "".
    std::array<std::string_view, 16> names;
};

// Type 2 holds K as a fourth name although it has three planes.
constexpr std::array<TypeEntry, kOutputTypeCount> kTypes{{
    {1, {"K"}},
    {4, {"C", "M", "Y", "K"}},
    {3, {"C", "M", "Y", "K"}},
    {6, {"C", "M", "Y", "K", "c", "m"}},
    {7, {"C", "M", "Y", "K", "c", "m", "d"}},
    {4, {"C", "M", "Y", "K"}},
    {7, {"C", "M", "Y", "K", "c", "m", "l"}},
    {7, {"C", "M", "Y", "K", "R", "V", "l"}},
    {6, {"C", "M", "Y", "K", "R", "V"}},
    {8, {"C", "M", "Y", "K", "c", "m", "lk", "ll"}},
    {8, {"C", "M", "Y", "Km", "R", "V", "l", "Kp"}},
}};

} // namespace

pd::PdCode HtOutputType::SetOutputType(int32_t type) {
    if (type < 0 || type >= kOutputTypeCount) {
        return pd::kPdInvalid;
    }
    m_type = type;
    return pd::kPdOk;
}

int32_t HtOutputType::PlanesOf(int32_t type) {
    // The range check also turns the unset type, -1, into 0 planes.
    return type >= 0 && type < kOutputTypeCount ? kTypes[size_t(type)].planes : 0;
}

int32_t HtOutputType::GetColorNum() const {
    return PlanesOf(m_type);
}

std::string_view HtOutputType::GetColorStr(int32_t i) const {
    // Bounded by the 16 name places, not the plane count; SetOutputType already keeps m_type below
    // kOutputTypeCount.
    if (m_type < 0 || i < 0 || i >= 16) {
        return {};
    }
    return kTypes[size_t(m_type)].names[size_t(i)];
}

} // namespace hl::mw

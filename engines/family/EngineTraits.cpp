/*
 * Holds one constant row of traits for each engine type and finds it by type or by class name.
 * Both lookups hand out the table's own rows, which live as long as the program, so callers may
 * keep the pointer or reference. Rows leave out the last field, so appCancelFirst is false for the
 * whole family.
 */
#include "EngineTraits.h"

#include <array>
#include <cstddef>

namespace hl::engine {

namespace {

using TK = TransportKind;

// clang-format off
constexpr std::array<EngineTraits, 6> kTraits{{
//   type              name           tl02   status              photo  print  head cleaning  ink check       job sender       wake   cancel job
    {EngineType::TL00, "PortDrvTL00", false, StatusRules::Base,  false, true,  TK::Base,      InkCheck::Base, JobSender::Base, false, true},
    {EngineType::TL02, "PortDrvTL02", true,  StatusRules::TL02,  false, true,  TK::TL02,      InkCheck::TL02, JobSender::TL02, false, false},
    {EngineType::TL03, "PortDrvTL03", true,  StatusRules::Base,  true,  false, TK::TL02,      InkCheck::Base, JobSender::TL02, false, false},
    {EngineType::TL04, "PortDrvTL04", true,  StatusRules::TL02,  false, false, TK::TL02,      InkCheck::TL02, JobSender::TL02, false, false},
    {EngineType::TL05, "PortDrvTL05", true,  StatusRules::TL02,  false, false, TK::TL05,      InkCheck::TL02, JobSender::TL02, true,  false},
    {EngineType::TL06, "PortDrvTL06", true,  StatusRules::TL02,  false, false, TK::TL06,      InkCheck::TL06, JobSender::TL06, false, false},
}};
// clang-format on

} // namespace

const EngineTraits& TraitsOf(EngineType type) {
    // The enum value is the row number, without a bounds check: rows must stay in the enum's
    // order. TL03 has value 2 and reads the third row.
    return kTraits[static_cast<size_t>(type)];
}

const EngineTraits* TraitsNamed(std::string_view className) {
    for (const EngineTraits& t : kTraits) {
        // Compares the text, not the pointers; case counts.
        if (className == t.className) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace hl::engine

// What the generation-D job tests share beyond the road's (roadtest/EngineStandIn.h): the
// microweave set of a resource folder and the calibration records the driver reads.
#pragma once

#include "gen-d/job/CHTMW.h"
#include "common/Status.h"
#include "mwgen/RufWeaves.h"
#include "roadtest/EngineStandIn.h"
#include "reswriter/RcgResourceWriter.h"
#include "support/TestSupport.h"
#include "foundation/ByteOrder.h"

#include <array>
#include <filesystem>
#include <vector>

namespace hl::genD::test {

// The road's engine stand-in (roadtest/EngineStandIn.h) with generation D's failure: a failing
// Halftone call answers kStatusBadArgument.
struct FakeEngine final : road::test::EngineStandIn {
    FakeEngine() { failCode = hl::pd::kStatusBadArgument; }
};

// The microweave set of the plug-ins' bundles (mwgen/RufWeaves.h): the 1440 x 720 modes with the
// interleaved weave at 1440 across; the others with one pass a line at their own resolutions.
inline void WriteMicroweaveSet(const std::filesystem::path& resourceFolder) {
    road::test::WriteMicroweaveSet(resourceFolder, hl::res::RufWeaveResources(), "");
}

using Table = std::array<uint16_t, 256>;

struct RecordForm {
    std::vector<uint32_t> inkCodes = {1, 2, 3, 0, 4, 5, 7, 11};
    uint32_t version = 400;
    uint32_t steps = 256;
    uint32_t type = 12;
    int32_t sizeDelta = 0;         // added to the size word
    size_t tableOffsetShift = 0;   // moves the last table's offset
};

// A record written field by field from the layout the reader documents: the header, then one
// table per ink from byte 512 on.
inline std::vector<uint8_t> Record(const RecordForm& f, const std::vector<Table>& tables) {
    const size_t inks = f.inkCodes.size();
    std::vector<uint8_t> b(512 + inks * 512, 0);
    hl::StoreLE32(&b[clb::kTotalSize], uint32_t(int64_t(b.size()) + f.sizeDelta));
    hl::StoreLE32(&b[clb::kVersion], f.version);
    hl::StoreLE32(&b[clb::kSteps], f.steps);
    hl::StoreLE32(&b[clb::kType], f.type);
    hl::StoreLE32(&b[clb::kInkCount], uint32_t(inks));
    for (size_t i = 0; i < inks; ++i) {
        size_t at = 512 + i * 512;
        if (i + 1 == inks) {
            at += f.tableOffsetShift;
        }
        hl::StoreLE32(&b[clb::kInkTable + clb::kInkStride * i], uint32_t(at));
        hl::StoreLE32(&b[clb::kInkCode + clb::kInkStride * i], f.inkCodes[i]);
        for (size_t s = 0; s < 256 && at + 2 * s + 1 < b.size(); ++s) {
            hl::StoreLE16(&b[at + 2 * s], tables[i % tables.size()][s]);
        }
    }
    return b;
}

// Every level maps to `value` (in 1/16 of a level).
inline Table Flat(uint16_t value) {
    Table t{};
    t.fill(value);
    return t;
}

using road::test::FixedMoment;

} // namespace hl::genD::test

// The job writer of the generation-D plug-ins (QM15HT, QM16HT), on the writer base of the raster
// command generator (road/CCreatePrnIrac.h): the remote-mode header (JS, JH and TI records, the
// media and paper-path records), the graphics header with the page geometry the raster command
// generator reports and the feed before the model's nozzle pattern.
//
// Results (common/PdError.h) as the base's.
#pragma once

#include "foundation/Clock.h"
#include "gen-d/job/PrintDefo.h"
#include "rcg/Irac.h"
#include "road/CCreatePrnIrac.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

namespace hl::genD {

using road::Bytes;

// What the two models' writers differ in: the nozzle pattern's vertical length at 720 and at
// 1440 dpi (rasters).
struct RufModel {
    int32_t patternLength720;
    int32_t patternLength1440;
};
inline constexpr RufModel kRufQM15{660, 1330};
inline constexpr RufModel kRufQM16{640, 1300};

using road::ChangeIRACError;
using road::DummyRasters;
using road::kPageColors;
using road::TimeRecord;

class CCreatePrnRuf final : public road::CCreatePrnIrac {
public:
    // `mode`: the job's print-mode row; `resourceFolder`: the plug-in's resources (the
    // microweave set below "MW", the nozzle pattern); `clock`: the TI record's time.
    CCreatePrnRuf(const road::JobRequest& request, std::filesystem::path file, uint16_t remote,
                  const PRINT_MODE& mode, std::filesystem::path resourceFolder,
                  const Clock& clock, const RufModel& model = kRufQM15);

    // The remote-mode header after the preamble.
    PdCode setHeaderRMT(Bytes& out) const override;
    // The graphics header of a page of `pageRasters` and the generator's offsets.
    Bytes HeaderGRA(int32_t pageRasters, float scaleX,
                    const rcg::IRACS_VALUE& value) const override;

private:
    int32_t PrintModeKey() const override { return m_printMode.mwModeId & 0xFF; }
    int32_t NozzlePatternMove() const override;

    PRINT_MODE m_printMode;
    RufModel m_model;
};

} // namespace hl::genD

// The job writer of the generation-E plug-in (QM17HT), on the writer base of the raster command
// generator (road/CCreatePrnIrac.h): the remote-mode header (TI, IK, NC, JS, JH, SN, PP, MI, DP,
// the three US records, PH and EX), the graphics header with the page geometry the raster
// command generator reports, and the feed before the nozzle pattern.
//
// The page holds the chart's rasters (given as a whole number: the chart's lines times the
// vertical repeat) and the top and bottom dummy rasters of the vertical resolution (a fifth of
// them with a nozzle pattern on paper paths 1, 2 and 4).
//
// Results (common/PdError.h) as the base's, and kPdInvalid for a paper-path id outside 1 to 4,
// an ink mode other than 0 and 1, a vertical resolution without dummy rasters (360, 720 and
// 1440 dpi have them) and a bit mode other than 1 and 2 bits per dot.
#pragma once

#include "foundation/Clock.h"
#include "gen-e/job/PrintSettings.h"
#include "rcg/Irac.h"
#include "road/CCreatePrnIrac.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace hl::genE {

using road::Bytes;

// The microweave resources of the resource folder are "MW/Ruf<n in hex>.bin".
inline constexpr const char* kMicroweavePrefix = "Ruf";

// The paper path whose page is as long as the chart (its pattern adds to the page).
inline constexpr uint32_t kFullPagePath = 3;

// The PP record's two bytes of a paper-path id (CPP); none outside 1 to 4.
std::optional<std::array<uint8_t, 2>> PaperPathBytes(uint32_t paperPath);

class CCreatePrnRufe final : public road::CCreatePrnIrac {
public:
    // `mode`, `header`: the job's print-mode and print-header rows; `imageRasters`: the chart's
    // rasters on the page; `resourceFolder`: the plug-in's resources (the microweave set as
    // "MW/Ruf<n in hex>.bin", the nozzle pattern); `clock`: the TI record's time.
    CCreatePrnRufe(const road::JobRequest& request, std::filesystem::path file, uint16_t remote,
                   const PRINT_MODE& mode, const PRINT_HEADER& header, uint32_t imageRasters,
                   std::filesystem::path resourceFolder, const Clock& clock);

    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const road::RasterMode* mode,
                                float width, float height) override;
    // The remote-mode header after the preamble (setHeaderRMT with its records).
    PdCode setHeaderRMT(Bytes& out) const override;
    Bytes HeaderGRA(int32_t pageRasters, float scaleX,
                    const rcg::IRACS_VALUE& value) const override;

private:
    uint32_t ImageRasters(float /*height*/) const override { return m_imageRasters; }
    int32_t PrintModeKey() const override { return uint8_t(m_printMode.rcgModeKey); }
    int32_t NozzlePatternMove() const override;

    PRINT_MODE m_printMode;
    PRINT_HEADER m_printHeader;
    uint32_t m_imageRasters;
};

} // namespace hl::genE

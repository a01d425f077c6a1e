// The job writer of the generation-C plug-ins (QM13HT, QM14HT): the job-language preamble and
// the remote-mode header from the record and the compiled PH table `hed`, with the
// application's name; the raster through the band generator's Qy form (the row's interlace
// mode, matte black named on plane 3 of every raster header when the job prints with it); a
// footer that asks the printer for its own nozzle-check pattern after a 0.6-inch feed.
//
// Results as the base's (road/CCreatePrn.h); setHeaderRMT answers kPdInvalid for an
// automatic-cut word or black ink other than 0 and 1, or a media id and paper path without a
// `hed` row, before anything of the header records is written.
#pragma once

#include "road/CCreatePrn.h"

#include <optional>
#include <string>

namespace hl::genC {

// This layer is written on the shared job road.
using namespace road;

using road::Bytes;
using pd::PdCode;
using enum pd::PdCode;

// The PH value of a media id on a paper path (first `hed` row of the media whose path is 0 or
// the job's), or none.
std::optional<uint8_t> HedValue(uint32_t media, uint32_t paperPath);

class CCreatePrnQy final : public road::CCreatePrn {
public:
    CCreatePrnQy(const road::JobRequest& request, std::filesystem::path file, uint16_t remote,
                 std::string applicationName);

    // Starts the raster (after the "reef" choice and the vertical-resolution check, nothing
    // opened before them): page length = height x 360 + 86, 216 more with the nozzle-check
    // feed; kPdInvalid for a null argument or a refused resolution; kPdFailure when the band
    // generator refuses to start; the file's codes.
    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const road::RasterMode* mode,
                                float width, float height) override;

    PdCode setHeaderRMT(Bytes& out) const override;
    // The footer's nozzle-check block (empty without option bit 0): the feed (not on the roll),
    // ESC @, remote mode with the NC record.
    Bytes AdjustNozzlePattern() const;
    // The page length of a chart `height` inches high, in 1/360 inch.
    int32_t PageLength(float height) const;

protected:
    PdCode writeFooterPRV() override;

private:
    // Whether the footer feeds the paper before the nozzle-check request.
    bool feedsForNozzleCheck() const;

    std::string m_applicationName;
};

} // namespace hl::genC

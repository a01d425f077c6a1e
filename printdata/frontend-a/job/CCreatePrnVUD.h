// The job writer of the QM10 to QM12 plug-ins: the remote-mode header from the record and two
// compiled tables (hed: the PH value of each media; pp_media_chg: the media id sent on a paper
// path), with the computer's and the application's names; the raster through the band
// generator's QM10 form; a footer that asks the printer for its own nozzle-check pattern.
#pragma once

#include "road/CCreatePrn.h"

#include <optional>
#include <string>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

// The hed row of a media id, or none.
std::optional<uint8_t> HedValue(uint32_t media);

class CCreatePrnVUD final : public CCreatePrn {
public:
    CCreatePrnVUD(const road::JobRequest& request, std::filesystem::path file, uint16_t jobControl,
                  std::string applicationName, std::string hostName = GetHostName());

    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode, float width,
                                float height) override;

    // The header records after the preamble: kPdInvalid for an automatic-cut word or ink mode
    // other than 0 and 1, or a media id without a hed row.
    PdCode setHeaderRMT(Bytes& out) const override;
    // The footer's nozzle-check request (empty without the nozzle-check flag).
    Bytes AdjustNozzlePattern() const;

protected:
    PdCode writeFooterPRV() override;

private:
    // The feed in rasters before the printer's nozzle-check pattern: 0.6 inch, none on the
    // roll or without a nozzle check.
    int32_t nozzleCheckFeed() const;

    std::string m_applicationName;
    std::string m_hostName;
};

} // namespace hl::frontA

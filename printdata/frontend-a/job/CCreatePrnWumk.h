// The job writer of the QM09 plug-in: the remote-mode header from the job's print-header row and
// the record, the raster through the band generator's QM09 form, and the footer with the optional
// nozzle-check pattern file it is given (the one of the page's dot mode).
#pragma once

#include "road/CCreatePrn.h"
#include "frontend-a/settings/PrintSettings.h"

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

class CCreatePrnWumk final : public CCreatePrn {
public:
    // jobControl 0 leaves out the preamble, the remote-mode header and the job end.
    CCreatePrnWumk(const road::JobRequest& request, std::filesystem::path file,
                   std::filesystem::path nozzlePath, uint16_t jobControl,
                   const PRINT_HEADER& header);

    // Starts the raster (microweave set "reef"): kPdInvalid for null arguments or a vertical
    // resolution the set does not serve (nothing written), else as CCreatePrn::startRaster.
    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode, float width,
                                float height) override;

    // The header records after the preamble: kPdInvalid for an ink mode other than 0 and 1 or a
    // paper path other than 1 to 3.
    PdCode setHeaderRMT(Bytes& out) const override;
    // The nozzle-check pattern, cut after the CR of its last CR FF pair: kPdMissingResource when
    // the file is missing or does not open, kPdReadFailed on a short read, kPdNoMemory.
    PdCode GetNozzlePatternData(Bytes& out) const;

protected:
    PdCode writeFooterPRV() override;

private:
    std::filesystem::path m_nozzlePath;
    PRINT_HEADER m_header;
};

} // namespace hl::frontA

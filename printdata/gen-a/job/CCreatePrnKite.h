// The job writer of the generation-A plug-ins (models QM01 to QM03), on the road's writer base
// (road/CCreatePrn.h), which owns the job file and its three openings: the job-language
// preamble, the remote-mode header from the record and the job's print-header row, the raster
// through the band generator's model form (bandweave/BandWeave.h, BwForm::Reef, ten planes),
// and the footer with the printer's own nozzle check.
//
// The job file, by the record's option flags:
//  1. header: unless 0x40 or 0x100, the preamble (16,384 bytes 11, 00 00 00, the job-language
//     switch, ESC @); unless 0x40, the remote-mode header: REMOTE1, unless 0x100 the JS, JH and
//     JU records, then HD (application name, a 40-byte field), HD (operating system, 10 bytes),
//     MI, seven SN records, FP, PP, AC (cut), AC (40), two EX, DR (pass), DR (page), IK, PH, the
//     remote-mode end and ESC @;
//  2. raster: the band generator's preamble and bands;
//  3. footer: with 0x1 the nozzle check (unless the paper path is 3 a feed of 0.6 inch first,
//     ESC ( v, then ESC @, REMOTE1, NC, the remote-mode end); unless 0x2 CR LF (with 0x1) and a
//     form feed; ESC @; unless 0x80 the job end (ESC @, REMOTE1, LD, JE, the remote-mode end).
//
// Results (common/PdError.h): as the base's, and kPdInvalid for a paper path the PP record cannot
// carry (other than 1 to 3; the request's reader has refused other automatic-cut words and ink
// infos than 0 and 1).
#pragma once

#include "gen-a/job/PrintSettings.h"
#include "road/CCreatePrn.h"

#include <string>

namespace hl::genA {

using road::Bytes;
using road::RasterMode;

// Ink planes of a generation-A raster line.
inline constexpr int32_t kKitePlanes = 10;
// The remote-mode records' fields: the application name and the operating system.
inline constexpr size_t kHdDriverField = 40;
inline constexpr size_t kHdOsField = 10;

class CCreatePrnKite final : public road::CCreatePrn {
public:
    // The writer of `request` into `file` with the job's print-header row and the record's
    // application name (cut to its field by the header).
    CCreatePrnKite(const road::JobRequest& request, std::filesystem::path file,
                   const PRINT_HEADER& header, std::string applicationName);

    // Starts the raster (microweave set "reef", the model form with ten planes): kPdInvalid for
    // null arguments or a vertical resolution the set does not serve (nothing written), else as
    // CCreatePrn::startRaster. `width` and `height` are the printed size in inches.
    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode, float width,
                                float height) override;

    // The remote-mode header block (empty with option flag 0x40): kPdInvalid for a paper path
    // other than 1 to 3 (also with 0x40).
    PdCode setHeaderRMT(Bytes& out) const override;

protected:
    PdCode writeHeaderPRV() override;
    PdCode writeFooterPRV() override;
    PdCode writeFooterRMT() override;

private:
    PRINT_HEADER m_header;
    std::string m_applicationName;
};

} // namespace hl::genA

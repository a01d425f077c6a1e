// The printer-job writer of the QM06, QM07 and QM08 plug-ins, whose raster the embedded halftone
// tool appends between the header and the footer. It is the front-end-A writer (CCreatePrn: one
// file, opened for each step and closed after it, one error rule) in the model form of the
// job-language block, the remote-mode set-up and the graphics set-up that ends the header:
//  - QM06: the job-language block twice, MI with the media's value, the paper path's two bytes,
//    page format from -7 and the paper width of the chart plus 86;
//  - QM07 (QM08 the same): one job-language block, the media's SN value (after the paper-path
//    change of media), the paper path's CPP byte, cut state, page length of the chart plus 86.
// The footer: the nozzle-check part (QM06 the pattern file of the page's dot mode as it stands;
// QM07 a move of half the vertical resolution, unless on the roll, and the printer's own
// check), a form feed unless switched off, and the job end IR, LD, JE.
#pragma once

#include "road/CCreatePrn.h"

#include <filesystem>

namespace hl::genB2 {

// This layer is written on the shared job road.
using namespace road;

enum class B2Form { QM06, QM07 };

// One row of a media table: the media id, the value the header carries for it (MI in QM06, the
// SN media id in QM07) and the PH value.
struct B2Media {
    uint32_t media;
    uint8_t value;
    uint8_t ph;
};

// The media tables of the two forms (first match wins).
std::span<const B2Media> B2MediaTable(B2Form form);

class CCreatePrnB2 : public CCreatePrn {
public:
    // The writer of `request` into `file`; the nozzle-check pattern of QM06 is read from
    // `resourceFolder` (only when the job asks for the nozzle check), the file of pages of
    // `outputBits` bits per dot (the print-mode row's).
    CCreatePrnB2(B2Form form, const road::JobRequest& request, std::filesystem::path file,
                 std::filesystem::path resourceFolder = {}, int16_t outputBits = 2);

    // The chart's printed size in inches: both in 1/360 inch, truncated (0 for negative sizes).
    void SetTiffSize(float widthInches, float lengthInches);
    uint32_t PageWidth() const { return m_pageWidth; }
    uint32_t PageLength() const { return m_pageLength; }

    // The job-language block and the remote-mode set-up after the preamble: kPdOk, or
    // kPdInvalid when the media id, the paper path (QM07: 1 to 3) or a resolution (a divisor
    // of 2880) cannot be written.
    PdCode setHeaderRMT(Bytes& out) const override;
    // The graphics set-up that ends the header.
    Bytes GraphicsSetUp() const;
    // The footer after the raster, with the loaded nozzle-check pattern (QM06).
    Bytes FooterBytes(std::span<const uint8_t> pattern) const;

protected:
    PdCode writeHeaderPRV() override;
    PdCode writeFooterPRV() override;
    PdCode writeFooterRMT() override;

private:
    // The feed in rasters before the printer's own nozzle-check pattern (QM07 form): 0.5 inch,
    // none on the roll, without a nozzle check or in the QM06 form.
    int32_t nozzleCheckFeed() const;

    B2Form m_form;
    std::filesystem::path m_resourceFolder;
    int16_t m_outputBits;
    uint32_t m_pageWidth = 0;
    uint32_t m_pageLength = 0;
};

} // namespace hl::genB2

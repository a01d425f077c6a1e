// The job writer of the generation-D plug-ins (QM15HT, QM16HT): the job-language preamble and
// the remote-mode header (JS, JH and TI records, the media and paper-path records), the
// graphics header with the page geometry the raster command generator reports, every raster
// handed to the generator (rcg/Irac.h), whose commands go into the same open job file, and the
// footer with the nozzle-check pattern, the form feed and the remote-mode job end.
//
// The page and the generator's job are ended before the job file is closed, so the generator's
// last passes reach the file; its sends go through the writer, never to a closed file, and a
// send that fails fails the raster. A job given up mid-raster ends the generator's job in the
// destructor, so nothing of it stays allocated.
//
// Results (common/PdError.h) as the base's (road/CCreatePrn.h), and the generator's codes
// mapped by ChangeIRACError.
#pragma once

#include "foundation/Clock.h"
#include "gen-d/job/PrintDefo.h"
#include "rcg/Irac.h"
#include "rcg/MrfCallbacks.h"
#include "road/CCreatePrn.h"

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

// The page colours handed to the generator, in plane order (C, M, Y, K, light cyan, light
// magenta, light black, light-light black).
inline constexpr uint8_t kPageColors[8] = {1, 2, 3, 0, 4, 5, 7, 11};

// The generator's result as a job result.
PdCode ChangeIRACError(rcg::RcgCode code);

// The dummy rasters above and below the chart at a vertical resolution: {top, bottom}.
std::array<int32_t, 2> DummyRasters(uint32_t vRes);

// The TI record of a moment of the local time.
Bytes TimeRecord(const std::tm& local);

class CCreatePrnRuf final : public road::CCreatePrn {
public:
    // `mode`: the job's print-mode row; `resourceFolder`: the plug-in's resources (the
    // microweave set below "MW", the nozzle pattern); `clock`: the TI record's time.
    CCreatePrnRuf(const road::JobRequest& request, std::filesystem::path file, uint16_t remote,
                  const PRINT_MODE& mode, std::filesystem::path resourceFolder,
                  const Clock& clock, const RufModel& model = kRufQM15);
    ~CCreatePrnRuf() override;

    // Opens the job for appending, starts the generator's job and page and writes the graphics
    // header: kPdInvalid for a null argument, kPdNoMemory, the file's codes, the generator's.
    PdCode PreviousRasterOutput(const genB::HT_INFO* ht, const road::RasterMode* mode,
                                float width, float height) override;
    // One raster of the eight planes to the generator: kPdNoMemory without a raster buffer,
    // kPdInvalid for a raster longer than the buffer, the generator's codes.
    PdCode WriteData(const uint8_t* line, size_t length) override;
    // Ends the page and the generator's job, then closes the file: the first failure.
    PdCode AfterRasterOutput() override;
    int32_t ReturnTopDummy() const override { return m_topDummy; }
    int32_t ReturnBottomDummy() const override { return m_bottomDummy; }

    // The remote-mode header after the preamble.
    PdCode setHeaderRMT(Bytes& out) const override;
    // The graphics header of a page of `pageRasters` and the generator's offsets.
    Bytes HeaderGRA(int32_t pageRasters, float scaleX, const rcg::IRACS_VALUE& value) const;
    // The footer's nozzle-pattern block (empty without option bit 0): kPdOk or the pattern
    // file's code.
    PdCode AdjustNozzlePattern(Bytes& out) const;

    int32_t PageRasters() const { return m_image.page_rasters; }
    int32_t ModeIndex() const { return m_mode.mode_index; }

protected:
    PdCode writeHeaderPRV() override;
    PdCode writeFooterPRV() override;
    PdCode writeFooterRMT() override;

private:
    static int32_t Send(void* context, const uint8_t* data, int32_t len, int32_t endFlag);
    // Ends the page (when open) and the generator's job: the page end's code.
    PdCode endGenerator();

    PRINT_MODE m_printMode;
    std::filesystem::path m_resourceFolder;
    const Clock& m_clock;
    RufModel m_model;
    std::vector<uint8_t> m_raster; // the eight planes of one raster
    const uint8_t* m_rows[1] = {};
    uint32_t m_planeBytes = 0;
    int32_t m_rasterNo = 0;
    int32_t m_topDummy = 0;
    int32_t m_bottomDummy = 0;
    rcg::IRACS_MODE m_mode{};
    rcg::IRACS_IMAGE m_image{};
    rcg::IRACS_OPTION m_option{};
    rcg::IRACS_VALUE m_value{};
    rcg::IRACS_CALLBACK m_callbacks{};
    int8_t m_colorIds[16] = {};
    rcg::MrfResourceFolder m_resources;
    rcg::IRAC_JOB* m_job = nullptr;
    bool m_pageOpen = false;
    bool m_sendFailed = false;
};

} // namespace hl::genD

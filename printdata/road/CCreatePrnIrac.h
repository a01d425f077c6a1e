// The writer base of the plug-ins whose raster goes through the raster command generator
// (rcg/Irac.h; generations D and E): the preamble, the generator's job and page around the
// raster (every raster handed to IRAC_DrawData, its commands sent into the same open job file),
// the dummy rasters above and below the chart, the nozzle-pattern block of the footer, the form
// feed and the remote-mode job end. A model writer supplies its remote-mode header
// (setHeaderRMT), its graphics header (HeaderGRA), its print-mode key and the feed before its
// nozzle pattern.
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
#include "rcg/Irac.h"
#include "rcg/MrfCallbacks.h"
#include "road/CCreatePrn.h"
#include "road/WriteBehind.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace hl::road {

// The page colours handed to the generator, in plane order (C, M, Y, K, light cyan, light
// magenta, light black, light-light black).
inline constexpr uint8_t kPageColors[8] = {1, 2, 3, 0, 4, 5, 7, 11};

// ESC ( K: the colour mode of the graphics header.
inline constexpr uint8_t kIracColorCommand[] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02};

// The base unit of the unit command: 5760 per inch.
inline constexpr uint32_t kIracBaseUnit = 5760;
// The paper a nozzle pattern after the chart takes, in inches.
inline constexpr double kPatternInches = 2.511;

// The generator's result as a job result.
PdCode ChangeIRACError(rcg::RcgCode code);

// The dummy rasters above and below the chart at a vertical resolution: {top, bottom}; {0, 0}
// at a resolution the models have none for.
std::array<int32_t, 2> DummyRasters(uint32_t vRes);
// The page's margins g and k at a vertical resolution (rasters; {0, 0} at other resolutions).
std::array<int32_t, 2> PageMargins(uint32_t vRes);

// The TI record of a moment of the local time.
Bytes TimeRecord(const std::tm& local);
// ESC ( letter, the parameter count and the little-endian words.
Bytes GraphicsCommand(char letter, std::initializer_list<uint32_t> words);
// The three NUL bytes, the job-language preamble and ESC @.
Bytes IracPreamble();
// `v` truncated toward zero into 0 .. UINT32_MAX (NaN and negatives 0).
uint32_t ClampedU32(double v);

class CCreatePrnIrac : public CCreatePrn {
public:
    ~CCreatePrnIrac() override;

    // Opens the job for appending, starts the generator's job and page and writes the graphics
    // header: kPdInvalid for a null argument, kPdNoMemory, the file's codes, the generator's.
    PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode, float width,
                                float height) override;
    // One raster of the eight planes to the generator: kPdNoMemory without a raster buffer,
    // kPdInvalid for a raster longer than the buffer, the generator's codes.
    PdCode WriteData(const uint8_t* line, size_t length) override;
    // Ends the page and the generator's job, then closes the file: the first failure.
    PdCode AfterRasterOutput() override;
    int32_t ReturnTopDummy() const override { return m_topDummy; }
    int32_t ReturnBottomDummy() const override { return m_bottomDummy; }
    int32_t WriteStages() const override { return m_sends != nullptr ? m_sends->stages() : 0; }

    // The graphics header of a page of `pageRasters` and the generator's offsets.
    virtual Bytes HeaderGRA(int32_t pageRasters, float scaleX,
                            const rcg::IRACS_VALUE& value) const = 0;
    // The footer's nozzle-pattern block (empty without option bit 0): the page format, length
    // and paper size of the pattern's feed + 10, the feed, the pattern. kPdOk or the pattern
    // file's code.
    PdCode AdjustNozzlePattern(Bytes& out) const;

    int32_t PageRasters() const { return m_image.page_rasters; }
    int32_t ModeIndex() const { return m_mode.mode_index; }
    int32_t PlaneBytes() const { return int32_t(m_planeBytes); }

protected:
    // `fullPagePath`: the paper path whose page is as long as the chart (no dummy rasters cut
    // for a nozzle pattern there).
    CCreatePrnIrac(const JobRequest& request, std::filesystem::path file, uint16_t remote,
                   std::filesystem::path resourceFolder, const Clock& clock,
                   uint32_t fullPagePath);

    // What both models' graphics headers derive from the job and the generator's page: the
    // PAGEU units, the page's margins g and k, the nozzle pattern's rasters and the top and
    // bottom margins of the page format (the top never wraps below the paper's edge, whatever
    // offset the generator reports).
    struct PageFrame {
        uint8_t unitV, unitH;
        int32_t g, k;
        int64_t patternRasters, top, bottom;
    };
    PageFrame FrameOf(int32_t pageRasters, const rcg::IRACS_VALUE& value) const;
    // The graphics header of a page of `pageRasters`: ESC @, graphics mode, the unit, the print
    // direction and the microweave mode, then `modeCommands` (the model's own, as it orders
    // them), the page length, the page format and the page size (the chart's width at `scaleX`
    // inches), then `afterPage`. The page is the chart and both margins g, with the pattern's
    // rasters added when a nozzle pattern follows; on a path that cuts the dummy rasters for the
    // pattern, the chart less g and k with the pattern's rasters.
    Bytes GraphicsHeader(int32_t pageRasters, float scaleX, const rcg::IRACS_VALUE& value,
                         std::span<const uint8_t> modeCommands,
                         std::span<const uint8_t> afterPage) const;
    // The feed before the nozzle pattern: the vertical resolution on the full-page path, else
    // `at720` or `at1440` at those vertical resolutions and 0 at another.
    int32_t PatternFeed(int32_t at720, int32_t at1440) const;

    // The chart's rasters on the page, from its printed height in inches (default: the
    // vertical resolution times the height, rounded).
    virtual uint32_t ImageRasters(float height) const;
    // The generator's print-mode key (its directory's mode entry).
    virtual int32_t PrintModeKey() const = 0;
    // The feed before the nozzle pattern, in rasters.
    virtual int32_t NozzlePatternMove() const = 0;

    // Whether the job prints a nozzle pattern on a path that cuts the dummy rasters for it.
    bool PatternCutsDummies() const;
    // The local time of the clock.
    std::tm LocalNow() const;

    PdCode writeHeaderPRV() override;
    PdCode writeFooterPRV() override;
    PdCode writeFooterRMT() override;

    // The constant prefix of the model's microweave file names ("MW/<prefix><n in hex>.bin").
    void SetMicroweavePrefix(std::string prefix) { m_resources.prefix = std::move(prefix); }

    std::filesystem::path m_resourceFolder;
    const Clock& m_clock;
    uint32_t m_fullPagePath;

private:
    static int32_t Send(void* context, const uint8_t* data, int32_t len, int32_t endFlag);
    // A raster the generator leaves to the stage to code (rcg::MRC_RASTER_CODER).
    static int32_t SendRaster(void* context, const uint8_t* raster, int32_t len,
                              int32_t compression);
    // Ends the page (when open) and the generator's job, then writes what the stage still
    // holds: the page end's code, or kPdFlushFailed.
    PdCode endGenerator();

    std::vector<uint8_t> m_raster; // the eight planes of one raster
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
    // The generator's sends while its page is open, written on a stage of their own when the
    // halftone loop runs on threads (else each send is written at once), which also codes the
    // generator's rasters.
    std::unique_ptr<WriteBehind> m_sends;
    rcg::MRC_RASTER_CODER m_coder{};
};

} // namespace hl::road

/*
 * Writes one job through the raster generator: it maps the generator's codes to job results,
 * builds the printer commands around the raster and feeds the generator one line at a time.
 * PreviousRasterOutput starts the generator's job, writes the graphics header and opens the page;
 * WriteData draws lines into it; AfterRasterOutput ends page and job, then closes the file. What
 * the generator produces comes back through the callbacks Send and SendRaster, into the open
 * stream or, on a threaded job, into the write stages of m_sends. The callbacks record a failure
 * in m_sendFailed, which the raster steps check ahead of the generator's own code.
 */
#include "road/CCreatePrnIrac.h"

#include "foundation/ByteOrder.h"
#include "foundation/WorkerPool.h"
#include "road/BandPipeline.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <limits>

namespace hl::road {

namespace {

using rcg::RcgCode;

constexpr uint8_t kFormFeed = 0x0C;

// A generator code with its job result; the codes of no row are "any other failure".
struct JobCodeRow {
    RcgCode code;
    PdCode job;
};

// Searched from the top by ChangeIRACError, first match wins, so a code needs one row only. A
// generator code added without a row here reaches the job as kPdFailure.
constexpr JobCodeRow kJobCodes[] = {
    {RcgCode::Ok, kPdOk},
    // A record, argument or resource value the generator refuses.
    {RcgCode::NullJobStartPage, kPdInvalid},
    {RcgCode::NullJobEndPage, kPdInvalid},
    {RcgCode::NullJobDrawData, kPdInvalid},
    {RcgCode::NullCallbacks, kPdInvalid},
    {RcgCode::Reserved5, kPdInvalid},
    {RcgCode::MissingCallback, kPdInvalid},
    {RcgCode::NullStartRecord, kPdInvalid},
    {RcgCode::BadArgument, kPdInvalid},
    {RcgCode::BadColourId, kPdInvalid},
    {RcgCode::BadPageArgument, kPdInvalid},
    {RcgCode::PageColourUnmapped, kPdInvalid},
    {RcgCode::NullDrawRecord, kPdInvalid},
    {RcgCode::BadDrawRecord, kPdInvalid},
    {RcgCode::FourColourMismatch, kPdInvalid},
    {RcgCode::MultiCodeMissing, kPdInvalid},
    {RcgCode::Reserved20, kPdInvalid},
    {RcgCode::NullMemSize, kPdInvalid},
    {RcgCode::BadValueQuery, kPdInvalid},
    {RcgCode::NoModeEntry, kPdInvalid},
    {RcgCode::RowCodeUnknown, kPdInvalid},
    {RcgCode::NegativeHPos, kPdInvalid},
    {RcgCode::RasterHeaderTooLarge, kPdInvalid},
    // Memory the generator could not get.
    {RcgCode::NoMemoryJob, kPdNoMemory},
    {RcgCode::NoMemoryWork, kPdNoMemory},
    {RcgCode::NoMemoryJumpTable, kPdNoMemory},
    {RcgCode::NoMemoryBlank, kPdNoMemory},
    {RcgCode::NoMemoryPattern, kPdNoMemory},
    {RcgCode::NoMemoryRscObject, kPdNoMemory},
    {RcgCode::NoMemoryRscPart, kPdNoMemory},
    {RcgCode::NoMemoryRowPositions, kPdNoMemory},
    {RcgCode::Reserved113, kPdNoMemory},
    {RcgCode::NoMemoryArrayA, kPdNoMemory},
    {RcgCode::NoMemoryColourMap, kPdNoMemory},
    {RcgCode::Reserved132, kPdNoMemory},
    {RcgCode::NoMemoryJtTable, kPdNoMemory},
    {RcgCode::NoMemoryJtExtTable, kPdNoMemory},
    {RcgCode::NoMemoryHshift, kPdNoMemory},
    {RcgCode::NoMemoryRowCodes, kPdNoMemory},
    {RcgCode::NoMemoryRowOffsets, kPdNoMemory},
    {RcgCode::NoMemorySizeList, kPdNoMemory},
    {RcgCode::NoMemoryTables, kPdNoMemory},
    {RcgCode::NoMemoryLayers, kPdNoMemory},
    {RcgCode::NoMemoryTableArrays, kPdNoMemory},
    {RcgCode::NoMemoryLayerArrays, kPdNoMemory},
    {RcgCode::NoMemoryGrad1, kPdNoMemory}, // also NoMemoryMaskEntries
    {RcgCode::NoMemoryGrad2, kPdNoMemory},
    {RcgCode::Reserved163, kPdNoMemory},
    {RcgCode::Reserved164, kPdNoMemory},
    {RcgCode::Reserved165, kPdNoMemory},
    {RcgCode::NoMemoryRemap, kPdNoMemory},
    {RcgCode::NoMemoryMultiCodes, kPdNoMemory},
    {RcgCode::NoMemoryMonoCodes, kPdNoMemory},
    {RcgCode::NoMemoryArcTable, kPdNoMemory},
    {RcgCode::NoMemoryMle, kPdNoMemory},
    {RcgCode::NoMemoryLayerCopy, kPdNoMemory},
    {RcgCode::NoMemorySchedule, kPdNoMemory},
    {RcgCode::NoMemoryMrc, kPdNoMemory},
    {RcgCode::NoMemoryMrcBuffers, kPdNoMemory},
    {RcgCode::NoMemoryRing, kPdNoMemory},
    {RcgCode::NoMemoryRingData, kPdNoMemory},
    {RcgCode::NoMemoryLineMasks, kPdNoMemory},
    {RcgCode::NoMemoryWidths, kPdNoMemory},
    // A resource missing, or of a head the generator does not read.
    {RcgCode::BadHeadA, kPdMissingResource},
    {RcgCode::BadHeadB, kPdMissingResource},
    {RcgCode::BadHeadC, kPdMissingResource},
    {RcgCode::NoResourceA, kPdMissingResource},
    {RcgCode::NoResourceB, kPdMissingResource},
    {RcgCode::NoResourceC, kPdMissingResource},
    {RcgCode::LogicWithoutTable, kPdMissingResource},
    // A printer command the job file did not take.
    {RcgCode::SendResolution, kPdFlushFailed},
    {RcgCode::SendSetupMode, kPdFlushFailed},
    {RcgCode::SendSetupBlockHeader, kPdFlushFailed},
    {RcgCode::SendSetupBlock, kPdFlushFailed},
    {RcgCode::SendVPos, kPdFlushFailed},
    {RcgCode::SendHPos, kPdFlushFailed},
    {RcgCode::SendRasterHeader, kPdFlushFailed},
    {RcgCode::SendRasterData, kPdFlushFailed},
    {RcgCode::SendCr, kPdFlushFailed},
    {RcgCode::SendDirection, kPdFlushFailed},
    {RcgCode::SendDotSize, kPdFlushFailed},
    {RcgCode::SendRasterStart, kPdFlushFailed},
    {RcgCode::SendColourMono, kPdFlushFailed},
};

} // namespace

PdCode ChangeIRACError(RcgCode code) {
    if (code == RcgCode::Ok) {
        return kPdOk;
    }
    // For example NoMemoryRing finds its row and gives kPdNoMemory, while a code with no row ends
    // the search at the table's end and gives kPdFailure.
    const auto row = std::ranges::find(kJobCodes, code, &JobCodeRow::code);
    return row == std::ranges::end(kJobCodes) ? kPdFailure : row->job;
}

// Blank rasters before and after the chart, as {top, bottom}. The rows are the same distance at
// each resolution: 420 at 720 dpi, 840 at 1440 and 210 at 360 are all 7/12 inch. Another
// resolution gets no blank rasters.
std::array<int32_t, 2> DummyRasters(uint32_t vRes) {
    switch (vRes) {
    case 720:
        return {420, 710};
    case 1440:
        return {840, 1420};
    case 360:
        return {210, 355};
    default:
        return {0, 0};
    }
}

// Each value is one fifth of the DummyRasters value for the same resolution (420 / 5 = 84, 710 / 5
// = 142). PreviousRasterOutput and GraphicsHeader depend on that match when the nozzle pattern
// cuts the dummies, so change both tables together.
std::array<int32_t, 2> PageMargins(uint32_t vRes) {
    switch (vRes) {
    case 720:
        return {84, 142};
    case 1440:
        return {168, 284};
    case 360:
        return {42, 71};
    default:
        return {0, 0};
    }
}

Bytes TimeRecord(const std::tm& local) {
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The year goes high byte
    // first, unlike the record's little-endian count: 2024 is sent as 07 E8.
    const auto year = uint16_t(local.tm_year + 1900);
    return RemoteRecord("TI", {0x00, uint8_t(year >> 8), uint8_t(year & 0xFF),
                               uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
                               uint8_t(local.tm_hour), uint8_t(local.tm_min),
                               uint8_t(local.tm_sec)});
}

Bytes GraphicsCommand(char letter, std::initializer_list<uint32_t> words) {
    // The count is the number of data bytes, four per word, low byte first with a fixed zero high
    // byte, so a command holds at most 63 words. Two words give 08 00 and eight data bytes.
    Bytes b = {0x1B, 0x28, uint8_t(letter), uint8_t(4 * words.size()), 0x00};
    for (const uint32_t w : words) {
        uint8_t le[4];
        hl::StoreLE32(le, w);
        b.insert(b.end(), le, le + 4);
    }
    return b;
}

Bytes IracPreamble() {
    Bytes b = JobLanguageSwitch();
    Append(b, INITIALLIZE);
    return b;
}

uint32_t ClampedU32(double v) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    // Converting a NaN, a negative or a too large double to uint32_t directly would be undefined
    // behaviour.
    if (!(v > 0)) {
        return 0;
    }
    return v >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                             : uint32_t(v);
}

CCreatePrnIrac::CCreatePrnIrac(const JobRequest& request, std::filesystem::path file,
                               uint16_t remote, std::filesystem::path resourceFolder,
                               const Clock& clock, uint32_t fullPagePath)
    : CCreatePrn(request, std::move(file), remote), m_resourceFolder(std::move(resourceFolder)),
      m_clock(clock), m_fullPagePath(fullPagePath) {
    // Takes the folder from the member, because the parameter was moved from in the initializer
    // list.
    m_resources.folder = m_resourceFolder;
}

CCreatePrnIrac::~CCreatePrnIrac() {
    // A job given up mid-raster: nothing more reaches the file, and the generator's job frees.
    if (m_job != nullptr) {
        // Runs in the destructor's body, while the members that the generator's callbacks use
        // still exist.
        rcg::IRAC_AbortJob(m_job);
        m_job = nullptr;
    }
}

// The generator's output callback: 1 for taken, 0 for failed. With stages running the bytes go to
// m_sends, since writing them to the stream would put them out of order with the coded rasters.
// The file test comes first, so a call made after ClosePrn writes nothing. A length of 0 succeeds.
int32_t CCreatePrnIrac::Send(void* context, const uint8_t* data, int32_t len, int32_t) {
    auto* self = static_cast<CCreatePrnIrac*>(context);
    if (self->m_file == nullptr || data == nullptr || len < 0 ||
        !(self->m_sends != nullptr
              ? self->m_sends->append(data, size_t(len))
              : std::fwrite(data, 1, size_t(len), self->m_file) == size_t(len))) {
        self->m_sendFailed = true;
        return 0;
    }
    return 1;
}

namespace {

// The blocks of the writes' stages: each hand-over wakes a stage, so the blocks are twice
// WriteBehind's own, half as many, for the same bytes in flight.
constexpr size_t kSendBlockBytes = size_t{1} << 19;
// Eight blocks of 512 KiB make 4 MiB in flight.
constexpr size_t kSendBlocks = 8;

// The generator's coder (rcg/Mrc.h) on the writes' stages.
size_t CodeRaster(const uint8_t* bytes, size_t length, int32_t compression, uint8_t* out) {
    // The sign of `compression` picks the coder: above 0 the Plus form, 0 and below the Minus
    // form. Both take the value itself as well.
    const auto n = int32_t(length);
    return size_t(compression > 0 ? rcg::MRC_RunLengthEncoding_Plus(bytes, out, n, compression)
                                  : rcg::MRC_RunLengthEncoding_Minus(bytes, out, n, compression));
}

} // namespace

// The generator's raster callback on a threaded job, set by PreviousRasterOutput once m_sends
// exists. It hands the raster over uncoded, and CodeRaster codes it on a stage. Commands from Send
// go into the same m_sends, which keeps both in one sequence.
int32_t CCreatePrnIrac::SendRaster(void* context, const uint8_t* raster, int32_t len,
                                   int32_t compression) {
    auto* self = static_cast<CCreatePrnIrac*>(context);
    if (self->m_sends == nullptr || raster == nullptr || len < 0 ||
        !self->m_sends->appendCoded(raster, size_t(len), compression)) {
        self->m_sendFailed = true;
        return 0;
    }
    return 1;
}

// True for a nozzle check on any paper path but the full-page one. PreviousRasterOutput uses it to
// shorten the dummies and GraphicsHeader to compute the page length, so both must ask the same
// question.
bool CCreatePrnIrac::PatternCutsDummies() const {
    return m_request.nozzleCheck() && uint32_t(m_request.paperPath) != m_fullPagePath;
}

std::tm CCreatePrnIrac::LocalNow() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(m_clock.now());
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would use one shared by all
    // threads.
    localtime_r(&t, &local);
    return local;
}

PdCode CCreatePrnIrac::writeHeaderPRV() {
    return m_jobControl == 0 ? kPdOk : writeFunc(IracPreamble());
}

// Builds the commands between the preamble and the first raster. The reset comes first, as it
// would undo settings sent before it, and the unit command precedes the page length, margins and
// size, which are counted in those units.
Bytes CCreatePrnIrac::GraphicsHeader(int32_t pageRasters, float scaleX,
                                     const rcg::IRACS_VALUE& value,
                                     std::span<const uint8_t> modeCommands,
                                     std::span<const uint8_t> afterPage) const {
    static constexpr uint8_t kEsc = 0x1B;
    static constexpr uint8_t kGMode[] = {kEsc, 0x28, 0x47, 0x01, 0x00, 0x01};
    static constexpr uint8_t kMwMode[] = {kEsc, 0x28, 0x69, 0x01, 0x00, 0x00};
    const PageFrame f = FrameOf(pageRasters, value);
    int64_t length = 0;
    if (PatternCutsDummies()) {
        // pageRasters already holds the shortened dummies, which equal g + k, so taking these off
        // leaves the chart's own rasters plus the pattern's. At 720 dpi, 1000 chart rasters give
        // pageRasters 1226, and 1226 - 84 - 142 is 1000 again.
        length = pageRasters - f.g - f.k + f.patternRasters;
    } else {
        length = pageRasters + 2 * f.g + (m_request.nozzleCheck() ? f.patternRasters : 0);
    }
    // The width is counted in dots of the vertical resolution, like the length beside it, and is
    // cut to a whole number.
    const auto width = int32_t(float(m_request.vRes) * scaleX);
    Bytes b(std::begin(INITIALLIZE), std::end(INITIALLIZE));
    Append(b, kGMode);
    Append(b, Bytes{kEsc, 0x28, 0x55, 0x05, 0x00, f.unitV, f.unitV, f.unitH, 0x80, 0x16});
    // The flag is inverted: ESC U takes 1 for printing in one direction and 0 for both.
    Append(b, Bytes{kEsc, 0x55, uint8_t(m_request.bidirectional ? 0 : 1)});
    Append(b, kMwMode);
    Append(b, modeCommands);
    Append(b, GraphicsCommand('C', {uint32_t(length)}));
    Append(b, GraphicsCommand('c', {uint32_t(f.top), uint32_t(f.bottom)}));
    Append(b, GraphicsCommand('S', {uint32_t(width), uint32_t(length)}));
    Append(b, afterPage);
    return b;
}

// On the full-page path the feed is one inch, v rasters at v dpi. On other paths the caller's
// value for 720 or 1440 dpi applies, and any other resolution, 360 included, feeds nothing.
int32_t CCreatePrnIrac::PatternFeed(int32_t at720, int32_t at1440) const {
    const uint32_t v = m_request.vRes;
    if (uint32_t(m_request.paperPath) == m_fullPagePath) {
        return int32_t(v);
    }
    if (v == 720) {
        return at720;
    }
    if (v == 1440) {
        return at1440;
    }
    return 0;
}

CCreatePrnIrac::PageFrame CCreatePrnIrac::FrameOf(int32_t pageRasters,
                                                   const rcg::IRACS_VALUE& value) const {
    const uint32_t v = m_request.vRes;
    const uint32_t h = m_request.hRes;
    const auto [g, k] = PageMargins(v);
    // The margin in millimetres becomes whole rasters, then the page margin is added and the
    // generator's offset taken off. At 720 dpi, 3 mm is 85.03, so 85 + 84 - 0 = 169. The sum is
    // done in 64 bits and held at 0, since a large offset would otherwise wrap when sent as an
    // unsigned word.
    const int64_t top = std::max<int64_t>(
        0, int64_t(ClampedU32(std::floor(double(v) * m_request.topMargin / 25.4))) + g -
               value.top_offset);
    // The values follow PageFrame's field order. A resolution of 0 gives unit 0 instead of a
    // division by zero, and 2880 dpi skips the division and is sent as 1.
    return {uint8_t(v == 0 ? 0 : kIracBaseUnit / v),
            uint8_t(h == 2880 ? 1 : (h == 0 ? 0 : kIracBaseUnit / h)),
            g,
            k,
            int64_t(double(v) * kPatternInches),
            top,
            int64_t(pageRasters) + g + value.bottom_offset};
}

// The height is the chart's rasters over the resolution, in a float: rounded, not cut, so that
// the page holds the last raster (a page of the nozzle check does not grow).
uint32_t CCreatePrnIrac::ImageRasters(float height) const {
    // A product of 1000.99996 gives 1001 here, where cutting it would lose the last raster.
    return ClampedU32(std::round(double(m_request.vRes) * double(height)));
}

PdCode CCreatePrnIrac::PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode,
                                            float width, float height) {
    if (ht == nullptr || mode == nullptr) {
        return kPdInvalid;
    }
    const uint32_t v = m_request.vRes;
    const uint32_t imageRasters = ImageRasters(height);
    const auto dots = uint64_t(uint32_t(ht->word[pd::kHtMaxWidth]));
    const auto bits = uint64_t(uint32_t(ht->word[pd::kHtBitsPerDot]));
    // Rounded up to whole bytes: 101 dots of 2 bits are 202 bits, so 26 bytes, and m_raster then
    // holds 8 * 26 = 208.
    m_planeBytes = uint32_t((dots * bits + 7) / 8);
    m_raster.assign(size_t(kPlanes) * m_planeBytes, 0);
    if (m_planes != nullptr) {
        // The seam sees each raster as the generator gets it: the eight planes a plane's bytes
        // apart, in the page colours' order.
        m_planes->Begin({kPlanes, int32_t(dots), int32_t(bits), int32_t(m_planeBytes),
                         int32_t(m_request.hRes), int32_t(v)});
    }
    if (const PdCode code = OpenPrn("ab"); code != kPdOk) {
        return code;
    }
    auto [top, bottom] = DummyRasters(v);
    if (PatternCutsDummies()) {
        m_mode.mode_index = 2;
        // Leaves exactly the PageMargins values (420 and 710 become 84 and 142), which
        // GraphicsHeader takes off the page length again.
        top /= 5;
        bottom /= 5;
    } else {
        m_mode.mode_index = rcg::kEndlessModeIndex;
    }
    m_topDummy = top;
    m_bottomDummy = bottom;
    m_mode.print_mode_id = PrintModeKey();
    m_image.bytes_per_plane = int32_t(m_planeBytes);
    // The page counts the dummy rasters too, as they are drawn like chart lines. The sum is made
    // in 64 bits and capped, because ImageRasters can return the largest uint32_t.
    m_image.page_rasters = int32_t(std::min<uint64_t>(
        uint64_t(imageRasters) + uint64_t(top) + uint64_t(bottom),
        uint64_t(std::numeric_limits<int32_t>::max())));
    m_image.color_count = kPlanes;
    m_option = {0, m_colorIds, 0};
    m_callbacks = rcg::MRF_CallbackTable(nullptr, &m_resources);
    m_callbacks.SendData = &CCreatePrnIrac::Send;
    // The generator gets this object's address, so the object must outlive m_job; endGenerator or
    // the destructor ends the job first.
    m_callbacks.send_context = this;
    m_rasterNo = 0;
    rcg::IRACS_MEMSIZE memory{};
    RcgCode code =
        rcg::IRAC_GetMemorySize(&m_mode, &m_image, &m_option, &memory, &m_callbacks);
    if (code == RcgCode::Ok) {
        code = rcg::IRAC_StartJob(&m_job, &m_mode, &m_image, &m_option, &m_value, &m_callbacks);
    }
    // A failure from here on returns with the file open. The caller closes it with ClosePrn, and a
    // job already started is aborted by the destructor.
    if (code != RcgCode::Ok) {
        return ChangeIRACError(code);
    }
    // Has to stay between IRAC_StartJob, which is handed m_value, and IRAC_StartPage: the header's
    // margins use the offsets in m_value, and the page's output must follow the header in the
    // file.
    if (const PdCode written = writeFunc(HeaderGRA(m_image.page_rasters, width, m_value));
        written != kPdOk) {
        return written;
    }
    if (m_halftoneOnThreads) {
        // The stage's blocks follow the header, which goes out of the stream's buffer first.
        if (std::fflush(m_file) != 0) {
            return kPdFlushFailed;
        }
        // The rasters' coding, most of the stage's work, runs on several stages at once.
        m_sends = std::make_unique<WriteBehind>(ModuleWorkerPool(), fileno(m_file), CodeRaster,
                                                kSendBlockBytes, kSendBlocks, m_writeStages);
        m_coder = {&CCreatePrnIrac::SendRaster, this};
        rcg::IRAC_SetRasterCoder(m_job, &m_coder);
    }
    // The left margin word is in millimetres, as the top margin word; the generator places the
    // page in dots.
    code = rcg::IRAC_StartPage(m_job, leftMarginDots(), kPageColors);
    if (code != RcgCode::Ok) {
        return m_sendFailed ? kPdFlushFailed : ChangeIRACError(code);
    }
    m_pageOpen = true;
    return kPdOk;
}

PdCode CCreatePrnIrac::WriteData(const uint8_t* line, size_t length) {
    // An empty raster means PreviousRasterOutput has not run or the image has no width. A line
    // that comes after endGenerator also ends here, as m_job is null by then.
    if (m_raster.empty() || m_job == nullptr) {
        return kPdNoMemory;
    }
    if (line == nullptr || length > m_raster.size()) {
        return kPdInvalid;
    }
    // The generator copies each plane it draws out of the raster before it returns, so a line
    // of the raster's full length is drawn where it lies; a shorter one is padded here first.
    const uint8_t* raster = line;
    if (length < m_raster.size()) {
        // The zeros stand for blank dots in the planes not given. With 26 bytes a plane, a line of
        // 130 bytes fills five planes and leaves the last three blank.
        std::memcpy(m_raster.data(), line, length);
        std::memset(m_raster.data() + length, 0, m_raster.size() - length);
        raster = m_raster.data();
    }
    if (m_planes != nullptr) {
        m_planes->Add(raster, m_raster.size());
    }
    // One pointer serves all eight planes, which follow each other m_planeBytes apart. Each call
    // draws a single raster, numbered from 0 with the top dummies included.
    const uint8_t* const rows[1] = {raster};
    const rcg::IRACS_DRAWDATA draw{rows, m_planeBytes, 1, m_rasterNo};
    const RcgCode code = rcg::IRAC_DrawData(m_job, &draw);
    ++m_rasterNo;
    // Sticky: after one failed send, every later line answers kPdFlushFailed, whatever the
    // generator returns.
    if (m_sendFailed) {
        return kPdFlushFailed;
    }
    return ChangeIRACError(code);
}

// Ends page, job and stages in that order, since ending the page still sends output through the
// callbacks and so needs m_sends. A second call finds m_job null and returns kPdOk.
PdCode CCreatePrnIrac::endGenerator() {
    if (m_job == nullptr) {
        return kPdOk;
    }
    PdCode code = kPdOk;
    if (m_pageOpen) {
        code = ChangeIRACError(rcg::IRAC_EndPage(m_job));
        m_pageOpen = false;
    }
    rcg::IRAC_EndJob(m_job);
    m_job = nullptr;
    if (m_sends != nullptr) {
        // finish() stands first so that it runs even when a send has already failed; with the
        // operands swapped, the short circuit would skip it. It can also report a write that
        // failed on a stage after the last line was accepted.
        m_sendFailed = !m_sends->finish() || m_sendFailed;
        m_sends.reset();
    }
    return m_sendFailed ? kPdFlushFailed : code;
}

PdCode CCreatePrnIrac::AfterRasterOutput() {
    // The page's last passes go out while the file is still open.
    const PdCode ended = endGenerator();
    // The file is closed even when ending the generator failed, and the earlier failure is the one
    // reported.
    const PdCode closed = IsOpen() ? ClosePrn() : kPdFailure;
    return ended != kPdOk ? ended : closed;
}

// Puts a small page of its own ahead of the pattern: a move of b rasters on a page of b + 10, so
// the feed stays inside the page. The pattern is loaded before anything is appended, so a failed
// load leaves `out` empty.
PdCode CCreatePrnIrac::AdjustNozzlePattern(Bytes& out) const {
    out.clear();
    if (!m_request.nozzleCheck()) {
        return kPdOk;
    }
    Bytes pattern;
    if (const PdCode code = LoadNozzlePattern(m_resourceFolder / kNozzlePatternName, pattern);
        code != kPdOk) {
        return code;
    }
    const int32_t b = NozzlePatternMove();
    const auto page = uint32_t(b + 10);
    Append(out, GraphicsCommand('c', {0, page}));
    Append(out, GraphicsCommand('C', {page}));
    Append(out, GraphicsCommand('S', {0, page}));
    Append(out, GraphicsCommand('v', {uint32_t(b)}));
    Append(out, pattern);
    return kPdOk;
}

PdCode CCreatePrnIrac::writeFooterPRV() {
    Bytes b;
    // The pattern goes ahead of the form feed, which would eject the page it has to print on. If
    // it cannot be loaded, nothing of this footer is written.
    if (const PdCode code = AdjustNozzlePattern(b); code != kPdOk) {
        return code;
    }
    if (m_request.formFeed()) {
        b.push_back(kFormFeed);
    }
    // Sent with or without pattern and form feed, so `b` is never empty, which writeFunc would
    // refuse with kPdInvalid.
    Append(b, INITIALLIZE);
    return writeFunc(b);
}

// Job control 0 drops this part only; writeFooterPRV does not test it. Remote mode is entered
// twice, with a reset between, and JE, the job end, comes last. An LD record has no data, so it is
// just its two letters and a zero count.
PdCode CCreatePrnIrac::writeFooterRMT() {
    if (m_jobControl == 0) {
        return kPdOk;
    }
    Bytes b(std::begin(INITIALLIZE), std::end(INITIALLIZE));
    Append(b, kRemoteStart);
    Append(b, RemoteRecord("LD", {}));
    Append(b, kRemoteEnd);
    Append(b, INITIALLIZE);
    Append(b, kRemoteStart);
    Append(b, RemoteRecord("LD", {}));
    Append(b, RemoteRecord("JE", {0x00}));
    Append(b, kRemoteEnd);
    return writeFunc(b);
}

} // namespace hl::road

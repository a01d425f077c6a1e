/*
 * Builds the remote-mode header, the raster start values and the footer of a job. setHeaderRMT
 * turns the request into records, PreviousRasterOutput hands page length, ink and interlace to the
 * band generator, and writeFooterPRV ends the job with the nozzle-check block, an optional form
 * feed and a reset. PageLength and AdjustNozzlePattern both ask feedsForNozzleCheck, so the page
 * grows in just those jobs whose footer feeds the paper.
 */
#include "gen-c/job/CCreatePrnQy.h"

#include "road/CCreatePrn.h"

#include <algorithm>
#include <iterator>

namespace hl::genC {

namespace {

struct HedRow {
    uint32_t media;
    uint32_t paperPath; // 0: any
    uint32_t ph;
};
// hed, in table order.
constexpr HedRow kHed[] = {
    {15, 0, 2},  {137, 0, 3}, {138, 0, 3}, {139, 0, 3}, {140, 0, 2}, {141, 0, 2},
    {11, 0, 3},  {12, 0, 3},  {13, 0, 3},  {142, 0, 3}, {143, 0, 2}, {25, 0, 5},
    {16, 0, 3},  {39, 2, 5},  {39, 3, 3},
};
static_assert(std::size(kHed) == 15);

// The SN records of the header, by setting number; every value 0.
constexpr uint8_t kSnSettings[] = {0x01, 0x08, 0x02, 0x03, 0x04, 0x82, 0x05, 0x80, 0x81, 0x84};

constexpr size_t kDriverNameField = 40;
constexpr size_t kOsNameField = 10;
constexpr uint32_t kRollPaperPath = 3;
constexpr uint8_t kFF = 0x0C;
constexpr uint8_t kPhotoBlackInk = 0x31;
constexpr uint8_t kMatteBlackInk = 0x51;

using road::Append;
using road::BlankPadded;

} // namespace

// The first matching row wins, so a path-0 row placed ahead of a specific one for the same media
// would hide it. Media 39 gives 5 on path 2 and 3 on path 3, and no value on another path; media
// 25 gives 5 on any path.
std::optional<uint8_t> HedValue(uint32_t media, uint32_t paperPath) {
    for (const HedRow& row : kHed) {
        if (row.media == media && (row.paperPath == 0 || row.paperPath == paperPath)) {
            return static_cast<uint8_t>(row.ph & 0xFF);
        }
    }
    return std::nullopt;
}

CCreatePrnQy::CCreatePrnQy(const road::JobRequest& request, std::filesystem::path file,
                           uint16_t remote, std::string applicationName)
    : CCreatePrn(request, std::move(file), remote),
      m_applicationName(std::move(applicationName)) {}

PdCode CCreatePrnQy::setHeaderRMT(Bytes& out) const {
    const auto ink = static_cast<uint32_t>(m_request.inkMode);
    const auto path = static_cast<uint32_t>(m_request.paperPath);
    const std::optional<uint8_t> ph = HedValue(m_request.media, path);
    // Both checks come before out is assigned, so a refused job leaves the caller's bytes as they
    // were. The ink test also guards the IK record below, which treats any value but 0 as matte
    // black.
    if (ink > 1 || !ph) {
        return kPdInvalid;
    }
    const std::string resolution = road::ResolutionText(m_request.hRes, m_request.vRes);
    out.assign(std::begin(road::kRemoteStart), std::end(road::kRemoteStart));
    Append(out, road::JobStartRecord(resolution));
    Append(out, road::JobNameRecord(resolution));
    Append(out, road::JobUserRecord());
    // The length 2 is required: the text starts with a zero byte, and a string built from the bare
    // literal would end there and come out empty.
    Append(out, road::TextRecord("HD", std::string("\0\x01", 2) +
                                             BlankPadded(m_applicationName, kDriverNameField)));
    char os[1024] = {};
    road::GetOSVersionString(os, sizeof os);
    Append(out, road::TextRecord("HD", std::string("\0\x02", 2) + BlankPadded(os, kOsNameField)));
    Append(out, road::RemoteRecord("MI", {0x00, 0x01, uint8_t(m_request.media & 0xFF), 0x00}));
    for (const uint8_t setting : kSnSettings) {
        Append(out, road::RemoteRecord("SN", {0x00, setting, 0x00}));
    }
    Append(out, road::RemoteRecord("FP", {0x00, 0x00, 0x00}));
    // The path goes out as two bytes, low byte first: path 3 becomes 03 00.
    Append(out, road::RemoteRecord("PP", {0x00, uint8_t(path & 0xFF), uint8_t((path >> 8) & 0xFF)}));
    Append(out, road::RemoteRecord("AC", {0x00, uint8_t(m_request.autoCut ? 1 : 0)}));
    Append(out, road::RemoteRecord("AC", {0x00, 0x40}));
    Append(out, road::RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));
    Append(out, road::RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x14, 0x00}));
    Append(out, road::RemoteRecord("DR", {0x00, 0x40, 0x00, 0x00}));
    Append(out, road::RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
    Append(out, road::RemoteRecord("IK", {0x00, ink == 0 ? kPhotoBlackInk : kMatteBlackInk}));
    Append(out, road::RemoteRecord("PH", {0x00, *ph}));
    Append(out, road::RemoteRecord("IR", {0x00, 0x03}));
    out.insert(out.end(), std::begin(road::kRemoteEnd), std::end(road::kRemoteEnd));
    out.insert(out.end(), std::begin(road::INITIALLIZE), std::end(road::INITIALLIZE));
    return kPdOk;
}

// The one place that decides on the feed. The page length and the footer have to agree on it, so a
// new condition belongs here and not in either caller.
bool CCreatePrnQy::feedsForNozzleCheck() const {
    return m_request.nozzleCheck() && static_cast<uint32_t>(m_request.paperPath) != kRollPaperPath;
}

Bytes CCreatePrnQy::AdjustNozzlePattern() const {
    Bytes b;
    if (!m_request.nozzleCheck()) {
        return b;
    }
    if (feedsForNozzleCheck()) {
        // 0.6 inch in rasters of the vertical resolution, truncated.
        const auto d = static_cast<uint32_t>(static_cast<double>(m_request.vRes) * 0.6);
        b = {0x1B, 0x28, 0x76, 0x04, 0x00};
        // Four bytes, low byte first, matching the length 04 00 in the command above. At 720
        // rasters per inch d is 432, or 0x1B0, sent as B0 01 00 00.
        for (int i = 0; i < 4; ++i) {
            b.push_back(uint8_t(d >> (8 * i)));
        }
    }
    b.insert(b.end(), std::begin(road::INITIALLIZE), std::end(road::INITIALLIZE));
    b.insert(b.end(), std::begin(road::kRemoteStart), std::end(road::kRemoteStart));
    Append(b, road::RemoteRecord("NC", {0x00, 0x00}));
    b.insert(b.end(), std::begin(road::kRemoteEnd), std::end(road::kRemoteEnd));
    return b;
}

// The nozzle-check block goes ahead of the form feed, so its paper feed still counts on the
// current page. Without a nozzle check the block is empty, and the footer is the optional form
// feed and the reset.
PdCode CCreatePrnQy::writeFooterPRV() {
    Bytes b = AdjustNozzlePattern();
    if (m_request.formFeed()) {
        b.push_back(kFF);
    }
    b.insert(b.end(), std::begin(road::INITIALLIZE), std::end(road::INITIALLIZE));
    return writeFunc(b);
}

// The product is truncated before the margin is added. A chart 11 inches high gives 3960 + 86 =
// 4046, and 4262 when the nozzle-check feed adds its 216.
int32_t CCreatePrnQy::PageLength(float height) const {
    // The chart, the printer's margin of 86 / 360 inch and the 0.6-inch feed before the nozzle
    // check: the page holds every position the job moves the paper to.
    return static_cast<int32_t>(height * 360.0f) + 86 +
           (feedsForNozzleCheck() ? road::kNozzlePatternLength360 : 0);
}

PdCode CCreatePrnQy::PreviousRasterOutput(const pd::HT_INFO* ht, const road::RasterMode* mode,
                                          float, float height) {
    // Both pointers are dereferenced below, so null is refused before anything is started. The
    // width is not used: the page set-up depends on the height alone.
    if (ht == nullptr || mode == nullptr) {
        return kPdInvalid;
    }
    bw::BwInit init;
    init.form = bw::BwForm::Qy;
    init.pageLength = PageLength(height);
    init.bidirectional = m_request.bidirectional ? 1 : 0;
    init.interlace = mode->interlace;
    init.matteBlack = m_request.inkMode == road::InkMode::MatteBlack;
    return startRaster(*ht, *mode, init);
}

} // namespace hl::genC

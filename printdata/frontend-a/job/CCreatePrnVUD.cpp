#include "frontend-a/job/CCreatePrnVUD.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace hl::frontA {

namespace {

struct HedRow {
    uint32_t media;
    uint32_t ph;
};
// hed, in table order.
constexpr HedRow kHed[] = {
    {2, 2},  {12, 2}, {38, 3}, {16, 3}, {72, 3}, {39, 3}, {17, 3}, {73, 3}, {80, 3}, {71, 3},
    {74, 2}, {75, 2}, {4, 3},  {13, 3}, {5, 3},  {14, 3}, {6, 3},  {15, 3}, {56, 3}, {76, 3},
    {77, 3}, {78, 2}, {79, 2}, {10, 5}, {63, 5}, {7, 3},  {61, 3}, {55, 5}, {52, 3},
};
static_assert(std::size(kHed) == 29);


constexpr size_t kHostNameMax = 32;
constexpr size_t kDriverNameField = 40;
constexpr size_t kOsNameField = 10;
constexpr uint32_t kRollPaperPath = 3;
constexpr uint8_t kFF = 0x0C;


} // namespace

std::optional<uint8_t> HedValue(uint32_t media) {
    const auto* it = std::ranges::find(kHed, media, &HedRow::media);
    if (it == std::end(kHed)) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(it->ph & 0xFF);
}

CCreatePrnVUD::CCreatePrnVUD(const road::JobRequest& request, std::filesystem::path file,
                             uint16_t jobControl, std::string applicationName,
                             std::string hostName)
    : CCreatePrn(request, std::move(file), jobControl), m_applicationName(std::move(applicationName)), m_hostName(std::move(hostName)) {}

PdCode CCreatePrnVUD::setHeaderRMT(Bytes& out) const {
    const auto ink = static_cast<uint32_t>(m_request.inkMode);
    const auto path = static_cast<uint32_t>(m_request.paperPath);
    const std::optional<uint8_t> ph = HedValue(m_request.media);
    if (ink > 1 || !ph) {
        return kPdInvalid;
    }
    out.assign(std::begin(kRemoteStart), std::end(kRemoteStart));
    Append(out, JobStartRecord(ResolutionText(m_request.hRes, m_request.vRes)));
    Append(out, TextRecord("JH", std::string(6, '\0') + m_hostName.substr(0, kHostNameMax)));
    Append(out, JobUserRecord());
    Append(out, TextRecord("HD", std::string("\0\x01", 2) + BlankPadded(m_applicationName, kDriverNameField)));
    char os[kOsNameField + 1] = {};
    GetOSVersionString(os, sizeof os);
    Append(out, TextRecord("HD", std::string("\0\x02", 2) + BlankPadded(os, kOsNameField)));
    const auto sent = static_cast<uint8_t>(MediaIdSent(m_request.media, path) & 0xFF);
    for (const auto& [code, value] :
         {std::pair<uint8_t, uint8_t>{0xB0, sent}, {0x01, 0}, {0x08, 0}, {0x02, 0}, {0x03, 0},
          {0x04, 0}, {0x82, 0x47}, {0x05, 0x33}, {0x80, 0}, {0x81, 0}, {0x09, 0}, {0x84, 0},
          {0x85, 0}}) {
        Append(out, RemoteRecord("SN", {0x00, code, value}));
    }
    Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
    Append(out, RemoteRecord("PP", {0x00, uint8_t(path & 0xFF), uint8_t((path >> 8) & 0xFF)}));
    Append(out, RemoteRecord("AC", {0x00, uint8_t(m_request.autoCut ? 1 : 0)}));
    Append(out, RemoteRecord("AC", {0x00, 0x40}));
    Append(out, RemoteRecord("DR", {0x00, 0x40, 0x00, 0x00}));
    Append(out, RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
    Append(out, RemoteRecord("IK", {0x00, uint8_t(ink == 0 ? 0x31 : 0x51)}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x14, 0x00}));
    Append(out, RemoteRecord("PH", {0x00, *ph}));
    Append(out, RemoteRecord("IR", {0x00, 0x03}));
    out.insert(out.end(), std::begin(kRemoteEnd), std::end(kRemoteEnd));
    out.insert(out.end(), std::begin(INITIALLIZE), std::end(INITIALLIZE));
    return kPdOk;
}

int32_t CCreatePrnVUD::nozzleCheckFeed() const {
    if (!m_request.nozzleCheck() || static_cast<uint32_t>(m_request.paperPath) == kRollPaperPath) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<double>(m_request.vRes) * 0.6);
}

Bytes CCreatePrnVUD::AdjustNozzlePattern() const {
    Bytes b;
    if (!m_request.nozzleCheck()) {
        return b;
    }
    if (const int32_t d = nozzleCheckFeed(); d != 0) {
        b = {0x1B, 0x28, 0x76, 0x04, 0x00};
        for (int i = 0; i < 4; ++i) {
            b.push_back(uint8_t(uint32_t(d) >> (8 * i)));
        }
    }
    b.insert(b.end(), std::begin(INITIALLIZE), std::end(INITIALLIZE));
    b.insert(b.end(), std::begin(kRemoteStart), std::end(kRemoteStart));
    Append(b, RemoteRecord("NC", {0x00, 0x00}));
    b.insert(b.end(), std::begin(kRemoteEnd), std::end(kRemoteEnd));
    return b;
}

PdCode CCreatePrnVUD::writeFooterPRV() {
    Bytes b = AdjustNozzlePattern();
    if (m_request.formFeed()) {
        b.push_back(kFF);
    }
    b.insert(b.end(), std::begin(INITIALLIZE), std::end(INITIALLIZE));
    return writeFunc(b);
}

PdCode CCreatePrnVUD::PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode,
                                           float, float height) {
    if (ht == nullptr || mode == nullptr) {
        return kPdInvalid;
    }
    bw::BwInit init;
    init.form = bw::BwForm::VUD;
    // The chart, the printer's margin of 86 / 360 inch and the feed before the nozzle check:
    // the page holds every position the job moves the paper to.
    init.pageLength = static_cast<int32_t>(height * 360.0f) + 86 +
                      FeedLength360(nozzleCheckFeed(), m_request.vRes);
    return startRaster(*ht, *mode, init);
}

} // namespace hl::frontA

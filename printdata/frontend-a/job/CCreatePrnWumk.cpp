#include "frontend-a/job/CCreatePrnWumk.h"


#include <cmath>
#include <limits>

namespace hl::frontA {

namespace {

// CPP: the PP record's two bytes for the paper paths 1, 2 and 3.
constexpr uint8_t kCpp[3][2] = {{0x01, 0x00}, {0x02, 0x01}, {0x03, 0x00}};
constexpr uint8_t kInkPhotoBlack = 0x31;
constexpr uint8_t kInkMatteBlack = 0x51;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kFF = 0x0C;

uint8_t Low(int16_t v) { return static_cast<uint8_t>(v & 0xFF); }

void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

} // namespace

CCreatePrnWumk::CCreatePrnWumk(const road::JobRequest& request, std::filesystem::path file,
                               std::filesystem::path nozzlePath, uint16_t jobControl,
                               const PRINT_HEADER& header)
    : CCreatePrn(request, std::move(file), jobControl), m_nozzlePath(std::move(nozzlePath)),
      m_header(header) {}

PdCode CCreatePrnWumk::setHeaderRMT(Bytes& out) const {
    const auto ink = static_cast<uint32_t>(m_request.inkMode);
    const auto path = static_cast<uint32_t>(m_request.paperPath);
    if (ink > 1 || path < 1 || path > 3) {
        return kPdInvalid;
    }
    const std::string res = ResolutionText(m_request.hRes, m_request.vRes);
    out.assign(std::begin(kRemoteStart), std::end(kRemoteStart));
    Append(out, JobStartRecord(res));
    Append(out, JobNameRecord(res));
    Append(out, JobUserRecord());
    Append(out, RemoteRecord("MI", {0x00, 0x01, uint8_t(m_request.media & 0xFF), 0x00}));
    const PRINT_HEADER& h = m_header;
    for (const auto& [code, value] : {std::pair<uint8_t, int16_t>{0x01, h.gap},
                                      {0x08, h.top_margin},
                                      {0x02, h.paper_a},
                                      {0x03, h.paper_v},
                                      {0x04, h.paper_feed},
                                      {0x82, h.paper_feed_offset},
                                      {0x86, 0},
                                      {0x87, 0}}) {
        Append(out, RemoteRecord("SN", {0x00, code, Low(value)}));
    }
    Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
    Append(out, RemoteRecord("PP", {0x00, kCpp[path - 1][0], kCpp[path - 1][1]}));
    Append(out, RemoteRecord("US", {0x00, 0x00, 0x02}));
    const auto pass = static_cast<uint16_t>(h.dr_pass);
    Append(out, RemoteRecord("DR", {0x00, 0x40, uint8_t(pass & 0xFF), uint8_t(pass >> 8)}));
    Append(out, RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
    Append(out, RemoteRecord("IK", {0x00, ink == 0 ? kInkPhotoBlack : kInkMatteBlack}));
    Append(out, RemoteRecord("PH", {0x00, Low(h.ph_value)}));
    Append(out, RemoteRecord("IR", {0x00, 0x03}));
    Append(out, RemoteRecord("DP", {0x00, Low(h.dp_value)}));
    out.insert(out.end(), std::begin(kRemoteEnd), std::end(kRemoteEnd));
    out.insert(out.end(), std::begin(INITIALLIZE), std::end(INITIALLIZE));
    return kPdOk;
}

PdCode CCreatePrnWumk::GetNozzlePatternData(Bytes& out) const {
    return LoadNozzlePattern(m_nozzlePath, out);
}

PdCode CCreatePrnWumk::writeFooterPRV() {
    const bool nozzleCheck = m_request.nozzleCheck();
    if (nozzleCheck) {
        Bytes pattern;
        if (const PdCode code = GetNozzlePatternData(pattern); code != kPdOk) {
            return code;
        }
        if (!pattern.empty()) {
            if (const PdCode code = writeFunc(pattern); code != kPdOk) {
                return code;
            }
        }
    }
    Bytes tail;
    if (m_request.formFeed()) {
        if (nozzleCheck) {
            tail.insert(tail.end(), {kCR, kLF});
        }
        tail.push_back(kFF);
    }
    tail.insert(tail.end(), std::begin(INITIALLIZE), std::end(INITIALLIZE));
    return writeFunc(tail);
}

PdCode CCreatePrnWumk::PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode,
                                            float width, float height) {
    if (ht == nullptr || mode == nullptr) {
        return kPdInvalid;
    }
    const float top = static_cast<float>(m_request.topMargin);
    bw::BwInit init;
    init.form = bw::BwForm::Wumk;
    init.paperWidth = static_cast<int32_t>(width * 360.0f) + 85;
    init.topfeed = static_cast<int32_t>(static_cast<float>(m_request.vRes) * top / 25.4f);
    // The top feed, the chart and the nozzle-check pattern printed below it: the page holds
    // every dot of the job.
    init.pageLength = static_cast<int32_t>(top * 360.0f / 25.4f) +
                      static_cast<int32_t>(height * 360.0f) +
                      (m_request.nozzleCheck() ? kNozzlePatternLength360 : 0);
    return startRaster(*ht, *mode, init);
}

} // namespace hl::frontA

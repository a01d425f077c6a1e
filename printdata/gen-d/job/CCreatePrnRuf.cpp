#include "gen-d/job/CCreatePrnRuf.h"

#include <algorithm>
#include <cmath>

namespace hl::genD {

namespace {

using road::Append;
using road::GraphicsCommand;
using road::RemoteRecord;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kGMode[] = {kEsc, 0x28, 0x47, 0x01, 0x00, 0x01};
constexpr uint8_t kMwMode[] = {kEsc, 0x28, 0x69, 0x01, 0x00, 0x00};
constexpr uint8_t kEm[] = {kEsc, 0x19, 0x31};
constexpr uint8_t kColorCommand[] = {kEsc, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02};
// The sheet path, whose page is as long as the chart.
constexpr uint32_t kSheetPath = 259;

} // namespace

CCreatePrnRuf::CCreatePrnRuf(const road::JobRequest& request, std::filesystem::path file,
                             uint16_t remote, const PRINT_MODE& mode,
                             std::filesystem::path resourceFolder, const Clock& clock,
                             const RufModel& model)
    : CCreatePrnIrac(request, std::move(file), remote, std::move(resourceFolder), clock,
                     kSheetPath),
      m_printMode(mode), m_model(model) {}

PdCode CCreatePrnRuf::setHeaderRMT(Bytes& out) const {
    out.clear();
    const std::string resolution = road::ResolutionText(m_request.hRes, m_request.vRes);
    const auto paper = uint32_t(m_request.paperPath);
    const bool pattern = PatternCutsDummies();
    const uint8_t sheet = (paper & 0xFF) == 3 && ((paper >> 8) & 0xFF) == 1 ? 1 : 0;
    Append(out, road::INITIALLIZE);
    Append(out, road::kRemoteStart);
    Append(out, TimeRecord(LocalNow()));
    Append(out, road::JobStartRecord(resolution));
    Append(out, road::JobNameRecord(resolution));
    Append(out, road::kRemoteEnd);
    // The preamble once more, then the second remote-mode block.
    Append(out, road::IracPreamble());
    Append(out, road::INITIALLIZE);
    Append(out, road::kRemoteStart);
    Append(out, RemoteRecord("PM", {0x00, 0x00}));
    Append(out, TimeRecord(LocalNow()));
    Append(out, RemoteRecord("DP", {0x00, 0x00}));
    Append(out, RemoteRecord("SN", {0x00}));
    Append(out, RemoteRecord("MI", {0x00, 0x01, uint8_t(m_request.media & 0xFF), 0x00}));
    Append(out, RemoteRecord("US", {0x00, 0x00, uint8_t(pattern ? 2 : 0)}));
    Append(out, RemoteRecord("US", {0x00, 0x01, 0x00}));
    Append(out, RemoteRecord("US", {0x00, 0x02, 0x01}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, sheet}));
    Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
    Append(out, RemoteRecord("DR", {0x00, 0x00, 0x00, 0x00}));
    Append(out, RemoteRecord("PP", {0x00, uint8_t(paper & 0xFF), uint8_t((paper >> 8) & 0xFF)}));
    Append(out, road::kRemoteEnd);
    return kPdOk;
}

Bytes CCreatePrnRuf::HeaderGRA(int32_t pageRasters, float scaleX,
                               const rcg::IRACS_VALUE& value) const {
    const uint32_t v = m_request.vRes;
    const PageFrame f = FrameOf(pageRasters, value);
    const bool pattern = m_request.nozzleCheck();
    int64_t length = 0;
    if (uint32_t(m_request.paperPath) == kSheetPath) {
        length = pageRasters + 2 * f.g + (pattern ? f.patternRasters : 0);
    } else {
        length = pattern ? pageRasters - f.g - f.k + f.patternRasters : pageRasters + 2 * f.g;
    }
    const auto width = int32_t(float(v) * scaleX);
    Bytes b(std::begin(road::INITIALLIZE), std::end(road::INITIALLIZE));
    Append(b, kGMode);
    Append(b, Bytes{kEsc, 0x28, 0x55, 0x05, 0x00, f.unitV, f.unitV, f.unitH, 0x80, 0x16});
    Append(b, Bytes{kEsc, 0x55, uint8_t(m_request.bidirectional ? 0 : 1)});
    Append(b, kMwMode);
    Append(b, kEm);
    Append(b, GraphicsCommand('C', {uint32_t(length)}));
    Append(b, GraphicsCommand('c', {uint32_t(f.top), uint32_t(f.bottom)}));
    Append(b, GraphicsCommand('S', {uint32_t(width), uint32_t(length)}));
    Append(b, kColorCommand);
    return b;
}

int32_t CCreatePrnRuf::NozzlePatternMove() const {
    const uint32_t v = m_request.vRes;
    if (uint32_t(m_request.paperPath) == kSheetPath) {
        return int32_t(v);
    }
    if (v == 720) {
        return m_model.patternLength720;
    }
    if (v == 1440) {
        return m_model.patternLength1440;
    }
    return 0;
}

} // namespace hl::genD

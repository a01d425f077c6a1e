/*
 * Builds the byte headers of a print job and hands the model's two pattern lengths to the writer
 * base. setHeaderRMT emits two remote-mode blocks with the preamble between them, and HeaderGRA
 * and NozzlePatternMove pass this generation's constants to shared base routines. The order of the
 * appends is the order of the bytes in the job.
 */
#include "gen-d/job/CCreatePrnRuf.h"

#include <algorithm>
#include <cmath>

namespace hl::genD {

namespace {

using road::Append;
using road::RemoteRecord;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEm[] = {kEsc, 0x19, 0x31};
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
    // Path 259 is 1 * 256 + 3, so its low byte 3 and second byte 1 set the flag in EX, and PP
    // carries 3 then 1. Bits above the lower 16 are ignored.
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
    // The last byte is 2 when PatternCutsDummies holds, else 0; the two US records after it are
    // constant.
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
    return GraphicsHeader(pageRasters, scaleX, value, kEm, road::kIracColorCommand);
}

int32_t CCreatePrnRuf::NozzlePatternMove() const {
    return PatternFeed(m_model.patternLength720, m_model.patternLength1440);
}

} // namespace hl::genD

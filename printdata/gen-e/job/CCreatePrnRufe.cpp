/*
 * Writes what is particular to this generation's job file on top of the base writer: the
 * remote-mode records, the arguments of the graphics header and the feed ahead of the nozzle
 * pattern. The constructor copies the two settings rows and the raster count, so the caller's rows
 * need not outlive the writer. PreviousRasterOutput refuses unusable resolutions and bit depths
 * before the base runs, while setHeaderRMT makes its own tests of paper path and ink mode.
 */
#include "gen-e/job/CCreatePrnRufe.h"

#include <algorithm>
#include <cmath>

namespace hl::genE {

namespace {

using road::Append;
using road::RemoteRecord;

// The feed before the nozzle pattern at 720 and 1440 rasters an inch (off the full-page path).
constexpr int32_t kPatternFeed720 = 660, kPatternFeed1440 = 1330;
// IK's ink-mode bytes: photo black, matte black.
constexpr uint8_t kInkModeByte[2] = {49, 81};

} // namespace

// Ids count from 1, so path 3 reads entry 2, the bytes 03 01. An id that was negative before a
// cast to unsigned lies above 4 and gives no value either.
std::optional<std::array<uint8_t, 2>> PaperPathBytes(uint32_t paperPath) {
    static constexpr std::array<uint8_t, 2> kCpp[4] = {{0x01, 0xFF}, {0x00, 0x00}, {0x03, 0x01},
                                                       {0x02, 0x02}};
    if (paperPath < 1 || paperPath > 4) {
        return std::nullopt;
    }
    return kCpp[paperPath - 1];
}

CCreatePrnRufe::CCreatePrnRufe(const road::JobRequest& request, std::filesystem::path file,
                               uint16_t remote, const PRINT_MODE& mode,
                               const PRINT_HEADER& header, uint32_t imageRasters,
                               std::filesystem::path resourceFolder, const Clock& clock)
    : CCreatePrnIrac(request, std::move(file), remote, std::move(resourceFolder), clock,
                     kFullPagePath),
      m_printMode(mode), m_printHeader(header), m_imageRasters(imageRasters) {
    SetMicroweavePrefix(kMicroweavePrefix);
}

PdCode CCreatePrnRufe::PreviousRasterOutput(const pd::HT_INFO* ht, const road::RasterMode* mode,
                                            float width, float height) {
    // Without dummy counts the nozzle-check page would have no room cut for its pattern.
    if (road::DummyRasters(m_request.vRes)[0] == 0) {
        return kPdInvalid;
    }
    // Bit modes above 2 name a plane layout the eight-plane raster does not hold.
    if (ht != nullptr && ht->word[pd::kHtBitsPerDot] != 1 && ht->word[pd::kHtBitsPerDot] != 2) {
        return kPdInvalid;
    }
    return CCreatePrnIrac::PreviousRasterOutput(ht, mode, width, height);
}

PdCode CCreatePrnRufe::setHeaderRMT(Bytes& out) const {
    out.clear();
    // Both values are tested before the first record is appended, so a refusal leaves `out` empty.
    // The ink test also keeps the index into kInkModeByte at 0 or 1.
    const auto paper = PaperPathBytes(uint32_t(m_request.paperPath));
    const auto ink = uint32_t(m_request.inkMode);
    if (!paper || ink > 1) {
        return kPdInvalid;
    }
    const std::string resolution = road::ResolutionText(m_request.hRes, m_request.vRes);
    // 1 for the two bytes of paper path 3, the full-page path, and 0 for the other three paths; it
    // becomes the last byte of the EX record.
    const uint8_t sheet = (*paper)[0] == 0x03 && (*paper)[1] == 0x01 ? 1 : 0;
    // The two-letter records have to stay between kRemoteStart and kRemoteEnd, so a new one
    // belongs inside that pair.
    Append(out, road::INITIALLIZE);
    Append(out, road::kRemoteStart);
    Append(out, road::TimeRecord(LocalNow()));
    Append(out, RemoteRecord("IK", {0x00, kInkModeByte[ink]}));
    Append(out, RemoteRecord("NC", {0x00, 0x00}));
    Append(out, road::JobStartRecord(resolution));
    Append(out, road::JobNameRecord(resolution));
    Append(out, RemoteRecord("SN", {0x00}));
    Append(out, RemoteRecord("PP", {0x00, (*paper)[0], (*paper)[1]}));
    Append(out, RemoteRecord("MI", {0x00, 0x01, uint8_t(m_request.media & 0xFF), 0x00}));
    Append(out, RemoteRecord("DP", {0x00, 0x00}));
    Append(out, RemoteRecord("US", {0x00, 0x00, uint8_t(PatternCutsDummies() ? 2 : 0)}));
    Append(out, RemoteRecord("US", {0x00, 0x01, 0x00}));
    Append(out, RemoteRecord("US", {0x00, 0x02, 0x01}));
    Append(out, RemoteRecord("PH", {0x00, uint8_t(m_printHeader.phValue() & 0xFF)}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, sheet}));
    Append(out, road::kRemoteEnd);
    return kPdOk;
}

Bytes CCreatePrnRufe::HeaderGRA(int32_t pageRasters, float scaleX,
                                const rcg::IRACS_VALUE& value) const {
    return GraphicsHeader(pageRasters, scaleX, value, road::kIracColorCommand, {});
}

int32_t CCreatePrnRufe::NozzlePatternMove() const {
    return PatternFeed(kPatternFeed720, kPatternFeed1440);
}

} // namespace hl::genE

// The generation-D job (QM15HT, QM16HT) reads a calibration record named by the job record and
// applies it to the chart's ink channels, and picks its print mode by the record's words. Any
// record file must be read within its cap and either refused or give curves that every row of
// every channel can go through without a read out of bounds; any words pick a row whose keys
// are theirs, or none.
//
// Input:
//   byte 0    the print-mode row whose keys are the start (modulo the rows);
//   bytes 1-5 XORed onto its media, ink mode, horizontal and vertical resolution (16 bits each,
//             the last two from two bytes) and print-direction word;
//   byte 6    the value every chart sample starts from;
//   then      the calibration record file.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "gen-d/job/ApplyClb.h"
#include "gen-d/job/PrintDefo.h"
#include "road/EngineLink.h"
#include "road/JobRequest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace {

std::filesystem::path g_record;

constexpr size_t kHeader = 7;
constexpr size_t kPixels = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_record = hl::fuzz::MakeScratchFolder("fuzz-gendclb") / "record.clb";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hl::genD;
    if (size < kHeader) {
        return 0;
    }
    const auto rows = PrintDefo();
    const PRINT_MODE& start = rows[data[0] % rows.size()];
    const PrintModeKey key{uint32_t(start.media ^ data[1]), uint32_t(start.inkMode ^ (data[2] & 1)),
                           uint32_t(start.hRes ^ (data[3] << 4)),
                           uint32_t(start.vRes ^ (data[4] << 4)),
                           uint32_t(start.bidirectional ^ data[5])};
    PRINT_MODE selected{};
    if (GetPrintMode(key, selected) == kPdOk) {
        hl::fuzz::Check(selected.media == key.media && selected.inkMode == key.inkMode &&
                        selected.hRes == key.hRes && selected.vRes == key.vRes &&
                        selected.bidirectional == key.bidirectional);
    }

    hl::fuzz::WriteScratchFile(g_record, std::span<const uint8_t>(data + kHeader, size - kHeader));
    std::vector<uint8_t> record;
    if (hl::road::ReadWholeFile(g_record, record, hl::road::kMaxThirdPathBytes) != kPdOk) {
        return 0;
    }
    hl::fuzz::Check(record.size() == size - kHeader);
    CApplyClbTiff clb;
    if (clb.ReadClbData(record) != kPdOk) {
        return 0;
    }
    hl::fuzz::Check(clb.InkNum() <= clb::kMaxInks);
    // Every channel count the chart input hands on, over a few rows (the phase moves by row).
    for (uint32_t channels = 1; channels <= TifChlInk.size(); ++channels) {
        std::vector<uint8_t> line(kPixels * channels);
        for (size_t i = 0; i < line.size(); ++i) {
            line[i] = uint8_t(data[6] + 37 * i);
        }
        for (uint32_t row = 0; row < 3; ++row) {
            const PdCode code = clb.ApplyData(line.data(), row, line.size(), channels);
            hl::fuzz::Check(code == kPdOk || code == kPdMissingResource);
        }
    }
    return 0;
}

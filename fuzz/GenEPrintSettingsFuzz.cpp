// The generation-E job (QM17HT) reads the job record its entry is handed and the
// "PrintSettings.ini" of its bundle, whose "PrintMode" and "PrintHeader" rows it searches with
// the record's words. Whatever either holds, the record is read or refused, the tables are made
// or refused (a refused table is never kept), and a row found has the job's keys.
//
// Input:
//   byte 0  n (modulo 57), then n bytes XORed onto the record's words from h_res on (the record
//           starts as a QM17 job of 720 x 720 dpi on media 2 from the sheet feeder);
//   byte 1  bit 0 leaves the chart path without its terminator, bit 1 the job path, bit 2
//           clears the version word;
//   then    the settings file.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "gen-e/job/PrintSettings.h"
#include "interfaces/HTMWProtocol.h"
#include "road/JobRequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace {

std::filesystem::path g_folder;

hl::HTMW_INFO_EX StartRecord() {
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, (g_folder / "chart.tif").c_str());
    std::strcpy(r.prn_path, (g_folder / "Chart.prn").c_str());
    std::strcpy(r.app_name, "HueLedger");
    r.h_res = 720;
    r.v_res = 720;
    r.media = 2;
    r.expand = 2;
    r.p_path = 259;
    r.top_margin = 3;
    r.left_margin = 3;
    r.version = hl::kHTMWInfoVersion;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = hl::fuzz::MakeScratchFolder("fuzz-geneprintsettings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hl::genE;
    if (size < 2) {
        return 0;
    }
    hl::HTMW_INFO_EX record = StartRecord();
    constexpr size_t kWordsFrom = offsetof(hl::HTMW_INFO_EX, h_res);
    constexpr size_t kWordsTo = offsetof(hl::HTMW_INFO_EX, data_path);
    const size_t xorCount = std::min<size_t>(data[0] % (kWordsTo - kWordsFrom + 1), size - 2);
    auto* words = reinterpret_cast<uint8_t*>(&record) + kWordsFrom;
    for (size_t i = 0; i < xorCount; ++i) {
        words[i] ^= data[2 + i];
    }
    if ((data[1] & 1) != 0) {
        std::memset(record.tiff_path, 'a', sizeof record.tiff_path);
    }
    if ((data[1] & 2) != 0) {
        std::memset(record.prn_path, 'b', sizeof record.prn_path);
    }
    if ((data[1] & 4) != 0) {
        record.version = 0;
    }
    const std::span<const uint8_t> settings(data + 2 + xorCount, size - 2 - xorCount);
    const std::filesystem::path file = g_folder / kPrintSettingsName;
    hl::fuzz::WriteScratchFile(file, settings);

    std::vector<PRINT_MODE> modes;
    std::vector<PRINT_HEADER> headers;
    const PdCode modeCode = CreatePrintModeTable(file, modes);
    const PdCode headerCode = CreatePrintHeaderTable(file, headers);
    hl::fuzz::Check(modeCode == kPdOk || modes.empty());
    hl::fuzz::Check(headerCode == kPdOk || headers.empty());

    hl::road::JobRequest request;
    if (hl::road::ParseJobRequest(record, request) != kPdOk) {
        return 0;
    }
    hl::fuzz::Check(!request.job.empty());
    if (const auto mode = FindPrintMode(modes, request)) {
        hl::fuzz::Check(uint32_t(int32_t(mode->media)) == request.media ||
                        uint16_t(mode->media) == uint16_t(request.media));
    }
    if (const auto header = FindPrintHeader(headers, request)) {
        hl::fuzz::Check(uint16_t(header->media()) == uint16_t(request.media));
    }
    return 0;
}

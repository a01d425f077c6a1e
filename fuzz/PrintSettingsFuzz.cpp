// The print settings of a front-end-A or generation-A plug-in come from a settings file beside
// it; any text (also invalid UTF-8, endless lines, huge row counts) must give a table or a
// refusal, never a crash or a read out of bounds. The rows read are then looked up with keys
// from the input.
#include "FuzzScratch.h"
#include "frontend-a/settings/PrintSettings.h"
#include "gen-a/job/PrintSettings.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace {
std::filesystem::path g_settings;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_settings = hl::fuzz::MakeScratchFolder("fuzz-printsettings") / "PrintSettings.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hl::fuzz::WriteScratchFile(g_settings, std::span<const std::uint8_t>(data, size));
    std::vector<hl::frontA::PRINT_MODE> modes;
    std::vector<hl::frontA::PRINT_HEADER> headers;
    const auto modeCode = hl::frontA::CreatePrintModeTable(g_settings, modes);
    const auto headerCode = hl::frontA::CreatePrintHeaderTable(g_settings, headers);
    if ((modeCode != hl::pd::kPdOk && !modes.empty()) ||
        (headerCode != hl::pd::kPdOk && !headers.empty())) {
        __builtin_trap(); // a refused table is never kept
    }
    hl::frontA::PrintKey key;
    if (size >= 4) {
        key = {data[0], data[1], data[2] * 10u, data[3] * 10u, data[0], (data[1] & 1) != 0};
    }
    hl::frontA::PRINT_MODE mode;
    hl::frontA::PRINT_HEADER header;
    (void)hl::frontA::GetPrintMode(modes, key, mode);
    (void)hl::frontA::GetPrintHeader(headers, key, header);

    std::vector<hl::genA::PRINT_MODE> genAModes;
    std::vector<hl::genA::PRINT_HEADER> genAHeaders;
    const auto genAModeCode = hl::genA::CreatePrintModeTable(g_settings, genAModes);
    const auto genAHeaderCode = hl::genA::CreatePrintHeaderTable(g_settings, genAHeaders);
    if ((genAModeCode != hl::pd::kPdOk && !genAModes.empty()) ||
        (genAHeaderCode != hl::pd::kPdOk && !genAHeaders.empty())) {
        __builtin_trap();
    }
    hl::road::JobRequest request;
    request.media = key.media;
    request.inkMode = static_cast<hl::road::InkMode>(key.inkMode & 1);
    request.hRes = key.hRes;
    request.vRes = key.vRes;
    request.paperPath = static_cast<hl::road::PaperPath>(key.paperPath);
    request.optionFlags = key.superMode ? hl::genA::kPrintModeSelector : 0;
    hl::genA::PRINT_MODE genAMode;
    hl::genA::PRINT_HEADER genAHeader;
    (void)hl::genA::getPrintMode(genAModes, request, genAMode);
    (void)hl::genA::GetPrintHeader(genAHeaders, request, genAHeader);
    return 0;
}

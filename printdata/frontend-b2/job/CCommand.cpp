/*
 * Turns one print-job request into the argument vector the halftone tool runs on. SetArgv drives
 * the work: GetPrintMode finds the model's row, SetCommandParam turns row and request into option
 * texts, and these are lined up with the chart path, the job path and the fixed pairs before
 * genB::StoreArguments is handed m_entries and m_argv to fill. Each build first clears the last
 * vector. The tool's entries have fixed positions, so the order of the appends and
 * kCalibrationEntry must change together.
 */
#include "frontend-b2/job/CCommand.h"

#include "halftone-tool/tool/HtParams.h"
#include "halftone-tool/tool/ToolArguments.h"

#include <new>

namespace hl::genB2 {

namespace {

// The options both generations' vectors share.
using enum genB::ToolOption;
using genB::kCommonOptionNames;
using genB::kDotVOFF;
using genB::kDotVON;
using genB::kResourceExt;
using genB::SignedText;

constexpr std::size_t kOut = kCommonOptions; // "out", the job path instead of a value
static_assert(kOut + 1 == CCommand::kOptions);

// The fixed pairs the vector takes; the two after them are the calibration keywords.
constexpr std::size_t kDefaultPairs = 19;
// With 15 options the chart is entry 0, names and values take 1 to 30, "out" and the job path 31
// and 32, and the fixed pairs 33 to 70, so the calibration pair starts at 1 + 30 + 2 + 38 = 71.
constexpr std::size_t kCalibrationEntry = 1 + 2 * kOut + 2 + 2 * kDefaultPairs;
static_assert(kCalibrationEntry + 2 == CCommand::kArgumentCount);
// A path longer than this does not fit a field of the tool.
constexpr std::size_t kPathMax = genB::kPathField - 1;

} // namespace

CCommand::CCommand(const B2Model& model) : m_model(model) {
    for (std::size_t i = 0; i < kOut; ++i) {
        m_names[i] = kCommonOptionNames[i];
    }
    m_names[kOut] = "out";
}

void CCommand::Clear() {
    m_entries.clear();
    m_argv.fill(nullptr);
    m_count = 0;
}

// Media id and both resolutions must match exactly, with no nearest-mode fallback. The search
// stops at the first match, so the order of the rows decides between rows with equal keys.
std::optional<std::size_t> CCommand::GetPrintMode(const JobRequest& request) const {
    for (std::size_t i = 0; i < m_model.print_defo.size(); ++i) {
        const PrintModeB2& row = m_model.print_defo[i];
        if (uint32_t(row.media_id) == request.media && uint32_t(row.h_res) == request.hRes &&
            uint32_t(row.v_res) == request.vRes) {
            return i;
        }
    }
    return std::nullopt;
}

PdCode CCommand::SetCommandParam(std::size_t index, const JobRequest& request,
                                 const char* resourceFolder) {
    if (resourceFolder == nullptr || index >= m_model.print_defo.size()) {
        return kPdFailure;
    }
    const PrintModeB2& row = m_model.print_defo[index];
    const ResourceSet& set = request.inkMode == road::InkMode::PhotoBlack ? m_model.photoBlack
                                                                           : m_model.matteBlack;
    std::string rcDir = std::string(resourceFolder) + set.folder;
    // The length is tested before the first option is written, so a refusal leaves the earlier
    // option texts and m_outputBits as they were.
    if (rcDir.size() > kPathMax) {
        return kPdInvalid;
    }
    m_values[kHRes] = SignedText(request.hRes);
    m_values[kVRes] = SignedText(request.vRes);
    // The tool gets the row's media code, not the media id the row was found by.
    m_values[kMedia] = std::to_string(row.media_code);
    m_values[kExpand] = SignedText(request.expand);
    m_values[kOType] = std::to_string(row.output_type);
    m_values[kOutputBits] = std::to_string(row.output_bits);
    m_outputBits = row.output_bits;
    m_values[kMicroDot] = row.micro_dot;
    m_values[kHConversion] = SignedText(static_cast<uint32_t>(request.hConversion));
    m_values[kTopMargin] = SignedText(request.topMargin);
    m_values[kLeftMargin] = SignedText(request.leftMargin);
    m_values[kRcDir] = std::move(rcDir);
    m_values[kRcFname] = set.baseName;
    m_values[kRcExt] = kResourceExt;
    m_values[kBiD] = request.bidirectional ? "1" : "0";
    m_values[kMwMode] = row.output_bits == 1 ? kDotVOFF : kDotVON;
    return kPdOk;
}

PdCode CCommand::SetArgv(const JobRequest& request, const char* resourceFolder) {
    Clear();
    if (resourceFolder == nullptr) {
        return kPdInvalid;
    }
    bool early = true; // no memory for the first entries is a memory failure
    try {
        const auto row = GetPrintMode(request);
        if (!row) {
            return kPdInvalid;
        }
        if (const PdCode code = SetCommandParam(*row, request, resourceFolder); code != kPdOk) {
            return code;
        }
        const std::span<const genB::KeywordPair> pairs = genB::kDefoPara;
        // The table must hold the fixed pairs and the two calibration keywords after them; with
        // fewer, the subspan below would reach past its end.
        if (pairs.size() < kDefaultPairs + 2) {
            return kPdFailure;
        }
        std::vector<std::optional<std::string>> entries;
        entries.reserve(kArgumentCount);
        entries.emplace_back(request.chart.string());
        for (std::size_t i = 0; i < kOut; ++i) {
            entries.emplace_back(m_names[i]);
            entries.emplace_back(m_values[i]);
        }
        entries.emplace_back(m_names[kOut]);
        early = false;
        entries.emplace_back(request.job.string());
        for (std::size_t i = 0; i < kDefaultPairs; ++i) {
            entries.emplace_back(pairs[i].keyword);
            entries.emplace_back(pairs[i].value);
        }
        // Holds places 71 and 72 open for the calibration pair, which StoreArguments is told to
        // find by index.
        entries.emplace_back(std::nullopt);
        entries.emplace_back(std::nullopt);
        m_count = genB::StoreArguments(entries, kCalibrationEntry,
                                       pairs.subspan(kDefaultPairs).first<2>(), request,
                                       m_entries, m_argv);
        return kPdOk;
    } catch (const std::bad_alloc&) {
        Clear();
        return early ? kPdNoMemory : kPdInvalid;
    } catch (...) {
        Clear();
        return kPdFailure;
    }
}

} // namespace hl::genB2

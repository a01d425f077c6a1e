/*
 * Builds the argument vector for the tool from a job request and the model's tables. SetArgv
 * drives the work: it drops the previous vector, picks a print-mode row, has SetCommandParam fill
 * the option values, and lays out chart, options, job and parameter pairs in that order before
 * StoreArguments stores them. The option names are set once by the constructor and stay in
 * m_options between jobs, while the values are overwritten for each job.
 */
#include "frontend-b/job/CCommand.h"

#include "microweave/CUMWCL.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

namespace hl::genB {

namespace {

// "out" must stay last: its value is the job path, which SetArgv adds right after the options.
constexpr auto kOptionNames = [] {
    std::array<const char*, kCommonOptions + 3> names{};
    std::ranges::copy(kCommonOptionNames, names.begin());
    names[kCommonOptions] = "p_path";
    names[kCommonOptions + 1] = "extension_param";
    names[kCommonOptions + 2] = "out";
    return names;
}();
// Each name has a value slot except the last, hence twice the count minus one.
static_assert(std::size(kOptionNames) * 2 - 1 == CCommand::kOptionSlots);

constexpr const char* kHTResourceDir = "/HT";
constexpr const char* kPhotoResourceDir = "/PK";
constexpr const char* kMatteResourceDir = "/MK";
constexpr const char* kResourceName = "Pyr";
constexpr const char* kOutBit2 = "2";
constexpr const char* kDotVSD2 = "size16";

// The value slots of the B1 options after the common ones.
enum Option : std::size_t { kPPath = kCommonOptions, kExtension };

constexpr std::size_t kOptionCount = std::size(kOptionNames) - 1; // "out" has no value slot

// Paths longer than this do not fit a field of the tool.
constexpr std::size_t kPathMax = kPathField - 1;


// The paper path option for a paper path; none for an id the tool has no option for.
std::optional<const char*> PaperPathOption(PaperPath path) {
    switch (path) {
    case PaperPath::Roll:
        return "2";
    case PaperPath::Sheet:
        return "3";
    case PaperPath::Manual:
        return "1";
    default:
        return std::nullopt;
    }
}

} // namespace

CCommand::CCommand(const FrontendBModel& model) : m_model(model) {
    for (std::size_t i = 0; i < std::size(kOptionNames); ++i) {
        // Names go to the even slots; the odd slot after each is for its value, so option 3 has
        // its name in slot 6 and its value in slot 7.
        m_options[2 * i] = kOptionNames[i];
    }
}

// Entries, pointers and count are reset together so that they never describe different jobs. The
// option slots are not touched.
void CCommand::CleanMemory() {
    m_entries.clear();
    m_argv.fill(nullptr);
    m_count = 0;
}

// Returns the index of the first row that fits; an earlier row hides a later one with the same
// media id and resolutions.
std::optional<std::size_t> CCommand::GetPrintMode(const JobRequest& request) const {
    for (std::size_t i = 0; i < m_model.print_defo.size(); ++i) {
        const PRINT_MODE& row = m_model.print_defo[i];
        if (row.media_id == request.media && row.h_res == request.hRes &&
            row.v_res == request.vRes) {
            return i;
        }
    }
    return std::nullopt;
}

// The media id takes no part: the driver mode id and both resolutions must equal the model's
// single driver-mode row.
bool CCommand::GetPrintModeEx(const JobRequest& request) const {
    const PRINT_MODE& row = m_model.print_defo_driverID;
    return request.driverModeId == m_model.driverModeId && request.hRes == row.h_res &&
           request.vRes == row.v_res;
}

PdCode CCommand::SetCommandParam(const PRINT_MODE* row, const JobRequest& request,
                                 const char* resourceFolder) {
    // The checks come before the first slot is written, so a refused request leaves the option
    // values as they were.
    if (row == nullptr || resourceFolder == nullptr) {
        return kPdFailure;
    }
    const auto pathOption = PaperPathOption(request.paperPath);
    if (!pathOption) {
        return kPdInvalid;
    }
    // With the folder "/r", PhotoBlack gives "/r/HT/PK" and any other ink mode gives "/r/HT/MK".
    std::string rcDir =
        std::string(resourceFolder) + kHTResourceDir +
        (request.inkMode == InkMode::PhotoBlack ? kPhotoResourceDir : kMatteResourceDir);
    if (rcDir.size() > kPathMax) {
        return kPdInvalid;
    }
    // Maps an option number to its odd slot, the one after its name.
    auto value = [&](std::size_t o) -> std::string& { return m_options[2 * o + 1]; };
    value(kHRes) = SignedText(request.hRes);
    value(kVRes) = SignedText(request.vRes);
    value(kMedia) = std::to_string(row->media_code);
    value(kExpand) = SignedText(request.expand);
    value(kOType) = std::to_string(row->output_type);
    value(kOutputBits) = kOutBit2;
    value(kMicroDot) = kDotVSD2;
    value(kHConversion) = SignedText(static_cast<uint32_t>(request.hConversion));
    value(kTopMargin) = SignedText(request.topMargin);
    value(kLeftMargin) = SignedText(request.leftMargin);
    // The string is given away here, so its length had to be checked earlier.
    value(kRcDir) = std::move(rcDir);
    value(kRcFname) = kResourceName;
    value(kRcExt) = kResourceExt;
    value(kBiD) = request.bidirectional ? "1" : "0";
    // A flag of 1 selects the off text; every other value selects on.
    value(kMwMode) = row->mw_flag == 1 ? kDotVOFF : kDotVON;
    value(kPPath) = *pathOption;
    value(kExtension) = SignedText(request.optionFlags);
    // Fails the build when a value option is added after kExtension without a line for it here.
    static_assert(kExtension + 1 == kOptionCount);
    return kPdOk;
}

PdCode CCommand::SetArgv(const JobRequest& request, const char* resourceFolder) {
    // Done before any check, so a refused request never leaves the previous job's vector in place.
    CleanMemory();
    if (resourceFolder == nullptr) {
        return kPdInvalid;
    }
    bool early = true; // an allocation failure among the first entries is a memory failure
    try {
        const PRINT_MODE* row = nullptr;
        // The driver-mode row wins over the table, even when a table row would fit too.
        if (GetPrintModeEx(request)) {
            row = &m_model.print_defo_driverID;
        } else if (const auto index = GetPrintMode(request)) {
            row = &m_model.print_defo[*index];
        }
        // A print mode the microweave output has no paper type for fails in the tool only
        // after the job header: refuse it before anything is written.
        if (row == nullptr || mw::MwPaperTypeOf(static_cast<int32_t>(row->media_code)) < 0) {
            return kPdInvalid;
        }
        if (const PdCode code = SetCommandParam(row, request, resourceFolder); code != kPdOk) {
            return code;
        }

        const std::size_t pairs = m_model.defoParaInVector;
        // Counts the entries before the last two: the chart, the option slots, the job and two per
        // pair. With 3 pairs that is kOptionSlots + 8.
        const std::size_t calibIndex = 1 + kOptionSlots + 1 + 2 * pairs;
        // Two more entries must fit in the vector, and the model must have two parameter rows
        // after the paired ones, because first<2>() below requires them.
        if (calibIndex + 2 > kVectorSlots || m_model.defo_para.size() < pairs + 2) {
            return kPdFailure;
        }
        std::vector<std::optional<std::string>> entries;
        entries.reserve(calibIndex + 2);
        entries.emplace_back(request.chart.string());
        for (const std::string& slot : m_options) {
            entries.emplace_back(slot);
        }
        // From here on, running out of memory answers kPdInvalid instead of kPdNoMemory.
        early = false;
        // Must directly follow the option slots, the last of which is the name "out".
        entries.emplace_back(request.job.string());
        for (std::size_t i = 0; i < pairs; ++i) {
            entries.emplace_back(m_model.defo_para[i].keyword);
            entries.emplace_back(m_model.defo_para[i].value);
        }
        // These two empty entries take the places calibIndex and calibIndex + 1; StoreArguments is
        // given that index and the two rows after the pairs.
        entries.emplace_back(std::nullopt);
        entries.emplace_back(std::nullopt);
        m_count = StoreArguments(entries, calibIndex,
                                 m_model.defo_para.subspan(pairs).first<2>(), request, m_entries,
                                 m_argv);
        return kPdOk;
    } catch (const std::bad_alloc&) {
        // An exception can come at any point of the build, so the stored state is emptied before
        // the refusal is returned.
        CleanMemory();
        return early ? kPdNoMemory : kPdInvalid;
    } catch (...) {
        CleanMemory();
        return kPdFailure;
    }
}

} // namespace hl::genB

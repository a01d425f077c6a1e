// The plug-in settings readers and the chart composition they feed: any TiffSettings.ini (and,
// after a line "=====", any TiffGrad.txt) must be read and composed without a crash, a read out
// of bounds or a block that its size does not cover.
#include "instruments/common/ChartCompose.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/PlugInSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace hl;
using namespace hl::instr;

// Six ink rows to match the six Lab rows of kTarget; the first and last are both without ink and
// share one Lab value there.
constexpr std::string_view kGrad =
    "NUMBER_OF_SETS 6\r\nNUMBER_OF_GRAD 4\r\nINK_TYPE 1\r\n"
    "BEGIN_DATA_FORMAT\r\nC M Y K\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n"
    "0 0 0 0\r\n64 0 0 0\r\n0 64 0 0\r\n0 0 64 0\r\n0 0 0 64\r\n"
    "0 0 0 0\r\nEND_DATA\r\n";
// Six sets at a row length of 3 make two full rows.
constexpr std::string_view kTarget = "NUMBER_OF_SETS 6\r\nLGOROWLENGTH 3\r\n"
                                     "INSTRUMENTATION i1\r\nMEASUREMENT_SOURCE \"Illumination=D50 "
                                     "ObserverAngle=2 Filter=NoUV\"\r\nBEGIN_DATA_FORMAT\r\n"
                                     "LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n"
                                     "95 0 -2\r\n80 -10 -12\r\n70 30 -3\r\n90 -3 40\r\n60 0 0\r\n"
                                     "95 0 -2\r\nEND_DATA\r\n";

} // namespace

// Fixed gradation and target data surround the fuzzed settings, so that an accepted input gets as
// far as the composed block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The separator needs its CR LF and is 7 characters long: in "A=1\r\n=====\r\nX" it is found
    // at 5 and the gradation text starts at 12. Without it the whole input is settings and the
    // gradation text is empty.
    const auto split = input.find("=====\r\n");
    const std::string_view settings = input.substr(0, split);
    const std::string_view tiffGrad =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 7);

    (void)SettingsFromText(settings, "QM04");
    (void)PrinterModelFromText(settings);
    (void)OperationModeFromBytes(settings);
    const StringTable localize = {{"Chart_Calib", "Calibration"}};
    Value tiffSettings =
        TiffSettingsFromText(settings, "040120", &localize, "/PlugIns/X.bundle", 0);
    // Refused settings end the run here, before tiffSettings is moved from.
    if (!DescriptionError(tiffSettings).ok()) {
        return 0;
    }
    Value compose = Value::dictionary();
    compose["TiffSettingDic"] = std::move(tiffSettings);
    compose["TiffGradDic"] = MakeTiffGradationDicFromData(tiffGrad);
    // Parsed once, on the first input that gets this far, since the text never changes; each run
    // assigns it to its own compose.
    static const Value grad = MakeGradationDic(kGrad);
    static const Value target = [] {
        Value t = MakeTargetDic(kTarget, {"i1"}, "Eye-One");
        t["UserDefine"] = "0726673100";
        return t;
    }();
    compose["GradDic"] = grad;
    compose["TargetDic"] = target;
    compose["TiffInFilePath"] = "/PlugIns/X.bundle/Resources/QM04/i1.tif";
    // Zeroed, so the null test below has a defined pointer to look at.
    SDataHeader header{};
    if (MakeTiffParameter(&header, &compose) == kInstrOk && header.m_pucData != nullptr) {
        // Every record the chain names lies inside the block.
        const std::span<const uint8_t> block(header.m_pucData, header.m_ulDataSize);
        // at and m_ulNext both count from the start of the block, and a next of 0 ends the chain.
        std::size_t at = 0;
        // Bounds the time spent on one input: a chain of more than 4096 records is checked that
        // far and then accepted.
        for (int guard = 0; guard < 4096; ++guard) {
            const auto head = ParseRecordHead(block, at);
            if (!head) {
                std::abort();
            }
            if (head->m_ulNext == 0) {
                break;
            }
            // Offsets must rise strictly, which rules out loops: a record at 128 that names 128 or
            // 64 aborts.
            if (head->m_ulNext <= at) {
                std::abort();
            }
            at = head->m_ulNext;
        }
        // The block belongs to the caller after success and is released with free, once the span
        // over it is no longer read.
        std::free(header.m_pucData);
    }
    return 0;
}

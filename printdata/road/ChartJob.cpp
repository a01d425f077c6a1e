/*
 * Turns a job request and its chart into what an engine set-up needs: expansion factors, an input
 * chain, an option list and the common HT_INFO words. The functions keep no state between calls;
 * results go back through reference parameters, and a failing step returns its code at once. The
 * factors from CheckChartExpansion size the input chain and the line width in HT_INFO. JobOptions
 * owns the list and the file bytes it points to, so it must outlive the engine's use of them.
 */
#include "road/ChartJob.h"

#include "foundation/ByteOrder.h"
#include "road/EngineLink.h"

namespace hl::road {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kHtFormatWord = 0x50000;
constexpr int32_t kOutputTypeTen = 16;
constexpr int32_t kTenPlanes = 10;

} // namespace

int32_t InkPlanesOf(const pd::HT_INFO& ht) {
    return ht.word[pd::kHtOutputType] == kOutputTypeTen ? kTenPlanes : kPlanes;
}

PdCode CheckChartExpansion(const JobRequest& request, TiffCheck& chart, uint32_t& expX,
                           uint32_t& expY, const ChartForm& form) {
    if (const PdCode code = CheckTiffFile(request.chart, chart, form); code != kPdOk) {
        return code;
    }
    const auto imageH = static_cast<uint32_t>(chart.xRes);
    const auto imageV = static_cast<uint32_t>(chart.yRes);
    // Resolutions below 1 dpi truncate to 0, so the zero tests must precede the remainders, which
    // would otherwise divide by zero. A 1440 dpi request over a 360 dpi chart gives a factor of 4;
    // over 400 dpi it leaves 240 and is refused.
    if (imageH == 0 || imageV == 0 || request.hRes % imageH != 0 || request.vRes % imageV != 0) {
        return kPdInvalid;
    }
    expX = request.hRes / imageH;
    expY = request.vRes / imageV;
    // Multiplied in 64 bits, since a 32-bit product could wrap and slip under the limit.
    if (uint64_t{expX} * chart.width > kMaxChartLineDots) {
        return kPdInvalid;
    }
    return kPdOk;
}

PdCode OpenChartInput(const fs::path& chart, uint32_t width, uint32_t expX, uint32_t expY,
                      std::unique_ptr<CDataInputTiff>& input, const ChartForm& form) {
    const uint32_t channels = form.samples;
    input = std::make_unique<CDataInputTiff>(chart, channels, expX, expY, 0);
    if (const PdCode code = input->Prepare(); code != kPdOk) {
        return code;
    }
    std::unique_ptr<CDataModify> order;
    if (channels == kTenInkChart.samples) {
        order = std::make_unique<CDataModify10to10>(width);
    } else {
        order = std::make_unique<CDataModify8to8>(width);
    }
    if (const PdCode code = input->AddModifyClass(std::move(order)); code != kPdOk) {
        return code;
    }
    if (expX > 1) {
        return input->AddModifyClass(
            std::make_unique<CDataModifyExp>(width, channels, channels, expX));
    }
    return kPdOk;
}

void JobOptions::DropBytes() {
    for (pd::CMM_OPTION_ENTRY& e : entries) {
        // Only an entry that points into the file's buffer is cleared; the leading entries keep
        // their data, and the list keeps its address.
        if (!bytes.empty() && e.data == bytes.data()) {
            e.data = nullptr;
        }
    }
    bytes = {};
}

void JobOptions::Reset() {
    entries.clear();
    list.reset();
    bytes = {};
}

PdCode ReadJobOptions(const JobRequest& request, JobOptions& out, const JobOptionForm& form) {
    // Cleared first, so a failed read leaves no list from an earlier call.
    out.Reset();
    int32_t fileTag = 0;
    if (request.calibration == CalibrationData::CalibrationRecord) {
        fileTag = form.calibRecordTag;
    } else if (request.calibration == CalibrationData::ColorId) {
        fileTag = form.colorIdTag;
    }
    if (fileTag != 0) {
        if (const PdCode code =
                ReadWholeFile(request.calibrationPath, out.bytes, kMaxThirdPathBytes);
            code != kPdOk) {
            return code;
        }
        // An engine that takes only the data's address reads a record up to its size word and
        // identification data up to their count, so the file must hold that much.
        if (form.checkWhole && !ThirdPathDataIsWhole(request.calibration, out.bytes)) {
            out.Reset();
            return kPdOptionRefused;
        }
    }
    if (fileTag == 0 && form.leading.empty()) {
        return kPdOk;
    }
    out.entries.assign(form.leading.begin(), form.leading.end());
    if (fileTag != 0) {
        out.entries.push_back({fileTag, out.bytes.data(), out.bytes.size()});
    }
    // Made last: push_back may move the entries, so their address is taken only once the vector is
    // complete.
    out.list = std::make_unique<pd::CMM_OPTION_LIST>();
    out.list->count = int32_t(out.entries.size());
    out.list->entries = out.entries.data();
    return kPdOk;
}

void FillCommonHtInfo(pd::HT_INFO& ht, const JobRequest& request, uint32_t dotFactor,
                      uint32_t lineDots, const ChartJobForm& form) {
    auto& hw = ht.word;
    hw[pd::kHtInputType] = form.inputType;
    hw[pd::kHtOutputType] = form.outputType;
    hw[pd::kHtHRes] = int32_t(request.hRes);
    hw[pd::kHtVRes] = int32_t(request.vRes);
    hw[pd::kHtExpansion] = int32_t(dotFactor) - 1;
    hw[pd::kHtTwoLines] = 0;
    // Fits the signed word once CheckChartExpansion has passed the line, as it stops at 2^24 dots.
    hw[pd::kHtMaxWidth] = int32_t(lineDots);
    hw[pd::kHtFormat] = kHtFormatWord;
    hw[pd::kHtToolParam] = -1;
    for (int32_t w = 15; w <= 18; ++w) {
        hw[w] = -1;
    }
}

} // namespace hl::road

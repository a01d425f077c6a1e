/*
 * Turns target and sample chart readings into one table per ink, a header that describes them and
 * a forecast class. Generate drops the previous run, then sizes the buffers, fills both sides and
 * the thresholds and passes everything to generate_Table, stopping at the first step that fails.
 * DoGenerate runs this on a local generator, copies out the header and tables and rates the
 * result. The two halves are linked by the average distance, which stays at -1 until a run
 * succeeds, so a failed run ends as kForecastFailed.
 */
#include "calib/Gencal.h"

#include "calib/ColourDifference.h"
#include "interfaces/MRDEntryProtocol.h"

#include <algorithm>
#include <new>

namespace hl {

CGencal::CGencal() {
    m_calib.lab_dim = 3;
}

CGencal::~CGencal() {
    Terminate();
}

int32_t CGencal::InkNumFromInkType(int32_t inkType) {
    return MRDInkCount(inkType);
}

int32_t CGencal::ConvertErrorCode(CoreCode gencalResult) {
    return GencalResultOf(gencalResult);
}

// Generate calls this first, so that a run rejected by the checks in Initialize leaves no older
// tables to read: GetGenTable refuses while m_tables is empty. The header and the values in
// m_calib are kept.
void CGencal::Terminate() {
    m_tables.clear();
    m_tables.shrink_to_fit();
    m_target = _Mes_Grad{};
    m_sample = _Mes_Grad{};
}

int32_t CGencal::Initialize(int32_t inkType, std::span<const int32_t> inkCodes, int32_t precision,
                            int32_t patchCount) {
    m_calib.ink_type = inkType;
    m_calib.precision = precision;
    m_calib.ink_num = InkNumFromInkType(inkType);
    m_patchCount = patchCount;
    const auto inks = static_cast<size_t>(m_calib.ink_num);
    if (inkCodes.data() == nullptr || inkCodes.size() < inks) {
        return kBadParameter;
    }
    if (precision < 1 || precision > kMaxPrecision || patchCount < 0) {
        return kBadParameter;
    }
    std::fill(std::begin(m_inkCodes), std::end(m_inkCodes), 0);
    std::copy_n(inkCodes.begin(), inks, m_inkCodes);
    // Needs ink_num, m_patchCount and m_inkCodes, so it can only run once all three are set.
    BuildCalibHeader();
    try {
        // Each table gets kGradCount x precision ints, for example 256 x 16 = 4096 at
        // kGenerationPrecision.
        m_tables.assign(inks, std::vector<int32_t>(static_cast<size_t>(kGradCount * precision)));
        for (_Mes_Grad* side : {&m_target, &m_sample}) {
            side->num = patchCount;
            side->lab.assign(static_cast<size_t>(patchCount) * 3, 0.0);
            side->grad.assign(static_cast<size_t>(patchCount) * inks, 0);
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    m_calib.target = &m_target;
    m_calib.sample = &m_sample;
    return kOk;
}

int32_t CGencal::SetSide(_Mes_Grad& side, const int32_t* grad, const double* lab) {
    if (grad == nullptr || lab == nullptr) {
        return kBadParameter;
    }
    // The counts come from the vectors that Initialize sized, not from the caller. Before
    // Initialize they are empty and nothing is copied; afterwards the caller's arrays must hold at
    // least that many values.
    std::copy_n(lab, side.lab.size(), side.lab.begin());
    std::copy_n(grad, side.grad.size(), side.grad.begin());
    return kOk;
}

int32_t CGencal::SetTargetData(const int32_t* grad, const double* lab) {
    return SetSide(m_target, grad, lab);
}

int32_t CGencal::SetSampleData(const int32_t* grad, const double* lab) {
    return SetSide(m_sample, grad, lab);
}

int32_t CGencal::SetExtensionParam(const ThresholdInfo* thresholds) {
    if (thresholds == nullptr) {
        return kBadParameter;
    }
    m_calib.ext[0] = thresholds->ct_paper_a;
    m_calib.ext[1] = thresholds->ct_paper_b;
    m_calib.ext[2] = thresholds->ct_stand_a;
    m_calib.ext[3] = thresholds->ct_stand_b;
    return kOk;
}

// The offsets assume the Lab block first (24 bytes per patch), then 512 bytes per ink. With 100
// patches and 4 inks the tables begin 2400, 2912, 3424 and 3936 bytes after kCalibRecordLabOffset,
// and the last one ends at 4448, which is (300 + 256) * 8 as in the file size.
void CGencal::BuildCalibHeader() {
    const auto patches = static_cast<uint32_t>(m_patchCount);
    const auto inks = static_cast<uint32_t>(m_calib.ink_num);
    m_header = CALIB_DATA{};
    auto& w = m_header.words;
    w[CALIB_DATA::kFileSize] = (3 * patches + 64 * inks) * 8 + kCalibRecordLabOffset;
    w[CALIB_DATA::kVersion] = kCalibHeaderVersion;
    w[CALIB_DATA::kEntries] = kCalibTableEntries;
    w[CALIB_DATA::kTableType] = kCalibTableType;
    w[CALIB_DATA::kInkCount] = inks;
    for (uint32_t i = 0; i < inks && i < CALIB_DATA::kMaxInks; ++i) {
        w[CALIB_DATA::kFirstInk + 2 * i] = kCalibRecordLabOffset + 24 * patches + 512 * i;
        w[CALIB_DATA::kFirstInk + 2 * i + 1] = static_cast<uint32_t>(m_inkCodes[i]);
    }
}

int32_t CGencal::GetCalibHeader(CALIB_DATA* header) const {
    if (header == nullptr) {
        return kBadParameter;
    }
    *header = m_header;
    return kOk;
}

int32_t CGencal::GetGenTable(uint16_t* out, size_t sizeInBytes) const {
    const size_t inks = m_tables.size();
    if (out == nullptr || inks == 0 || sizeInBytes < 512 * inks) {
        return kBadParameter;
    }
    int32_t values[kGradCount];
    for (size_t ink = 0; ink < inks; ++ink) {
        ReadOutCalibTable(m_tables[ink].data(), m_calib.precision, values);
        for (int32_t k = 0; k < kGradCount; ++k) {
            // The printer driver reads these as unsigned levels in 1/P steps.
            out[ink * kGradCount + static_cast<size_t>(k)] = static_cast<uint16_t>(values[k]);
        }
    }
    return kOk;
}

int32_t CGencal::Generate(int32_t inkType, std::span<const int32_t> inkCodes, int32_t precision,
                          int32_t patchCount, const int32_t* targetGrad, const double* targetLab,
                          const int32_t* sampleGrad, const double* sampleLab,
                          const ThresholdInfo* thresholds) {
    Terminate();
    m_aveDeltaE = -1.0;
    if (int32_t rc = Initialize(inkType, inkCodes, precision, patchCount); rc != kOk) {
        return rc;
    }
    if (int32_t rc = SetTargetData(targetGrad, targetLab); rc != kOk) {
        return rc;
    }
    if (int32_t rc = SetSampleData(sampleGrad, sampleLab); rc != kOk) {
        return rc;
    }
    if (int32_t rc = SetExtensionParam(thresholds); rc != kOk) {
        return rc;
    }
    // Raw pointers into m_tables, in ink order; they stay valid because no table is resized before
    // generate_Table returns.
    std::vector<int32_t*> tables;
    for (auto& table : m_tables) {
        tables.push_back(table.data());
    }
    double average = -1.0;
    const CoreCode rc = generate_Table(tables.data(), m_calib, &average);
    // The average is published on success only, since GetForecastPrecision takes any value of at
    // least 0 as a finished run.
    if (rc == kCoreOK) {
        m_aveDeltaE = average;
    }
    return ConvertErrorCode(rc);
}

int32_t GetForecastPrecision(const CGencal* gencal, int32_t patchCount, const double* targetLab,
                             const double* sampleLab) {
    if (gencal == nullptr) {
        return kForecastFailed;
    }
    const double d = gencal->GetAveDeltaE();
    if (!(d >= 0.0)) {
        return kForecastFailed;
    }
    DeltaEResult result;
    result.formula = kDeltaE76;
    result.count = patchCount;
    if (GetDeltaE(sampleLab, targetLab, &result) != kCoreOK) {
        return kForecastFailed;
    }
    return ForecastClass(d, result.average);
}

// With d = 2.0 the chart's own distance decides: m = 3.0 gives kForecastWarning, m = 4.0 gives
// kForecastSevereWarning. The negated comparison also sends a NaN d to kForecastFailed.
int32_t ForecastClass(double d, double m) {
    if (!(d >= 0.0)) {
        return kForecastFailed; // no finished generation, or no defined average
    }
    if (d <= 1.15) {
        return kForecastGood;
    }
    return m <= 3.3 ? kForecastWarning : kForecastSevereWarning;
}

int32_t DoGenerate(const GenerationInput& input, CALIB_DATA& header,
                   std::vector<uint16_t>& tables) {
    CGencal gencal;
    // A failed generation shows in the forecast (no average) and in the tables.
    gencal.Generate(input.inkType, input.inkCodes, kGenerationPrecision, input.patchCount,
                    input.grad, input.targetLab, input.grad, input.sampleLab, &input.thresholds);
    if (gencal.GetCalibHeader(&header) != CGencal::kOk) {
        return kForecastFailed;
    }
    try {
        // Sized by the number of ink codes, which may exceed the ink count of the type; the
        // surplus tables stay zero.
        tables.assign(input.inkCodes.size() * kGradCount, 0);
    } catch (const std::bad_alloc&) {
        return kForecastFailed;
    }
    if (gencal.GetGenTable(tables.data(), tables.size() * sizeof(uint16_t)) != CGencal::kOk) {
        return kForecastFailed;
    }
    return GetForecastPrecision(&gencal, input.patchCount, input.targetLab, input.sampleLab);
}

} // namespace hl

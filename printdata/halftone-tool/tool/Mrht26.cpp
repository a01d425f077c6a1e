#include "halftone-tool/tool/Mrht26.h"

#include "common/CacheLines.h"
#include "common/Status.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "engine-b/halftone/InkId.h"
#include "foundation/Portability.h"
#include "road/BandPipeline.h"
#include "halftone-tool/tool/ToolMain.h"
#include "halftone-tool/tool/ToolSetUp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

namespace hl::genB {

namespace {

// The handle layer itself.
class HandleLayer final : public EngineApi {
public:
    int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next, void** handle) override {
        return hl::genB::CmNew(cmm, ht, nullptr, next, handle);
    }
    int32_t CmSetResource(void* handle, const uint8_t* resource, size_t length,
                          int32_t* next) override {
        return hl::genB::CmSetResource(handle, resource, length, next);
    }
    CM_LUT_REF* CmGetLut(void* handle) override { return hl::genB::CmGetLut(handle); }
    int32_t CmDelete(void* handle) override { return hl::genB::CmDelete(handle); }
    int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, int32_t* next,
                        void** handle) override {
        return hl::genB::HalftoneNew(ht, luts, nullptr, next, handle);
    }
    int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length,
                                int32_t* next) override {
        return hl::genB::HalftoneSetResource(handle, resource, length, next);
    }
    int32_t Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t planeBytes, uint32_t pixels, uint32_t lines,
                     uint32_t lineNo) override {
        return hl::genB::Halftone(handle, src, dst, planeBytes, 0, pixels, 0, lines, lineNo, 0,
                                  nullptr);
    }
    int32_t HalftoneDelete(void* handle) override { return hl::genB::HalftoneDelete(handle); }
    int32_t HalftoneSetUpThreads(void* handle, int32_t threads) override {
        return hl::genB::HalftoneSetUpThreads(handle, threads);
    }
    int32_t HalftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                          uint32_t planeBytes, uint32_t pixels, uint32_t lines, uint32_t lineNo,
                          bool idle, HtBandPlanes& planes) override {
        return hl::genB::HalftoneSplit(handle, src, dst, planeBytes, 0, pixels, 0, lines, lineNo,
                                       idle, planes);
    }
};

// The largest output line the loop hands on.
constexpr int64_t kMaxOutputLineBytes = int64_t{1} << 28;

} // namespace

EngineApi& HandleLayerApi() {
    static HandleLayer api;
    return api;
}

// --- Option list ----------------------------------------------------------------------------

void Rc5CmmMiscCL::set_tag(int32_t tag, void* data) {
    if (m_count >= kMaxTags) {
        return;
    }
    m_entries[static_cast<size_t>(m_count)] = {tag, data};
    ++m_count;
    m_list.count = m_count;
    m_list.entries = m_entries.data();
}

CMM_OPTION_LIST* Rc5CmmMiscCL::GetCmMiscPtr() {
    return m_count == 0 ? nullptr : &m_list;
}

bool Rc5CmmMiscCL::SetIwId(const uint8_t* bytes, int32_t count) {
    if (count <= 0) {
        return false;
    }
    m_iwId.assign(1, static_cast<uint8_t>(count & 0xFF));
    m_iwId.insert(m_iwId.end(), bytes, bytes + count);
    set_tag(kTagInkIdWeights, m_iwId.data());
    return true;
}

void Rc5CmmMiscCL::SetUserCmCalibData(const std::vector<uint8_t>& bytes) {
    m_userCalib = bytes;
    set_tag(kTagCalibRecord, m_userCalib.data());
}

void Rc5CmmMiscCL::SetSmbidxCorrectionData(const std::vector<uint8_t>& bytes) {
    m_smbCalib = bytes;
    set_tag(kTagDotSizeIndex, m_smbCalib.data());
}

void Rc5CmmMiscCL::Clear() {
    m_count = 0;
    m_list = {};
}

// --- Test colour table ----------------------------------------------------------------------

namespace {

void FreeTestLut(LUT_STRUCT* lut) {
    if (lut != nullptr) {
        delete[] lut->data;
        delete lut;
    }
}

} // namespace

std::unique_ptr<LUT_STRUCT, void (*)(LUT_STRUCT*)> TestLut(const HtHtInfo& ht) {
    std::unique_ptr<LUT_STRUCT, void (*)(LUT_STRUCT*)> lut(new (std::nothrow) LUT_STRUCT{},
                                                           &FreeTestLut);
    if (!lut) {
        return lut;
    }
    const bool six = ht.output_type == 3;
    lut->encode = six ? 3 : 1;
    lut->outputs = six ? 6 : 4;
    lut->gamma_a = 250;
    lut->gamma_b = 100;
    lut->grid_r = lut->grid_g = lut->grid_b = 9;
    static constexpr uint8_t kPoints[9] = {0, 31, 62, 93, 124, 155, 186, 217, 255};
    std::memcpy(lut->axis_r, kPoints, 9);
    std::memcpy(lut->axis_g, kPoints, 9);
    std::memcpy(lut->axis_b, kPoints, 9);
    for (int32_t v = 0; v < 256; ++v) {
        lut->mono_table[v] = static_cast<uint8_t>(255 - v);
    }
    const size_t outputs = static_cast<size_t>(lut->outputs);
    lut->data = new (std::nothrow) uint8_t[9 * 9 * 9 * outputs]();
    if (lut->data == nullptr) {
        lut.reset();
        return lut;
    }
    for (size_t i = 0; i < 9; ++i) {
        for (size_t j = 0; j < 9; ++j) {
            for (size_t k = 0; k < 9; ++k) {
                uint8_t* e = lut->data + ((i * 9 + j) * 9 + k) * outputs;
                e[0] = static_cast<uint8_t>(112 - 14 * i);
                e[1] = static_cast<uint8_t>(112 - 14 * j);
                e[2] = static_cast<uint8_t>(112 - 14 * k);
            }
        }
    }
    lut->mode_value = 200;
    return lut;
}

struct Mrht26::TestTable {
    std::unique_ptr<LUT_STRUCT, void (*)(LUT_STRUCT*)> lut{nullptr, &FreeTestLut};
    CM_LUT_REF ref{kCmKindStandard, nullptr};
};

// --- The wrapper ----------------------------------------------------------------------------

Mrht26::Mrht26(EngineApi& api, WorkerPool& pool) : m_api(api), m_pool(pool) {}

Mrht26::~Mrht26() {
    ReleaseMrht();
}

std::unique_ptr<MrhtInterface> Mrht2_6Interface() {
    return std::make_unique<Mrht26>();
}

pd::PdCode Mrht26::set_cmm_info(int32_t table, const HtCmmInfo& c, const HtHtInfo&,
                                HtInternalParamST& ip) {
    CMM_INFO& info = m_cmm[static_cast<size_t>(table)];
    info = {};
    const int32_t words[12] = {c.reserved,   c.bright,      c.cont,       c.satu,
                               c.r_st,       c.g_st,        c.b_st,       c.cm_sub_type,
                               c.media_type, c.os_cmm_type, c.auto_black, c.black_ratio};
    std::copy(std::begin(words), std::end(words), info.word);
    info.word[12] = 0;
    info.word[13] = 0;

    // The option list, entries in a fixed order, each only when its setting is present.
    Rc5CmmMiscCL& misc = m_misc[static_cast<size_t>(table)];
    misc.Clear();
    auto refused = [&] {
        info.options = nullptr;
        return pd::kPdOptionRefused;
    };
    if (ip.ink_id_flag != -1) {
        misc.set_tag(kTagInkIds, ip.ink_id_data.data());
    }
    if (ip.iw_id_count != -1 && !misc.SetIwId(ip.iw_id.data(), ip.iw_id_count)) {
        return refused();
    }
    if (ip.gamma_flag != -1) {
        misc.m_gamma = ip.gamma;
        misc.set_tag(kTagPreviewGamma, &misc.m_gamma);
    }
    if (ip.tone_kind != -1) {
        if (ip.tone_kind == 2) {
            std::fputs("CMYK tone curve not support\n", stderr);
            return refused();
        }
        if (ip.tone_kind != 1) {
            return refused();
        }
        misc.set_tag(kTagToneRecord, ip.tone_table.data());
    }
    if (ip.duty_flag == 1) {
        misc.m_duty = ip.duty_factor;
        misc.set_tag(kTagDutyControl, &misc.m_duty);
    }
    if (ip.clear_off != -1) {
        misc.m_clearOff = static_cast<uint8_t>(ip.clear_off & 0xFF);
        misc.set_tag(kTagClearInkOff, &misc.m_clearOff);
    }
    try {
        if (ip.gradmender_data.present != 0) {
            if (!ip.gradmender_data.LoadFile(road::CalibrationData::CalibrationRecord)) {
                return refused();
            }
            misc.SetUserCmCalibData(ip.gradmender_data.bytes);
        }
        if (ip.smb_calib.present != 0) {
            if (!ip.smb_calib.LoadFile(road::CalibrationData::ColorId)) {
                return refused();
            }
            misc.SetSmbidxCorrectionData(ip.smb_calib.bytes);
        }
    } catch (const std::bad_alloc&) {
        std::fputs("memory allocate error\n", stderr);
        return refused();
    }
    info.options = misc.GetCmMiscPtr();
    // The monochrome-photo tone block, reset every time.
    m_tone = kOmvoDefaultTone;
    info.tone_params = &m_tone;
    return pd::kPdOk;
}

pd::PdCode Mrht26::set_ht_info(const HtHtInfo& ht, const HtInternalParamST& ip) {
    m_ht = {};
    int32_t* w = m_ht.word;
    w[0] = ht.ht_type;
    w[1] = ht.ht_sub_type;
    w[2] = ht.input_type;
    w[3] = ht.output_type;
    w[4] = ht.h_res;
    w[5] = ht.v_res;
    w[6] = ht.output_bits;
    if (ht.fast720 != 0) {
        return pd::kPdInvalid;
    }
    w[7] = ht.h_conversion;
    w[8] = ht.v_conversion;
    w[9] = ht.h_size_max;
    w[10] = ht.edge;
    w[11] = 0x50000;
    w[12] = 0;
    if (ip.border_unit != 0 && ip.border_unit != 1) {
        return pd::kPdInvalid;
    }
    w[14] = ip.border_unit == 1 ? 16 : 0;
    for (size_t i = 0; i < 4; ++i) {
        w[15 + i] = ip.border[i];
    }
    w[19] = ip.border_value;
    w[13] = ip.page_lines;
    return pd::kPdOk;
}

pd::PdCode Mrht26::ProcCm(HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip, int32_t table) {
    if (table != 0 && table != 1) {
        return pd::kPdInvalid;
    }
    const size_t t = static_cast<size_t>(table);
    if (const pd::PdCode code = set_cmm_info(table, cmm, ht, ip); code != pd::kPdOk) {
        return code;
    }
    if (m_htSet == 0) {
        if (const pd::PdCode code = set_ht_info(ht, ip); code != pd::kPdOk) {
            return code;
        }
        m_htSet = 1;
    }
    // A table made before (a test table or an earlier colour engine) is released first.
    if (m_handles[t] != nullptr) {
        m_api.CmDelete(m_handles[t]);
        m_handles[t] = nullptr;
    }
    m_testTables[t].reset();
    m_tables[t] = nullptr;

    int32_t next = -1;
    void* handle = nullptr;
    const int32_t rc = m_api.CmNew(&m_cmm[t], &m_ht, &next, &handle);
    if (rc != 0 || handle == nullptr) {
        std::fprintf(stderr, "error CmNew. error code == %xh\n", static_cast<unsigned>(rc));
        return pd::kPdEngineFailed;
    }
    while (next != -1) {
        const auto resource = get_qzv_resource(ip, next);
        if (!resource) {
            m_api.CmDelete(handle);
            return pd::kPdMissingResource;
        }
        const int32_t set = m_api.CmSetResource(handle, resource->data(), resource->length, &next);
        if (set != 0) {
            std::fprintf(stderr, "\nerror CmSetResource. error code == %xh\n",
                         static_cast<unsigned>(set));
            m_api.CmDelete(handle);
            return pd::kPdMissingResource;
        }
    }
    m_handles[t] = handle;
    m_tables[t] = m_api.CmGetLut(handle);
    return pd::kPdOk;
}

pd::PdCode Mrht26::MkTestLut(HtHtInfo& ht, int32_t table) {
    if (table != 0 && table != 1) {
        return pd::kPdInvalid;
    }
    const size_t t = static_cast<size_t>(table);
    if (m_handles[t] != nullptr) {
        m_api.CmDelete(m_handles[t]);
        m_handles[t] = nullptr;
    }
    auto test = std::make_unique<TestTable>();
    test->lut = TestLut(ht);
    if (!test->lut) {
        m_testTables[t].reset();
        m_tables[t] = nullptr;
        return pd::kPdNoMemory;
    }
    test->ref.lut = test->lut.get();
    m_tables[t] = &test->ref;
    m_testTables[t] = std::move(test);
    return pd::kPdOk;
}

pd::PdCode Mrht26::init_halftone(const HtInternalParamST& ip, const road::HalftoneThreads& threads,
                                 void** handle) {
    *handle = nullptr;
    int32_t next = -1;
    CM_LUT_REF* const luts[2] = {m_tables[0], m_tables[1]};
    const int32_t rc = m_api.HalftoneNew(&m_ht, luts, &next, handle);
    if (rc != 0 || *handle == nullptr) {
        std::fprintf(stderr, "HalftoneNew error. error code == %xh\n", static_cast<unsigned>(rc));
        *handle = nullptr;
        return pd::kPdEngineFailed;
    }
    // Only a speed-up: an engine that cannot use it sets up on this thread all the same.
    m_api.HalftoneSetUpThreads(*handle, threads.setUpThreads);
    while (next != -1) {
        const auto resource = get_qzv_resource(ip, next);
        if (!resource) {
            std::fputs("\nResource Error in get_qzv_resource\n", stderr);
            m_api.HalftoneDelete(*handle);
            *handle = nullptr;
            return pd::kPdEngineFailed;
        }
        const int32_t set =
            m_api.HalftoneSetResource(*handle, resource->data(), resource->length, &next);
        if (set != 0) {
            std::fprintf(stderr, "\nHalftoneSetResource error. error code == %xh\n",
                         static_cast<unsigned>(set));
            m_api.HalftoneDelete(*handle);
            *handle = nullptr;
            return pd::kPdEngineFailed;
        }
    }
    return pd::kPdOk;
}

pd::PdCode Mrht26::HalftoneMainLoop(InputCL* input, OutputCL* output, HtInternalParamST& ip,
                                    char** argv, int32_t argc) {
    if (m_htSet != 1) {
        return pd::kPdNoColourSetUp;
    }
    if (input == nullptr || output == nullptr) {
        return pd::kPdEngineFailed;
    }
    const road::HalftoneThreads threads = road::ReadHalftoneThreads();
    void* handle = nullptr;
    if (const pd::PdCode code = init_halftone(ip, threads, &handle); code != pd::kPdOk) {
        return code;
    }
    std::FILE* log = nullptr;
    if (ip.count_dot_file_out == 1) {
        log = LogOpen(argv, argc, ip.input_kind);
    }
    auto counter = InitCountDot(ip, m_ht.word[kHtBitsPerDot], log);
    if (!counter) {
        m_api.HalftoneDelete(handle);
        if (log != nullptr) {
            std::fclose(log);
        }
        return pd::kPdEngineFailed;
    }
    HalftoneCL loop(m_api, m_ht, ip, handle, *input, *output, *counter, threads, m_pool);
    // The times go only into the log: without one, the passes read no clock.
    double halftoneTime = 0, totalTime = 0;
    auto pass = [&] {
        return log != nullptr ? loop.RunHalftone(halftoneTime, totalTime) : loop.RunHalftone();
    };
    HalftoneCL::Status status = HalftoneCL::Ok;
    if (ip.dmmy_exec != 0) {
        status = pass();
    }
    for (int32_t i = 0; i < ip.ht_repeat_num && status == HalftoneCL::Ok; ++i) {
        status = pass();
    }
    pd::PdCode result = pd::kPdOk;
    switch (status) {
    case HalftoneCL::Ok:
        break;
    case HalftoneCL::HalftoneFailed:
        std::fprintf(stderr, "Error %xh in Halftone() line %d", 1, loop.LinePosition());
        result = pd::kPdEngineFailed;
        break;
    case HalftoneCL::OutputFailed:
        std::fputs("\nMemory error in output_cl.Out error\n", stderr);
        result = pd::kPdEngineFailed;
        break;
    case HalftoneCL::ReadFailed:
        std::fprintf(stderr, "\nThe image could not be read at line %d\n", loop.LinePosition());
        result = pd::kPdEngineFailed;
        break;
    }
    // The output ends whatever happened; an end that fails (the page's last passes not
    // written, a full disk) makes the run fail as a failed write of the job.
    if (output->Flush() != 1 && result == pd::kPdOk) {
        std::fputs("\nThe output could not be completed (Flush)\n", stderr);
        result = pd::kPdFlushFailed;
    }
    const int32_t deleted = m_api.HalftoneDelete(handle);
    if (deleted != pd::kStatusOk && result == pd::kPdOk) {
        std::fprintf(stderr, "\nHalftoneDelete error. error code == %xh\n",
                     static_cast<unsigned>(deleted));
        result = pd::kPdEngineFailed;
    }
    if (log != nullptr) {
        if (result == pd::kPdOk) {
            std::fprintf(log, "Used time : %3.2f    ht_time : %3.2f\n\n", totalTime / 100.0,
                         halftoneTime / 100.0);
        }
        std::fclose(log);
    }
    return result;
}

int32_t Mrht26::ReleaseMrht() {
    int32_t result = pd::kStatusOk;
    for (size_t t = 0; t < 2; ++t) {
        if (m_handles[t] != nullptr) {
            const int32_t rc = m_api.CmDelete(m_handles[t]);
            if (rc != pd::kStatusOk && result == pd::kStatusOk) {
                result = rc;
            }
            m_handles[t] = nullptr;
        }
        m_testTables[t].reset();
        m_tables[t] = nullptr;
    }
    return result;
}

namespace {

constexpr const char* kListingName = "lut.txt";
constexpr const char* kDumpName = "lutdmp.dmp";
constexpr const char* kListingAlarm = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
// The listing takes tables of fewer grid points per axis than this.
constexpr int32_t kListedGridLimit = 31;
// The listing shows the first four output channels.
constexpr int32_t kListedChannels = 4;

// The grid table of a slot's colour table: the ordinary engine's table or a test table; null for
// no table, another engine's or one without its grid table.
const LUT_STRUCT* GridTable(const CM_LUT_REF* ref) {
    if (ref == nullptr || ref->kind != kCmKindStandard || ref->lut == nullptr) {
        return nullptr;
    }
    const auto* lut = static_cast<const LUT_STRUCT*>(ref->lut);
    const bool usable = lut->data != nullptr && lut->outputs > 0 && lut->grid_r > 0 &&
                        lut->grid_g > 0 && lut->grid_b > 0 && lut->grid_k >= 0;
    return usable ? lut : nullptr;
}

// Nodes of the grid table: the three input axes and the K planes (a table of three axes holds
// one, whatever its K count says).
size_t GridNodes(const LUT_STRUCT& t) {
    return size_t(t.grid_r) * size_t(t.grid_g) * size_t(t.grid_b) * size_t(std::max(t.grid_k, 1));
}

// Output channel `c` of the node at (r, g, b) in the first K plane.
int32_t NodeValue(const LUT_STRUCT& t, int32_t r, int32_t g, int32_t b, int32_t c) {
    const size_t node = ((size_t(r) * size_t(t.grid_g) + size_t(g)) * size_t(t.grid_b) +
                         size_t(b)) *
                        size_t(std::max(t.grid_k, 1));
    return t.data[node * size_t(t.outputs) + size_t(c)];
}

// One path through the grid: `count` points, point i at `at(i)`, listed from the last to the
// first.
struct GridPath {
    int32_t count;
    std::function<std::array<int32_t, 3>(int32_t)> at;
};

// How one column is printed: a leading blank or none, and the width of the number.
struct ColumnForm {
    bool blank;
    int32_t width;
};

// Rows of the first four output channels along `path`: each value in `form(i)` (the point's own
// form) or, without one, in three places with a blank between columns; `skip(i)` leaves a point
// out.
void ListPath(std::FILE* out, const LUT_STRUCT& t, const GridPath& path,
              const std::function<ColumnForm(int32_t)>& form,
              const std::function<bool(int32_t)>& skip) {
    for (int32_t c = 0; c < std::min(t.outputs, kListedChannels); ++c) {
        bool first = true;
        for (int32_t i = path.count - 1; i >= 0; --i) {
            if (skip(i)) {
                continue;
            }
            const auto [r, g, b] = path.at(i);
            const ColumnForm f = form ? form(i) : ColumnForm{!first, 3};
            std::fprintf(out, "%s%*d", f.blank ? " " : "", int(f.width), NodeValue(t, r, g, b, c));
            first = false;
        }
        std::fputs("\n", out);
    }
}

void WriteListing(std::FILE* out, const LUT_STRUCT& t) {
    const int32_t nr = t.grid_r, ng = t.grid_g, nb = t.grid_b;
    const int32_t diagonal = std::min({nr, ng, nb});
    const auto none = [](int32_t) { return false; };

    // The grey scale: each column's form follows the grid value of its point.
    const auto grey = [&t](int32_t i) {
        const int32_t v = t.axis_r[i];
        return v >= 252 ? ColumnForm{false, 1}
               : v > 240 ? ColumnForm{false, 2}
                         : ColumnForm{v != 0 && v < 141, 3};
    };
    std::fputs("Grid(C,M,Y,K in Gray Scale):\n", out);
    for (int32_t i = diagonal - 1; i >= 0; --i) {
        const ColumnForm f = grey(i);
        std::fprintf(out, "%s%*d", f.blank ? " " : "", int(f.width), 255 - t.axis_r[i]);
    }
    std::fputs("\n", out);
    ListPath(out, t, {diagonal, [](int32_t i) { return std::array{i, i, i}; }}, grey, none);

    // The dark scales, from the full primary to black, without a few points near the top.
    const auto darkSkip = [](int32_t count) {
        return [count](int32_t i) {
            const int32_t below = count - i;
            return below == 2 || below == 3 || below == 4 || below == 6 || below == 8;
        };
    };
    std::fputs("Grid(R Dark Scale):\n", out);
    ListPath(out, t, {nr, [](int32_t i) { return std::array{i, 0, 0}; }}, nullptr, darkSkip(nr));
    std::fputs("Grid(G Dark Scale):\n", out);
    ListPath(out, t, {ng, [](int32_t i) { return std::array{0, i, 0}; }}, nullptr, darkSkip(ng));
    std::fputs("Grid(B Dark Scale):\n", out);
    ListPath(out, t, {nb, [](int32_t i) { return std::array{0, 0, i}; }}, nullptr, darkSkip(nb));

    // From white to the primary: the two other axes fall together.
    std::fputs("Grid(M,Y in R Scale):\n", out);
    ListPath(out, t, {std::min(ng, nb), [nr](int32_t i) { return std::array{nr - 1, i, i}; }},
             nullptr, none);
    std::fputs("Grid(C,Y in G Scale):\n", out);
    ListPath(out, t, {std::min(nr, nb), [ng](int32_t i) { return std::array{i, ng - 1, i}; }},
             nullptr, none);
    std::fputs("Grid(C,M in B Scale):\n", out);
    ListPath(out, t, {std::min(nr, ng), [nb](int32_t i) { return std::array{i, i, nb - 1}; }},
             nullptr, none);

    // From white to cyan, magenta and yellow: one axis falls.
    std::fputs("Grid(C,M,Y in C,M,Y Mono Scale):\n", out);
    ListPath(out, t, {nr, [ng, nb](int32_t i) { return std::array{i, ng - 1, nb - 1}; }}, nullptr,
             none);
    ListPath(out, t, {ng, [nr, nb](int32_t i) { return std::array{nr - 1, i, nb - 1}; }}, nullptr,
             none);
    ListPath(out, t, {nb, [nr, ng](int32_t i) { return std::array{nr - 1, ng - 1, i}; }}, nullptr,
             none);
}

} // namespace

pd::PdCode Mrht26::DispLut(int32_t table, int32_t flag) {
    if (flag == 0) {
        return pd::kPdOk;
    }
    if (flag != 1) {
        return pd::kPdInvalid;
    }
    const LUT_STRUCT* lut = GridTable(m_tables[size_t(table & 1)]);
    if (lut == nullptr) {
        std::fputs(kListingAlarm, stderr);
        std::fputs("No colour table to list !\n", stderr);
        return pd::kPdInvalid;
    }
    std::fputs("lut output to lut.txt...\n", stderr);
    if (lut->grid_r >= kListedGridLimit || lut->grid_g >= kListedGridLimit ||
        lut->grid_b >= kListedGridLimit) {
        std::fputs(kListingAlarm, stderr);
        std::fputs("Grid number to big !\n", stderr);
        return pd::kPdInvalid;
    }
    std::FILE* out = std::fopen(kListingName, "w");
    if (out == nullptr) {
        std::fputs(kListingAlarm, stderr);
        std::fputs("Error ! file: lut.txt can not open\n", stderr);
        return pd::kPdOpenFailed;
    }
    WriteListing(out, *lut);
    return std::fclose(out) == 0 ? pd::kPdOk : pd::kPdOpenFailed;
}

void Mrht26::LutDump(int32_t table) {
    const LUT_STRUCT* lut = GridTable(m_tables[size_t(table & 1)]);
    if (lut == nullptr) {
        std::fputs("No colour table to dump\n", stderr);
        return;
    }
    std::FILE* out = std::fopen(kDumpName, "w");
    if (out == nullptr) {
        std::fputs("file 'lutdmp.dmp' can not open\n", stderr);
        return;
    }
    std::printf("grid count %d\n", lut->grid_r);
    // The data block as 4-byte elements, one per node; never past the table's own bytes (a
    // table of fewer than four outputs holds less).
    const size_t bytes = std::min(GridNodes(*lut) * 4, GridNodes(*lut) * size_t(lut->outputs));
    std::fwrite(lut->data, 1, bytes, out);
    std::fclose(out);
}

// --- The line loop --------------------------------------------------------------------------

HalftoneCL::HalftoneCL(EngineApi& api, const HT_INFO& ht, const HtInternalParamST& ip, void* handle,
                       InputCL& input, OutputCL& output, CountDotCL& counter,
                       const road::HalftoneThreads& threads, WorkerPool& pool)
    : m_api(api), m_ip(ip), m_handle(handle), m_input(input), m_output(output), m_counter(counter),
      m_threads(threads), m_pool(pool) {
    const int64_t planes = OutputTypePlanes(ht.word[kHtOutputType]);
    const int64_t bits = ht.word[kHtBitsPerDot];
    m_lineBytes =
        ip.plane_stride != 0 ? int64_t{ip.plane_stride} * planes : (bits * ip.out_width + 7) / 8;
}

int32_t HalftoneCL::HtNLine(const uint8_t* const* src, uint8_t* const* dst, int32_t lines) {
    return m_api.Halftone(m_handle, src, dst, static_cast<uint32_t>(m_ip.plane_stride),
                          static_cast<uint32_t>(m_ip.out_width), static_cast<uint32_t>(lines),
                          static_cast<uint32_t>(m_linePosition));
}


namespace {

std::mutex gStageTimesMutex;
HalftoneStageTimes gStageTimes;

// The process's clock in ticks for a figure that is kept (`sum` not null), and the ticks since
// `start` added to it: a figure nobody keeps reads no clock (a system call each time).
std::clock_t ticksFor(const double* sum) {
    return sum != nullptr ? std::clock() : 0;
}
void addTicks(double* sum, std::clock_t start) {
    if (sum != nullptr) {
        *sum += static_cast<double>(std::clock() - start);
    }
}

} // namespace

HalftoneStageTimes LastHalftoneStageTimes() {
    std::lock_guard lock(gStageTimesMutex);
    return gStageTimes;
}

HalftoneCL::Status HalftoneCL::RunHalftone(double& halftoneTime, double& totalTime) {
    return run(&halftoneTime, &totalTime);
}

HalftoneCL::Status HalftoneCL::RunHalftone() {
    return run(nullptr, nullptr);
}

HalftoneCL::Status HalftoneCL::run(double* halftoneTime, double* totalTime) {
    m_linePosition = 0;
    const int32_t band = m_ip.v_size_max;
    const int64_t sourceBytes = m_input.m_lineBytes;
    if (band < 1 || band > 2 || m_lineBytes <= 0 || m_lineBytes > kMaxOutputLineBytes ||
        sourceBytes <= 0 || m_ip.out_width <= 0) {
        return OutputFailed;
    }
    if (!m_input.ResetYPos()) {
        std::fputs("The image source cannot be read a second time\n", stderr);
        return ReadFailed;
    }
    const std::clock_t start = ticksFor(totalTime);
    Status status = Ok;
    try {
        status = m_threads.pipelined ? runPipelined(band, sourceBytes, halftoneTime)
                                     : runInLine(band, sourceBytes, halftoneTime);
    } catch (const std::bad_alloc&) {
        status = OutputFailed;
    } catch (const pd::PdError&) {
        // A stage's own code (the output's failed write of the job, kPdFlushFailed) ends the
        // tool with it; PdError is a system_error, which the next handler would take.
        throw;
    } catch (const std::system_error&) { // no stage could be started
        status = OutputFailed;
    }
    addTicks(totalTime, start);
    return status;
}

// The extra source lines of the colour matching (intent2) are zeros the engine reads.
std::vector<std::vector<uint8_t>> HalftoneCL::intentLines() const {
    std::vector<std::vector<uint8_t>> lines;
    if (m_ip.intent2 != -1) {
        lines.assign(2, std::vector<uint8_t>(static_cast<size_t>(m_ip.out_width), 0));
    }
    return lines;
}

HalftoneCL::Status HalftoneCL::runInLine(int32_t band, int64_t sourceBytes, double* halftoneTime) {
    std::vector<uint8_t> src[2];
    std::vector<uint8_t> dst[2];
    const auto intent = intentLines();
    const uint8_t* srcPtr[4] = {};
    uint8_t* dstPtr[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        src[i].assign(static_cast<size_t>(sourceBytes), 0);
        srcPtr[i] = src[i].data();
        srcPtr[2 + i] = intent.empty() ? nullptr : intent[i].data();
        dst[i].assign(static_cast<size_t>(m_lineBytes), 0);
        dstPtr[i] = dst[i].data();
    }
    uint8_t** slot = nullptr;
    Status status = Ok;
    for (bool last = false; !last;) {
        int32_t read = 0;
        for (; read < band; ++read) {
            if (m_input.LineCnt() == 0) {
                break;
            }
            if (m_input.GetData() == 0) {
                status = ReadFailed;
                break;
            }
            std::memcpy(src[read].data(), m_input.Buffer(), static_cast<size_t>(sourceBytes));
        }
        if (status != Ok || read == 0) {
            break;
        }
        last = read < band;
        const std::clock_t before = ticksFor(halftoneTime);
        const int32_t rc = HtNLine(srcPtr, dstPtr, band);
        addTicks(halftoneTime, before);
        if (rc != 0) {
            status = HalftoneFailed;
            break;
        }
        for (int32_t i = 0; i < read; ++i) {
            m_counter.Count(dst[i].data());
            slot = slot == nullptr ? m_output.GetBuffer() : slot;
            if (slot == nullptr || slot[0] == nullptr) {
                status = OutputFailed;
                break;
            }
            slot = m_output.OutLine(slot, dst[i].data(), static_cast<size_t>(m_lineBytes));
            if (slot == nullptr || slot[0] == nullptr) {
                status = OutputFailed;
                break;
            }
        }
        if (status != Ok) {
            break;
        }
        m_linePosition += band;
    }
    return status;
}

namespace {

// The tool's bands as the band pipeline's source: the ordered step reads a band's source lines
// itself (a line then goes from the input chain to the band's conversion in one core's cache)
// and splits it. A band's lines are done with once the next band's step has run (which reads
// the last one again when the page ends on a short band): two bands' lines are kept. The intent
// lines, which every band reads, are the source's own for the whole page.
class ToolBandSource final : public road::BandSource {
public:
    ToolBandSource(EngineApi& api, void* handle, const HtInternalParamST& ip, InputCL& input,
                   int32_t band, int64_t sourceBytes, int64_t lineBytes,
                   std::vector<std::vector<uint8_t>> intent, int32_t& linePosition,
                   double* halftoneTime)
        : m_api(api), m_handle(handle), m_ip(ip), m_input(input), m_band(band),
          m_sourceBytes(size_t(sourceBytes)), m_lineBytes(size_t(lineBytes)),
          m_sourceLines(4 * size_t(sourceBytes)), m_zeros(size_t(sourceBytes), 0),
          m_intent(std::move(intent)), m_linePosition(linePosition),
          m_halftoneTime(halftoneTime) {
        m_src[0] = m_src[1] = m_zeros.data();
        if (!m_intent.empty()) {
            m_src[2] = m_intent[0].data();
            m_src[3] = m_intent[1].data();
        }
    }

    // A band of `band` source lines, or fewer at the end of the source; a failed read ends the
    // page before the band, which is not halftoned, as in line.
    Read readBand() override {
        if (m_last) {
            return {};
        }
        int32_t read = 0;
        for (; read < m_band && m_input.LineCnt() != 0; ++read) {
            try {
                if (m_input.GetData() == 0) {
                    return {0, true, HalftoneCL::ReadFailed, nullptr};
                }
            } catch (const std::bad_alloc&) {
                return {0, true, HalftoneCL::ReadFailed, nullptr};
            } catch (...) {
                return {0, true, HalftoneCL::ReadFailed, std::current_exception()};
            }
            uint8_t* line = m_sourceLines.data() + size_t(m_sourceRead++ % 4) * m_sourceBytes;
            std::memcpy(line, m_input.Buffer(), m_sourceBytes);
            m_src[read] = line;
        }
        m_last = read < m_band;
        return {read, false, 0, nullptr};
    }

    int32_t stepBand(uint8_t* lines, bool idle, HtBandPlanes& planes) override {
        const std::clock_t before = ticksFor(m_halftoneTime);
        uint8_t* dst[2] = {lines, lines + (m_band == 2 ? m_lineBytes : 0)};
        const int32_t rc = m_api.HalftoneSplit(
            m_handle, m_src, dst, static_cast<uint32_t>(m_ip.plane_stride),
            static_cast<uint32_t>(m_ip.out_width), static_cast<uint32_t>(m_band),
            static_cast<uint32_t>(m_linePosition), idle, planes);
        addTicks(m_halftoneTime, before);
        if (rc == 0) {
            m_linePosition += m_band;
        }
        return rc;
    }

private:
    EngineApi& m_api;
    void* m_handle;
    const HtInternalParamST& m_ip;
    InputCL& m_input;
    const int32_t m_band;
    const size_t m_sourceBytes;
    const size_t m_lineBytes;
    std::vector<uint8_t> m_sourceLines; // a ring of four source lines
    const std::vector<uint8_t> m_zeros;
    const std::vector<std::vector<uint8_t>> m_intent;
    const uint8_t* m_src[4] = {};
    int64_t m_sourceRead = 0;
    bool m_last = false;
    int32_t& m_linePosition;
    double* m_halftoneTime;
};

// The tool's output as the band pipeline's output: dot counts and the output object, in page
// order. A slot's dots are counted by the worker that ran its last plane into a part of the
// counter of its own (when the counter has parts; the counts are sums), added whole once its
// lines are out; a failed line ends the count there, as in line (the lines up to it counted).
class ToolBandSink final : public road::BandSink {
public:
    ToolBandSink(OutputCL& output, CountDotCL& counter, int64_t lineBytes, size_t slots)
        : m_output(output), m_counter(counter), m_lineBytes(size_t(lineBytes)), m_counted(slots) {
        for (size_t i = 0; i < slots; ++i) {
            m_parts.push_back(counter.NewPart());
        }
    }

    void planesDone(const road::BandSlot& slot) override {
        CountDotCL* part = m_parts[slot.index].get();
        if (part == nullptr) {
            return;
        }
        part->StartPart(slot.firstLine);
        for (int32_t i = 0; i < slot.count; ++i) {
            part->Count(lineAt(slot, i));
        }
        m_counted[slot.index] = 1;
    }

    Written writeSlot(const road::BandSlot& slot) override {
        const bool counted = m_parts[slot.index] != nullptr && m_counted[slot.index] != 0;
        m_counted[slot.index] = 0;
        auto failedAt = [&](int32_t i, std::exception_ptr thrown) {
            for (int32_t k = 0; counted && k <= i; ++k) {
                m_counter.Count(lineAt(slot, k));
            }
            return Written{i, HalftoneCL::OutputFailed, std::move(thrown)};
        };
        for (int32_t i = 0; i < slot.count; ++i) {
            try {
                if (!counted) {
                    m_counter.Count(lineAt(slot, i));
                }
                m_slot = m_slot == nullptr ? m_output.GetBuffer() : m_slot;
                if (m_slot != nullptr && m_slot[0] != nullptr) {
                    m_slot = m_output.OutLine(m_slot, lineAt(slot, i), m_lineBytes);
                }
            } catch (const std::bad_alloc&) {
                m_slot = nullptr;
            } catch (...) {
                return failedAt(i, std::current_exception());
            }
            if (m_slot == nullptr || m_slot[0] == nullptr) {
                return failedAt(i, nullptr);
            }
        }
        if (counted) {
            m_counter.AddPart(*m_parts[slot.index]);
        }
        // The workers write this slot's lines again for a later band: the lines go back to
        // memory now, so that their stores find no copy here to wait for.
        hl::pd::ReleaseCacheLines(slot.lines, size_t(slot.count) * m_lineBytes);
        return {};
    }

private:
    const uint8_t* lineAt(const road::BandSlot& slot, int32_t i) const {
        return slot.lines + size_t(i) * m_lineBytes;
    }

    OutputCL& m_output;
    CountDotCL& m_counter;
    const size_t m_lineBytes;
    std::vector<std::unique_ptr<CountDotCL>> m_parts; // per slot; none: counted in page order
    std::vector<uint8_t> m_counted; // per slot: its part holds the slot's dots
    uint8_t** m_slot = nullptr;     // the output's buffer slot
};

} // namespace

// The pipelined loop: the tool's source and output on the band pipeline, in the order of the
// in-line loop, so the job is the in-line loop's byte for byte. The reported failure is the one
// at the earliest line, which is the one the in-line loop meets first; an exception a stage
// threw is thrown again here, after every stage has ended.
HalftoneCL::Status HalftoneCL::runPipelined(int32_t band, int64_t sourceBytes,
                                            double* halftoneTime) {
    road::BandPipelineShape shape;
    shape.slots = 8;
    shape.bandsPerSlot = 16;
    shape.linesPerBand = band;
    shape.lineBytes = size_t(m_lineBytes);
    shape.planeThreads = m_threads.planeThreads;
    ToolBandSource source(m_api, m_handle, m_ip, m_input, band, sourceBytes, m_lineBytes,
                          intentLines(), m_linePosition, halftoneTime);
    ToolBandSink sink(m_output, m_counter, m_lineBytes, shape.slots);
    HalftoneStageTimes times;
    const road::BandRunEnd end = road::RunBandPipeline(m_pool, shape, source, sink, &times);
    {
        std::lock_guard lock(gStageTimesMutex);
        gStageTimes = times;
    }
    if (end.thrown) {
        std::rethrow_exception(end.thrown);
    }
    switch (end.stop) {
    case road::BandStop::None:
        return Ok;
    case road::BandStop::Read:
        m_linePosition = static_cast<int32_t>(end.line / band * band);
        return ReadFailed;
    case road::BandStop::Step:
        m_linePosition = static_cast<int32_t>(end.line / band * band);
        return HalftoneFailed;
    case road::BandStop::Output:
        m_linePosition = static_cast<int32_t>(end.line / band * band);
        return OutputFailed;
    }
    return HalftoneFailed;
}

} // namespace hl::genB

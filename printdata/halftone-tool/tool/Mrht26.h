// The halftone tool's engine wrapper: turns the tool's settings records into the engine's
// CMM_INFO and HT_INFO, creates the colour-conversion and halftone engines by pulling numbered
// resources through the handle layer, and runs the line loop (HalftoneCL): lines from the input
// chain, Halftone per band, every output line to the output object.
//
// The handle layer is reached through EngineApi, so a test can record the calls.
#pragma once

#include "engine-b/EngineHandles.h"
#include "engine-b/halftone/BandPlanes.h"
#include "foundation/WorkerPool.h"
#include "halftone-tool/input/InputChain.h"
#include "halftone-tool/output/CountDot.h"
#include "halftone-tool/tool/ToolStages.h"
#include "road/BandPipeline.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace hl::genB {

// The handle API of the imaging engine (EngineHandles.h), one virtual per call used here.
class EngineApi {
public:
    virtual ~EngineApi() = default;
    virtual int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next, void** handle) = 0;
    virtual int32_t CmSetResource(void* handle, const uint8_t* resource, size_t length,
                                  int32_t* next) = 0;
    virtual CM_LUT_REF* CmGetLut(void* handle) = 0;
    virtual int32_t CmDelete(void* handle) = 0;
    virtual int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, int32_t* next,
                                void** handle) = 0;
    virtual int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length,
                                        int32_t* next) = 0;
    virtual int32_t Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t planeBytes, uint32_t pixels, uint32_t lines,
                             uint32_t lineNo) = 0;
    virtual int32_t HalftoneDelete(void* handle) = 0;
    // Threads the engine's set-up may use for its table work (EngineHandles.h
    // HalftoneSetUpThreads). This default leaves the set-up on the calling thread.
    virtual int32_t HalftoneSetUpThreads(void* handle, int32_t threads) {
        (void)handle, (void)threads;
        return 0;
    }
    // Halftone in two steps: the band's ordered step here, its planes left in `planes` to run on
    // any thread (EngineHandles.h HalftoneSplit). This default runs the whole band and leaves no
    // plane.
    virtual int32_t HalftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                                  uint32_t planeBytes, uint32_t pixels, uint32_t lines,
                                  uint32_t lineNo, bool idle, HtBandPlanes& planes) {
        (void)idle;
        planes.Clear();
        return Halftone(handle, src, dst, planeBytes, pixels, lines, lineNo);
    }
};
// The handle layer of this build.
EngineApi& HandleLayerApi();

// One colour table's option list and the cells its entries point at.
class Rc5CmmMiscCL {
public:
    static constexpr int32_t kMaxTags = 20;
    Rc5CmmMiscCL() = default;
    Rc5CmmMiscCL(const Rc5CmmMiscCL&) = delete;
    Rc5CmmMiscCL& operator=(const Rc5CmmMiscCL&) = delete;

    // Appends an entry while fewer than kMaxTags are set (later ones are dropped).
    void set_tag(int32_t tag, void* data);
    // The list, or null when no entry is set.
    CMM_OPTION_LIST* GetCmMiscPtr();
    // One count byte followed by the bytes, as the ink-identification weights. False for a
    // count of 0 or less.
    bool SetIwId(const uint8_t* bytes, int32_t count);
    // Copies of the calibration bytes: the user calibration and the dot-size correction.
    void SetUserCmCalibData(const std::vector<uint8_t>& bytes);
    void SetSmbidxCorrectionData(const std::vector<uint8_t>& bytes);
    // Empties the list (the cells stay until they are set again).
    void Clear();

    int32_t m_gamma = 0;
    int32_t m_duty = 0;
    uint8_t m_clearOff = 0;

private:
    int32_t m_count = 0;
    std::vector<uint8_t> m_iwId;
    std::vector<uint8_t> m_userCalib;
    std::vector<uint8_t> m_smbCalib;
    CMM_OPTION_LIST m_list{};
    std::array<CMM_OPTION_ENTRY, kMaxTags> m_entries{};
};

// The loop's thread knobs and stage times are the band pipeline's (road/BandPipeline.h).
using road::HalftoneOutputHelpers;
using road::HalftonePipelineEnabled;
using road::HalftonePlaneThreads;
using road::HalftoneSetUpThreads;
using road::HalftoneThreads;
using road::ReadHalftoneThreads;
using road::HalftoneStageTimes;
using road::kHalftonePipelineVariable;
// Where the last pipelined pass of the halftone tool in this process spent its time (for the
// benchmarks).
HalftoneStageTimes LastHalftoneStageTimes();

class HalftoneCL {
public:
    // Status of a pass.
    enum Status : int32_t { Ok = 0, HalftoneFailed = 1, OutputFailed = 2, ReadFailed = 3 };

    // The pipelined loop's stages run on `pool`, as the job's thread knobs `threads` say.
    HalftoneCL(EngineApi& api, const HT_INFO& ht, const HtInternalParamST& ip, void* handle,
               InputCL& input, OutputCL& output, CountDotCL& counter,
               const road::HalftoneThreads& threads, WorkerPool& pool = ModuleWorkerPool());
    // Runs one pass over the image: the status; adds the halftone and total time in clock ticks.
    Status RunHalftone(double& halftoneTime, double& totalTime);
    // The same pass, timing nothing.
    Status RunHalftone();
    // Halftone of one band of `lines` lines.
    int32_t HtNLine(const uint8_t* const* src, uint8_t* const* dst, int32_t lines);
    int32_t LinePosition() const { return m_linePosition; }
    // Bytes of one output line.
    int64_t OutputLineBytes() const { return m_lineBytes; }

private:
    EngineApi& m_api;
    const HtInternalParamST& m_ip;
    void* m_handle;
    InputCL& m_input;
    OutputCL& m_output;
    CountDotCL& m_counter;
    const road::HalftoneThreads m_threads;
    WorkerPool& m_pool;
    // The halftone and total time, added where not null.
    Status run(double* halftoneTime, double* totalTime);
    Status runInLine(int32_t band, int64_t sourceBytes, double* halftoneTime);
    Status runPipelined(int32_t band, int64_t sourceBytes, double* halftoneTime);
    std::vector<std::vector<uint8_t>> intentLines() const;

    int64_t m_lineBytes = 0;
    int32_t m_linePosition = 0;
};

class Mrht26 final : public MrhtInterface {
public:
    // The halftone loop runs on `pool`.
    explicit Mrht26(EngineApi& api = HandleLayerApi(), WorkerPool& pool = ModuleWorkerPool());
    ~Mrht26() override;

    pd::PdCode ProcCm(HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip, int32_t table) override;
    pd::PdCode MkTestLut(HtHtInfo& ht, int32_t table) override;
    pd::PdCode HalftoneMainLoop(InputCL* input, OutputCL* output, HtInternalParamST& ip,
                                char** argv, int32_t argc) override;
    int32_t ReleaseMrht() override;
    void ChangeHtHtType(int32_t type) override { m_ht.word[0] = type; }
    pd::PdCode DispLut(int32_t table, int32_t flag) override;
    void LutDump(int32_t table) override;

    // CMM_INFO of a table: kPdOk, or kPdOptionRefused when an option was refused.
    pd::PdCode set_cmm_info(int32_t table, const HtCmmInfo& cmm, const HtHtInfo& ht,
                            HtInternalParamST& ip);
    // HT_INFO: kPdOk, or kPdInvalid when `fast720` is set or `border_unit` is not 0 or 1.
    pd::PdCode set_ht_info(const HtHtInfo& ht, const HtInternalParamST& ip);
    // The halftone engine with its resources: kPdOk, or kPdEngineFailed after the message.
    pd::PdCode init_halftone(const HtInternalParamST& ip, const road::HalftoneThreads& threads,
                             void** handle);

    const CMM_INFO& CmmInfo(int32_t table) const { return m_cmm[table & 1]; }
    const HT_INFO& HtInfo() const { return m_ht; }
    const OmvoToneParams& ToneBlock() const { return m_tone; }
    CM_LUT_REF* Table(int32_t table) const { return m_tables[table & 1]; }

private:
    struct TestTable;

    EngineApi& m_api;
    WorkerPool& m_pool;
    std::array<Rc5CmmMiscCL, 2> m_misc;
    std::array<CMM_INFO, 2> m_cmm{};
    HT_INFO m_ht{};
    std::array<void*, 2> m_handles{};
    std::array<CM_LUT_REF*, 2> m_tables{};
    std::array<std::unique_ptr<TestTable>, 2> m_testTables;
    int32_t m_htSet = 0;
    OmvoToneParams m_tone{};
};

std::unique_ptr<MrhtInterface> Mrht2_6Interface();

// The test colour table used in place of the colour engine's: a 9-point grid per axis; 6
// outputs for output type 3, else 4.
struct LUT_STRUCT;
std::unique_ptr<LUT_STRUCT, void (*)(LUT_STRUCT*)> TestLut(const HtHtInfo& ht);

} // namespace hl::genB

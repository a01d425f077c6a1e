// The band microweave outputs of the halftone tool: they append the generator's commands to
// the job (`out_file`, else the file named by `out`). MwOutCL hands over one line at a time,
// MwOutV2CL the lines of a line group (v_conversion + 1) at once.
#pragma once

#include "bandweave/BandWeave.h"
#include "halftone-tool/tool/HtParams.h"
#include "microweave/OutputCL.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace hl::genB {

// The append-only job-file writer the generator writes through.
class JobAppender {
public:
    JobAppender() = default;
    JobAppender(const JobAppender&) = delete;
    JobAppender& operator=(const JobAppender&) = delete;
    ~JobAppender() { Close(); }
    // Opens the job for appending (common/JobStream.h: the open `jobFile`, else the file
    // `path`): false after "Spool file open error !" (standard output).
    bool Open(int jobFile, const std::string& path);
    // Writes all bytes: false after "Spool File write error in pouts() !" (standard output).
    bool Write(const uint8_t* bytes, size_t count);
    // Closes the file: false when the last writes could not be completed.
    bool Close();
    bool Failed() const { return m_failed; }

private:
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer; // the stream's buffer; outlives the stream
    bool m_failed = false;
};

class MwOutCL : public hl::mw::OutputCL {
public:
    // `weaver` holds the weave type chosen by InitMwOut (its tables included); `overridePath`
    // names the cycle table's override file, or is empty. `result` becomes 1 when the
    // generator started, else 0 (the job file does not open, a weave mode without a 2-bit
    // form, a refused setting).
    MwOutCL(std::unique_ptr<hl::bw::BandWeaver> weaver, int32_t entryMode,
            const HtInternalParamST& ip, const HtHtInfo& ht,
            const std::filesystem::path& overridePath, int32_t& result);
    ~MwOutCL() override;
    uint8_t** GetBuffer() override;
    // Null when no band buffer is free. A failed write of the job file throws
    // PdError(kPdFlushFailed) (the tool's kToolWriteFailed).
    uint8_t** Out(uint8_t** slot) override;
    // The page end: 1, or 0 when it or a write of the job file failed (a second call answers
    // the same).
    int32_t Flush() override;

    hl::bw::BandWeaver& Weaver() { return *m_weaver; }

protected:
    void throwOnWriteFailure();

    std::unique_ptr<hl::bw::BandWeaver> m_weaver;
    JobAppender m_job;
    int32_t m_lineLength = 0;
    int32_t m_lineGroup = 1;
    bool m_started = false;
    int32_t m_flushed = -1;
    std::array<uint8_t*, 1> m_slot{};
};

class MwOutV2CL final : public MwOutCL {
public:
    using MwOutCL::MwOutCL;
    uint8_t** GetBuffer() override;
    uint8_t** Out(uint8_t** slot) override;
};

// The band microweave output of the settings: the set by `mw_prt`, the weave type by `mw_type`
// (which must allow `v_res`, but for `mw_mode` 2 and 12, which also clear `mw_opt`); null after
// the message of what was refused ("Unkown mw_prt '%s'\n", "Unkown mw_type '%s'\n" or the
// resolution, then the list of the set's weave types; "Error in mw_init()\n" when the generator
// does not start). With `lineGroup` the V2 class, which takes the lines of a line group.
std::unique_ptr<MwOutCL> InitMwOut(HtInternalParamST& ip, const HtHtInfo& ht,
                                   const std::filesystem::path& overridePath = {},
                                   bool lineGroup = false);

// The microweave description of the tool's usage text: none in this build.
inline const char* GetMwStr() {
    return nullptr;
}

} // namespace hl::genB

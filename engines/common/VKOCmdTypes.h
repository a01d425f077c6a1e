// The transports of the engine types that have commands of their own: job name and job cancel,
// black-ink change (TL02 and later), D4 reset (TL06), wake from sleep (TL05).
#pragma once

#include "VKOCommand.h"

#include <string>

namespace hl::engine {

// The longest job name a 128-byte job-name record holds.
inline constexpr size_t kMaxJobName = kSequenceBuffer - sizeof(CMD_SET_JOBNAME);

class CVKOCmdTL02 : public CVKOCommand {
public:
    using CVKOCommand::CVKOCommand;

    size_t AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) override;
    // "JH", length n + 6, 00 02 00 00 00 00, the n name characters (FindJobNameRecord reads it).
    size_t AddSetJobName(uint8_t* dst, size_t space, std::string_view name);
    // "rj", length n + 6, 00 03 00 00 00 00, the n name characters.
    size_t AddD4JobCancel(uint8_t* dst, size_t space, std::string_view name);
    size_t AddBkInkChange(uint8_t* dst, size_t space, uint8_t t);

    // Opens the connection for a job: kVKOSuccess at once when open; kVKOGeneral without a job
    // name; kVKONoPluginPath or kVKOWrapperFailed when the wrapper cannot be made; on a network
    // port the job name is handed to the module first (its failure code); kVKOIOFailed when the
    // connection does not open.
    EngineCode PrepareJobCancel(const std::string* jobName) override;
    // Network port: the module cancels the job. Otherwise kVKOGeneral without a job name, else
    // D4JobCancel.
    EngineCode JobCancel(const std::string* jobName) override;
    // The D4 job cancel when the channel is available, else the availability check's code.
    virtual EngineCode D4JobCancel(const std::string* jobName);
    // When checkStatus is set: the status first (its failure code, or kVKONotReady). Then the
    // black-ink change sequence.
    virtual EngineCode BkInkChange(uint16_t checkStatus, uint8_t change, uint16_t, void*);
    virtual EngineCode GetStatusTL02(CStatusReplyTL02& reply);
};

class CVKOCmdTL06 : public CVKOCmdTL02 {
public:
    using CVKOCmdTL02::CVKOCmdTL02;

    size_t AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) override;
    int32_t IsAvailableD4Reset();
    size_t AddD4Reset(uint8_t* dst, size_t space);
    // When the D4 channel is available: the reset record through Control; else the check's code.
    EngineCode D4Reset();
};

class CVKOCmdTL05 : public CVKOCmdTL02 {
public:
    using CVKOCmdTL02::CVKOCmdTL02;

    size_t AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) override;
    size_t AddReturnACCELSleep(uint8_t* dst, size_t space, uint8_t a);
    // Wakes the printer from sleep.
    virtual EngineCode ReturnACCEL(uint8_t a);
};

} // namespace hl::engine

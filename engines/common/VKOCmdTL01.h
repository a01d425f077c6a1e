// The transport of the older engine TL01: the base transport plus the remote-mode sequences of its
// automatic nozzle check (paper set-up, ink mark sensor check, ROM version print, nozzle-check
// pattern print from a pattern file, cleaning between patterns, closing sequence), the pattern
// file reader, and the status tests of the field in which the printer reports its checks.
#pragma once

#include "StatusReply.h"
#include "VKOCommand.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hl::engine {

// ---- TL01 command templates ----
inline constexpr uint8_t CMD_PRN_HEADER[] = {0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'K', 'V',  'Q',
                                             ' ',  '1',  '2',  '8',  '4',  '.', '4', 0x0A, '@',
                                             'K',  'V',  'Q',  ' ',  ' ',  ' ', ' ', ' ',  0x0A};
inline constexpr uint8_t CMD_MECHASEQ[] = {'S', 'N', 0x01, 0x00, 0x00};
inline constexpr uint8_t CMD_PAPERPATH[] = {'P', 'P', 0x03, 0x00, 0x00}; // + path, high byte first
inline constexpr uint8_t CMD_PAPER[] = {'M', 'I', 0x04, 0x00, 0x00, 0x01}; // + a, b
inline constexpr uint8_t CMD_BOTHSIDE[] = {'D', 'P', 0x02, 0x00, 0x00};    // + a
inline constexpr uint8_t CMD_BOTTOMMARGIN[] = {'U', 'S', 0x03, 0x00, 0x00, 0x00, 0x00};
inline constexpr uint8_t CMD_SETTING_PLATEN[] = {'U', 'S', 0x03, 0x00, 0x00, 0x01, 0x00};
inline constexpr uint8_t CMD_PREVENTION_PLATEN[] = {'U', 'S', 0x03, 0x00, 0x00, 0x02, 0x01};
inline constexpr uint8_t CMD_START_GRAPHIC[] = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01};
inline constexpr uint8_t CMD_RECORDMETHOD[] = {0x1B, 0x28, 0x6D, 0x01, 0x00, 0x40};
inline constexpr uint8_t CMD_LF3[] = {0x1B, 0x33, 0x52};
inline constexpr uint8_t CMD_LF2[] = {0x1B, 0x32};
inline constexpr uint8_t CMD_INKMARKSENSORCHECK[] = {'D',  'D',  0x05, 0x00, 0x00,
                                                     0x30, 0x00, 0x00, 0x00};
inline constexpr uint8_t CMD_FIRMWARE[] = {'V', 'I', 0x02, 0x00, 0x00, 0x00};
inline constexpr uint8_t FA_CMD_HEADCLEANING_TL01[] = {0x1B, 0x7C, 0x00, 0x06, 0x00,
                                                       0x00, 0x00, 'H',  'C',  0x01}; // + kind

// The paper path the automatic nozzle check sets up.
inline constexpr uint16_t kNozzleCheckPaperPath = 511;

// Values of the check-result field (0x1A).
inline constexpr uint8_t kCheckNoInkMarkFault = 1;
inline constexpr uint8_t kCheckInkMarkFault = 2;
inline constexpr uint8_t kCheckAllNozzlesOK = 5;
inline constexpr uint8_t kCheckMissingNozzles = 6;
inline constexpr uint8_t kCheckSensorRunning = 0x80;

// The pattern kinds of ColorNozzleCheck and the nozzle-check arguments that read them.
inline constexpr uint8_t kPatternKindFirst = 1;
inline constexpr uint8_t kPatternKindSecond = 2;

class CStatusReplyTL01 : public CStatusReply {
public:
    // Each compares the check-result field's first byte: 1 with fixed answers, 0 without a
    // record or field.
    int32_t IsEqualAutoAdjustmentResult(uint8_t v);
    int32_t IsNoInkMarkSensor() { return IsEqualAutoAdjustmentResult(kCheckNoInkMarkFault); }
    int32_t IsOccrInkMarkSensor() { return IsEqualAutoAdjustmentResult(kCheckInkMarkFault); }
    int32_t IsAllNozzleOK() { return IsEqualAutoAdjustmentResult(kCheckAllNozzlesOK); }
    int32_t IsSameNozzleNG() { return IsEqualAutoAdjustmentResult(kCheckMissingNozzles); }
    int32_t IsExecuteCheckSensor() { return IsEqualAutoAdjustmentResult(kCheckSensorRunning); }
};

// A pattern file read whole, to be sent as it is.
class CPrnFile {
public:
    CPrnFile() = default;
    explicit CPrnFile(const char* path);
    virtual ~CPrnFile() = default;

    // null empties the path; a path longer than 255 characters gives 3 and keeps the old one; 0.
    int32_t SetPrnPath(const char* path);
    // 0; 2 when the file cannot be sized, opened or read whole; 1 when memory runs out.
    int32_t ReadPrnFile();
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    // Hands the data over; the object forgets it.
    std::vector<uint8_t> TakeData();
    uint32_t size() const { return m_size; }
    const char* path() const { return m_path; }
    void freePrnData();

private:
    char m_path[256] = {};
    std::vector<uint8_t> m_data;
    uint32_t m_size = 0;
};

class CVKOCmdTL01 : public CVKOCommand {
public:
    using CVKOCommand::CVKOCommand;

    // Nothing is sent: the value 1 (platen gap) or 0 (user paper), and kVKOSuccess.
    EngineCode GetPlatenGap(int32_t& value) override;
    EngineCode GetUserPaperSetting(int32_t& value) override;
    // With checkStatus 0: kVKOSuccess. Otherwise the status: its failure code, kVKONotReady, or
    // kVKOSuccess.
    EngineCode AutoCleaning(uint16_t checkStatus, uint16_t, uint16_t, uint16_t) override;
    size_t AddHeadCleaning(uint8_t* dst, size_t space, uint8_t kind) override;

    size_t AddPrnHeader(uint8_t* dst, size_t space);
    size_t AddMechaSequence(uint8_t* dst, size_t space);
    size_t AddPaperPath(uint8_t* dst, size_t space, uint16_t path);
    size_t AddPaperKind(uint8_t* dst, size_t space, uint8_t a, uint8_t b);
    size_t AddBothSide(uint8_t* dst, size_t space, uint8_t a);
    size_t AddBottomMargin(uint8_t* dst, size_t space);
    size_t AddSettingPlaten(uint8_t* dst, size_t space);
    size_t AddPreventionPlaten(uint8_t* dst, size_t space);
    size_t AddGraphicMode(uint8_t* dst, size_t space);
    size_t AddRecoredMethod(uint8_t* dst, size_t space);
    size_t AddLF3(uint8_t* dst, size_t space);
    size_t AddLF2(uint8_t* dst, size_t space);
    size_t AddInkMarkSensorCheck(uint8_t* dst, size_t space);
    size_t AddSettingFirmware(uint8_t* dst, size_t space);
    size_t AddD4Reset(uint8_t* dst, size_t space);

    // The sequences: kVKOSuccess or the transport's code.
    EngineCode AutoNozzleSetPaper(uint8_t paperKind);
    EngineCode InkMarkSensorCheck();
    EngineCode PrintRomVersion();
    // Kind 1 or 2 (else kVKOGeneral, nothing sent): the opening records, the pattern file whole
    // (kEnginePatternUnreadable when it cannot be read, after the opening records went out), then
    // the reading records.
    EngineCode ColorNozzleCheck(uint8_t kind, const char* patternPath);
    EngineCode HeadCleaningForNozzleCheck(uint8_t kind);
    EngineCode AutoNozzleCheckFinish();
    // The reset record through Control when the connection has the IEEE 1284.4 channel, else
    // kVKOSuccess.
    EngineCode D4Reset();

    EngineCode GetStatusTL01(CStatusReplyTL01& reply) { return GetStatus(reply); }
    void SetPrnFolder(const char* path);
    const char* prnFolder() const { return m_prnFolder; }
    // Kind 1: (0, 5), kind 2: (0, 6); kVKOGeneral for another kind or a missing
    // output.
    static EngineCode GetNCParam(uint8_t kind, uint8_t* a, uint8_t* b);

private:
    // Header, two inits, remote mode and job start: how every sequence opens.
    void openJob(CommandSequence& s);
    // Remote mode, job end, leave remote mode: how every sequence closes.
    void closeJob(CommandSequence& s);

    char m_prnFolder[2048] = {};
};

} // namespace hl::engine

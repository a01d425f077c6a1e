#include "VKOCmdTL01.h"

#include "foundation/Portability.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace hl::engine {

namespace {

constexpr size_t kTL01Buffer = 512;
constexpr size_t kMaxPrnPath = 255;
constexpr int32_t kPrnPathTooLong = 3;
constexpr int32_t kPrnNoMemory = 1;
constexpr int32_t kPrnUnreadable = 2;

} // namespace

// ---- Status tests ----

int32_t CStatusReplyTL01::IsEqualAutoAdjustmentResult(uint8_t v) {
    if (fixedAnswers()) {
        return 1;
    }
    const auto f = field(StatusField::CheckResult);
    return f && !f->empty() && (*f)[0] == v ? 1 : 0;
}

// ---- Pattern files ----

CPrnFile::CPrnFile(const char* path) {
    SetPrnPath(path);
}

int32_t CPrnFile::SetPrnPath(const char* path) {
    if (path == nullptr) {
        m_path[0] = '\0';
        return 0;
    }
    if (strnlen(path, kMaxPrnPath + 1) > kMaxPrnPath) {
        return kPrnPathTooLong;
    }
    _OSstrcpy(m_path, sizeof(m_path), path);
    return 0;
}

int32_t CPrnFile::ReadPrnFile() {
    struct stat st {};
    if (::stat(m_path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > UINT32_MAX) {
        return kPrnUnreadable;
    }
    freePrnData();
    const auto size = static_cast<size_t>(st.st_size);
    try {
        m_data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kPrnNoMemory;
    }
    std::FILE* file = std::fopen(m_path, "rb");
    if (file == nullptr) {
        freePrnData();
        return kPrnUnreadable;
    }
    const size_t read = size == 0 ? 0 : std::fread(m_data.data(), 1, size, file);
    const bool closed = std::fclose(file) == 0;
    if (read != size || !closed) {
        freePrnData();
        return kPrnUnreadable;
    }
    m_size = static_cast<uint32_t>(size);
    return 0;
}

std::vector<uint8_t> CPrnFile::TakeData() {
    std::vector<uint8_t> out;
    out.swap(m_data);
    m_size = 0;
    return out;
}

void CPrnFile::freePrnData() {
    std::vector<uint8_t>().swap(m_data);
    m_size = 0;
}

// ---- The TL01 transport ----

EngineCode CVKOCmdTL01::GetPlatenGap(int32_t& value) {
    value = 1;
    return kVKOSuccess;
}

EngineCode CVKOCmdTL01::GetUserPaperSetting(int32_t& value) {
    value = 0;
    return kVKOSuccess;
}

EngineCode CVKOCmdTL01::AutoCleaning(uint16_t checkStatus, uint16_t, uint16_t, uint16_t) {
    return checkStatus == 0 ? kVKOSuccess : checkReady();
}

size_t CVKOCmdTL01::AddHeadCleaning(uint8_t* dst, size_t space, uint8_t kind) {
    return putExtended(dst, space, FA_CMD_HEADCLEANING_TL01, std::array{kind});
}

size_t CVKOCmdTL01::AddPrnHeader(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_PRN_HEADER);
}
size_t CVKOCmdTL01::AddMechaSequence(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_MECHASEQ);
}
size_t CVKOCmdTL01::AddPaperPath(uint8_t* dst, size_t space, uint16_t path) {
    return putWithArguments(
        dst, space, CMD_PAPERPATH,
        std::array{static_cast<uint8_t>(path >> 8), static_cast<uint8_t>(path & 0xFF)});
}
size_t CVKOCmdTL01::AddPaperKind(uint8_t* dst, size_t space, uint8_t a, uint8_t b) {
    return putWithArguments(dst, space, CMD_PAPER, std::array{a, b});
}
size_t CVKOCmdTL01::AddBothSide(uint8_t* dst, size_t space, uint8_t a) {
    return putWithArguments(dst, space, CMD_BOTHSIDE, std::array{a});
}
size_t CVKOCmdTL01::AddBottomMargin(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_BOTTOMMARGIN);
}
size_t CVKOCmdTL01::AddSettingPlaten(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_SETTING_PLATEN);
}
size_t CVKOCmdTL01::AddPreventionPlaten(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_PREVENTION_PLATEN);
}
size_t CVKOCmdTL01::AddGraphicMode(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_START_GRAPHIC);
}
size_t CVKOCmdTL01::AddRecoredMethod(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_RECORDMETHOD);
}
size_t CVKOCmdTL01::AddLF3(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_LF3);
}
size_t CVKOCmdTL01::AddLF2(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_LF2);
}
size_t CVKOCmdTL01::AddInkMarkSensorCheck(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_INKMARKSENSORCHECK);
}
size_t CVKOCmdTL01::AddSettingFirmware(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_FIRMWARE);
}
size_t CVKOCmdTL01::AddD4Reset(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_D4RESET);
}

void CVKOCmdTL01::openJob(CommandSequence& s) {
    s.addBytes(CMD_PRN_HEADER);
    s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
    s.add(&IPrnCmd::AddJobStart);
}

void CVKOCmdTL01::closeJob(CommandSequence& s) {
    s.add(&IPrnCmd::AddRemote).add(&IPrnCmd::AddJobEnd).add(&IPrnCmd::AddRemoteEnd);
}

EngineCode CVKOCmdTL01::AutoNozzleSetPaper(uint8_t paperKind) {
    return sendBuilt(
        0,
        [&](CommandSequence& s) {
            openJob(s);
            s.call([&](uint8_t* d, size_t n) { return AddMechaSequence(d, n); });
            for (int i = 0; i < 2; ++i) {
                s.call([&](uint8_t* d, size_t n) {
                    return AddPaperPath(d, n, kNozzleCheckPaperPath);
                });
            }
            s.call([&](uint8_t* d, size_t n) { return AddPaperKind(d, n, 0, paperKind); });
            s.call([&](uint8_t* d, size_t n) { return AddBothSide(d, n, 0); });
            s.call([&](uint8_t* d, size_t n) { return AddBottomMargin(d, n); });
            s.call([&](uint8_t* d, size_t n) { return AddSettingPlaten(d, n); });
            s.call([&](uint8_t* d, size_t n) { return AddPreventionPlaten(d, n); });
            s.add(&IPrnCmd::AddRemoteEnd);
            s.call([&](uint8_t* d, size_t n) { return AddGraphicMode(d, n); });
            s.call([&](uint8_t* d, size_t n) { return AddRecoredMethod(d, n); });
            s.add(&IPrnCmd::AddInit);
            s.call([&](uint8_t* d, size_t n) { return AddLF3(d, n); });
            s.add(&IPrnCmd::AddLF);
            s.call([&](uint8_t* d, size_t n) { return AddLF2(d, n); });
            closeJob(s);
        },
        kTL01Buffer);
}

EngineCode CVKOCmdTL01::InkMarkSensorCheck() {
    return sendBuilt(
        0,
        [&](CommandSequence& s) {
            openJob(s);
            s.call([&](uint8_t* d, size_t n) { return AddInkMarkSensorCheck(d, n); });
            s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
            closeJob(s);
        },
        kTL01Buffer);
}

EngineCode CVKOCmdTL01::PrintRomVersion() {
    return sendBuilt(
        0,
        [&](CommandSequence& s) {
            openJob(s);
            s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddRemote);
            s.call([&](uint8_t* d, size_t n) { return AddSettingFirmware(d, n); });
            s.add(&IPrnCmd::AddRemoteEnd);
            closeJob(s);
        },
        kTL01Buffer);
}

EngineCode CVKOCmdTL01::ColorNozzleCheck(uint8_t kind, const char* patternPath) {
    uint8_t a = 0;
    uint8_t readArgument = 0;
    if (GetNCParam(kind, &a, &readArgument) != kVKOSuccess) {
        return kVKOGeneral;
    }
    EngineCode r = sendBuilt(
        0,
        [&](CommandSequence& s) {
            openJob(s);
            s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddRemote);
            s.add(&IPrnCmd::AddAutoCleaning, uint8_t{0}).add(&IPrnCmd::AddRemoteEnd);
        },
        kTL01Buffer);
    if (r != kVKOSuccess) {
        return r;
    }
    CPrnFile pattern;
    if (pattern.SetPrnPath(patternPath) != 0 || pattern.ReadPrnFile() != 0) {
        return kEnginePatternUnreadable;
    }
    r = Send(pattern.GetData(), pattern.size());
    if (r != kVKOSuccess) {
        return r;
    }
    return sendBuilt(
        0,
        [&](CommandSequence& s) {
            s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
            s.add(&IPrnCmd::AddAutoCleaning, readArgument).add(&IPrnCmd::AddRemoteEnd);
            s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
            closeJob(s);
        },
        kTL01Buffer);
}

EngineCode CVKOCmdTL01::HeadCleaningForNozzleCheck(uint8_t kind) {
    return sendBuilt(0, [&](CommandSequence& s) {
        openJob(s);
        s.add(&IPrnCmd::AddCleaning, kind).add(&IPrnCmd::AddRemoteEnd);
        closeJob(s);
    });
}

EngineCode CVKOCmdTL01::AutoNozzleCheckFinish() {
    return sendBuilt(
        0,
        [&](CommandSequence& s) {
            openJob(s);
            s.add(&IPrnCmd::AddAutoCleaning, uint8_t{4}).add(&IPrnCmd::AddRemoteEnd);
            s.add(&IPrnCmd::AddFF).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
            closeJob(s);
        },
        kTL01Buffer);
}

EngineCode CVKOCmdTL01::D4Reset() {
    EngineCode code = kVKOSuccess;
    if (IsAvailableD4(code) == 0) {
        return kVKOSuccess;
    }
    uint8_t record[sizeof(CMD_D4RESET)];
    const size_t n = AddD4Reset(record, sizeof(record));
    return Control(record, static_cast<uint32_t>(n), nullptr, 0);
}

void CVKOCmdTL01::SetPrnFolder(const char* path) {
    std::memset(m_prnFolder, 0, sizeof(m_prnFolder));
    // A path that does not fit is not cut (it would name another folder): the folder stays empty.
    if (path != nullptr && strnlen(path, sizeof(m_prnFolder)) < sizeof(m_prnFolder)) {
        _OSstrcpy(m_prnFolder, sizeof(m_prnFolder), path);
    }
}

EngineCode CVKOCmdTL01::GetNCParam(uint8_t kind, uint8_t* a, uint8_t* b) {
    if (a == nullptr || b == nullptr) {
        return kVKOGeneral;
    }
    if (kind == kPatternKindFirst) {
        *a = 0;
        *b = 5;
    } else if (kind == kPatternKindSecond) {
        *a = 0;
        *b = 6;
    } else {
        return kVKOGeneral;
    }
    return kVKOSuccess;
}

} // namespace hl::engine

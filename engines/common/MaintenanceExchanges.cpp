// The transport's ready-made exchanges: automatic cleaning with nozzle check, cleaning, head
// cleaning, nozzle-check print, hardware reset, and the three settings queries. Each assembles a
// command sequence from the builders and sends it, or sends it and reads the answer.

#include "VKOCommand.h"

#include <cctype>
#include <cstring>

namespace hl::engine {

namespace {

// The room AddLoad is given inside the automatic-cleaning sequence.
constexpr size_t kLoadRoom = 4;

bool decimalPair(const char (&a)[3], int32_t& value) {
    if (!std::isdigit(static_cast<unsigned char>(a[0])) ||
        !std::isdigit(static_cast<unsigned char>(a[1]))) {
        return false;
    }
    value = (a[0] - '0') * 10 + (a[1] - '0');
    return true;
}

bool hexPair(const char (&a)[3], int32_t& value) {
    if (!std::isxdigit(static_cast<unsigned char>(a[0])) ||
        !std::isxdigit(static_cast<unsigned char>(a[1]))) {
        return false;
    }
    auto digit = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    };
    value = digit(a[0]) * 16 + digit(a[1]);
    return true;
}

} // namespace

EngineCode CVKOCommand::checkReady() {
    CStatusReply reply;
    if (const EngineCode r = GetStatus(reply); r != kVKOSuccess) {
        return r;
    }
    return reply.IsStatusReady() != 0 ? kVKOSuccess : kVKONotReady;
}

EngineCode CVKOCommand::sendSequence(uint16_t checkStatus, const uint8_t* bytes, size_t length) {
    if (checkStatus != 0) {
        if (const EngineCode r = checkReady(); r != kVKOSuccess) {
            return r;
        }
    }
    return Send(bytes, static_cast<uint32_t>(length));
}

EngineCode CVKOCommand::AutoCleaning(uint16_t checkStatus, uint16_t print, uint16_t, uint16_t) {
    const bool history = jobHistory() != 0;
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.addIf(history, &IPrnCmd::AddJobStart);
        s.add(&IPrnCmd::AddAutoCleaning, uint8_t{1}).add(&IPrnCmd::AddRemoteEnd);
        if (print != 0) {
            s.add(&IPrnCmd::AddCR).add(&IPrnCmd::AddLF).add(&IPrnCmd::AddCR).add(&IPrnCmd::AddLF);
        }
        s.add(&IPrnCmd::AddRemote);
        s.addIf(print != 0, &IPrnCmd::AddPrintVersion);
        s.addWithin(kLoadRoom, &IPrnCmd::AddLoad);
        s.add(&IPrnCmd::AddRemoteEnd);
        s.addIf(print != 0, &IPrnCmd::AddFF);
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
        if (history) {
            s.add(&IPrnCmd::AddRemote).add(&IPrnCmd::AddJobEnd).add(&IPrnCmd::AddRemoteEnd);
        }
    });
}

EngineCode CVKOCommand::Cleaning(uint16_t checkStatus, uint8_t type) {
    const bool history = jobHistory() != 0;
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.addIf(history, &IPrnCmd::AddJobStart);
        s.add(&IPrnCmd::AddCleaning, type);
        s.addIf(history, &IPrnCmd::AddJobEnd);
        s.add(&IPrnCmd::AddRemoteEnd);
    });
}

EngineCode CVKOCommand::HeadCleaning(uint16_t checkStatus, uint8_t type) {
    const bool history = jobHistory() != 0;
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        if (history) {
            s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
            s.add(&IPrnCmd::AddJobStart).add(&IPrnCmd::AddRemoteEnd);
        }
        s.add(&IPrnCmd::AddHeadCleaning, type);
        if (history) {
            s.add(&IPrnCmd::AddRemote).add(&IPrnCmd::AddJobEnd).add(&IPrnCmd::AddRemoteEnd);
        }
    });
}

EngineCode CVKOCommand::PrintNozzleCheckPattern(uint16_t checkStatus) {
    const bool history = jobHistory() != 0;
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.addIf(history, &IPrnCmd::AddJobStart);
        s.add(&IPrnCmd::AddAutoCleaning, uint8_t{0}).add(&IPrnCmd::AddPrintVersion);
        s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddCR).add(&IPrnCmd::AddLF);
        s.add(&IPrnCmd::AddFF).add(&IPrnCmd::AddInit);
        if (history) {
            s.add(&IPrnCmd::AddRemote).add(&IPrnCmd::AddJobEnd).add(&IPrnCmd::AddRemoteEnd);
        }
    });
}

EngineCode CVKOCommand::HWReset(uint16_t checkStatus) {
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddHwReset).add(&IPrnCmd::AddRemote);
    });
}

EngineCode CVKOCommand::query(size_t (IPrnCmd::*builder)(uint8_t*, size_t), std::string_view header,
                              char (&answer)[3]) {
    uint8_t command[kQueryBuffer] = {};
    CommandSequence seq(*this, command, sizeof(command));
    // On a network port the command travels inside an SNMP request, without the remote wrapper.
    seq.addIf(!isNetwork(), &IPrnCmd::AddRemote);
    seq.add(builder);
    seq.addIf(!isNetwork(), &IPrnCmd::AddRemoteEnd);
    uint8_t reply[kQueryBuffer] = {};
    uint32_t replySize = sizeof(reply);
    if (const EngineCode r =
            SendAndRecv(command, static_cast<uint32_t>(seq.length()), reply, replySize);
        r != kVKOSuccess) {
        return r;
    }
    const char* text = reinterpret_cast<const char*>(reply);
    const char* found = SearchReplyTop(text, header, sizeof(reply));
    if (found == nullptr) {
        return kVKOGeneral;
    }
    const char* value = found + header.size();
    if (value + 2 > text + sizeof(reply)) {
        return kVKOGeneral;
    }
    answer[0] = value[0];
    answer[1] = value[1];
    answer[2] = '\0';
    return kVKOSuccess;
}

EngineCode CVKOCommand::GetAutoCut(uint16_t& value) {
    char answer[3];
    if (const EngineCode r = query(&IPrnCmd::AddGetAutoCut, CMD_GET_ANS_AUTOCUT, answer);
        r != kVKOSuccess) {
        return r;
    }
    int32_t v = 0;
    if (!decimalPair(answer, v)) {
        return kVKOGeneral;
    }
    value = static_cast<uint16_t>(v);
    return kVKOSuccess;
}

EngineCode CVKOCommand::GetUserPaperSetting(int32_t& value) {
    char answer[3];
    if (const EngineCode r = query(&IPrnCmd::AddGetUserPaper, CMD_GET_ANS_USERPAPER, answer);
        r != kVKOSuccess) {
        return r;
    }
    if (std::strcmp(answer, "00") == 0) {
        value = 0;
        return kVKOSuccess;
    }
    int32_t v = 0;
    if (!hexPair(answer, v) || v <= 0) {
        return kVKOGeneral;
    }
    value = v;
    return kVKOSuccess;
}

EngineCode CVKOCommand::GetPlatenGap(int32_t& value) {
    char answer[3];
    if (const EngineCode r = query(&IPrnCmd::AddGetPlaten, CMD_GET_ANS_PLATEN, answer);
        r != kVKOSuccess) {
        return r;
    }
    int32_t code = 0;
    // Settings 00 to 03 are the positions 1 to 4; any other answer gives no value and fails.
    if (!decimalPair(answer, code) || code > 3) {
        return kVKOGeneral;
    }
    value = code + 1;
    return kVKOSuccess;
}

} // namespace hl::engine

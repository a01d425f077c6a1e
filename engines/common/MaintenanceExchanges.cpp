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

// Takes exactly two decimal digits, so the result is 0 to 99: "07" gives 7. If either character is
// no digit, value is left as it was. The casts to unsigned char are needed because isdigit is
// undefined for a negative char.
bool decimalPair(const QueryAnswer& a, int32_t& value) {
    if (!std::isdigit(static_cast<unsigned char>(a[0])) ||
        !std::isdigit(static_cast<unsigned char>(a[1]))) {
        return false;
    }
    value = (a[0] - '0') * 10 + (a[1] - '0');
    return true;
}

// Takes two hexadecimal digits in either case, 0 to 255: "1f" gives 1 * 16 + 15 = 31. On failure
// value is left as it was.
bool hexPair(const QueryAnswer& a, int32_t& value) {
    if (!std::isxdigit(static_cast<unsigned char>(a[0])) ||
        !std::isxdigit(static_cast<unsigned char>(a[1]))) {
        return false;
    }
    // Relies on the check above: a character that is not a hexadecimal digit would give a
    // meaningless number.
    auto digit = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    };
    value = digit(a[0]) * 16 + digit(a[1]);
    return true;
}

} // namespace

// Keeps two failures apart: a status that could not be fetched returns the exchange's own code,
// and a printer that answered but is not ready returns kVKONotReady.
EngineCode CVKOCommand::checkReady() {
    CStatusReply reply;
    if (const EngineCode r = GetStatus(reply); r != kVKOSuccess) {
        return r;
    }
    return reply.IsStatusReady() != 0 ? kVKOSuccess : kVKONotReady;
}

// With checkStatus 0 the bytes go out without asking for the status first. Otherwise nothing is
// sent unless the printer reports ready.
EngineCode CVKOCommand::sendSequence(uint16_t checkStatus, const uint8_t* bytes, size_t length) {
    if (checkStatus != 0) {
        if (const EngineCode r = checkReady(); r != kVKOSuccess) {
            return r;
        }
    }
    return Send(bytes, static_cast<uint32_t>(length));
}

EngineCode CVKOCommand::AutoCleaning(uint16_t checkStatus, uint16_t print, uint16_t, uint16_t) {
    // Read once before building, so that the job start and the job end are either both in the
    // sequence or both left out.
    const bool history = jobHistory() != 0;
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.addIf(history, &IPrnCmd::AddJobStart);
        s.add(&IPrnCmd::AddAutoCleaning, uint8_t{1}).add(&IPrnCmd::AddRemoteEnd);
        if (print != 0) {
            s.add(&IPrnCmd::AddCR).add(&IPrnCmd::AddLF).add(&IPrnCmd::AddCR).add(&IPrnCmd::AddLF);
        }
        // A second remote section, after the line feeds of a printing run. With print and history
        // both 0 the whole sequence is init, init, remote, cleaning, remote end, remote, load,
        // remote end, init, init.
        s.add(&IPrnCmd::AddRemote);
        s.addIf(print != 0, &IPrnCmd::AddPrintVersion);
        // The load command gets at most kLoadRoom bytes, even when the buffer has more left.
        s.addWithin(kLoadRoom, &IPrnCmd::AddLoad);
        s.add(&IPrnCmd::AddRemoteEnd);
        s.addIf(print != 0, &IPrnCmd::AddFF);
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
        // The inits above come after the last remote section has ended, so the job end needs a
        // remote section of its own.
        if (history) {
            s.add(&IPrnCmd::AddRemote).add(&IPrnCmd::AddJobEnd).add(&IPrnCmd::AddRemoteEnd);
        }
    });
}

// Job start, cleaning and job end share a single remote section here, unlike in AutoCleaning.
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
        // The head cleaning command is placed outside remote mode, so the job start and the job
        // end each get their own section around it. Without history the sequence is that one
        // command alone.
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
        // The same builder as in AutoCleaning, but with argument 0 instead of 1. The version print
        // must stay before the remote end, as it belongs to the same section.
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
        // The reset stands after a remote end and before a remote start, so it is not sent inside
        // a remote section.
        s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddHwReset).add(&IPrnCmd::AddRemote);
    });
}

// Answers the two characters straight after the header, without checking that they are digits; the
// ...OfAnswer readers do that.
std::optional<QueryAnswer> FindQueryAnswer(std::span<const uint8_t> reply,
                                           std::string_view header) {
    const char* text = reinterpret_cast<const char*>(reply.data());
    const char* found = SearchReplyTop(text, header, reply.size());
    if (found == nullptr) {
        return std::nullopt;
    }
    const char* value = found + header.size();
    // Keeps the read inside the reply: a 5-character header found at offset 0 needs at least 7
    // bytes, and a shorter reply gives no answer.
    if (value + 2 > text + reply.size()) {
        return std::nullopt;
    }
    return QueryAnswer{value[0], value[1]};
}

std::optional<uint16_t> AutoCutOfAnswer(const QueryAnswer& answer) {
    int32_t v = 0;
    if (!decimalPair(answer, v)) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

// Zero is a valid setting here, answered as "00". Other values are hexadecimal, so "10" gives 16,
// not 10.
std::optional<int32_t> UserPaperOfAnswer(const QueryAnswer& answer) {
    if (answer == QueryAnswer{'0', '0'}) {
        return 0;
    }
    int32_t v = 0;
    if (!hexPair(answer, v) || v <= 0) {
        return std::nullopt;
    }
    return v;
}

std::optional<int32_t> PlatenGapOfAnswer(const QueryAnswer& answer) {
    int32_t code = 0;
    // Settings 00 to 03 are the positions 1 to 4; any other answer gives no value and fails.
    if (!decimalPair(answer, code) || code > 3) {
        return std::nullopt;
    }
    return code + 1;
}

// Writes answer only on success. A reply without the header, or one cut off before its two
// characters, gives kVKOGeneral, while a failed exchange keeps its own code.
EngineCode CVKOCommand::query(size_t (IPrnCmd::*builder)(uint8_t*, size_t), std::string_view header,
                              QueryAnswer& answer) {
    uint8_t command[kQueryBuffer] = {};
    CommandSequence seq(*this, command, sizeof(command));
    // On a network port the command travels inside an SNMP request, without the remote wrapper.
    seq.addIf(!isNetwork(), &IPrnCmd::AddRemote);
    seq.add(builder);
    seq.addIf(!isNetwork(), &IPrnCmd::AddRemoteEnd);
    // Zeroed because the search below covers the whole buffer, not just replySize bytes: a byte
    // nobody wrote reads as NUL, which neither pair reader accepts as a digit.
    uint8_t reply[kQueryBuffer] = {};
    uint32_t replySize = sizeof(reply);
    if (const EngineCode r =
            SendAndRecv(command, static_cast<uint32_t>(seq.length()), reply, replySize);
        r != kVKOSuccess) {
        return r;
    }
    const auto found = FindQueryAnswer(reply, header);
    if (!found) {
        return kVKOGeneral;
    }
    answer = *found;
    return kVKOSuccess;
}

// Runs the query and reads its answer: the query's code, kVKOGeneral when the answer holds no
// value (the output is then untouched).
template <class T, class Value>
EngineCode CVKOCommand::queryValue(size_t (IPrnCmd::*builder)(uint8_t*, size_t),
                                   std::string_view header,
                                   std::optional<Value> (*read)(const QueryAnswer&), T& out) {
    QueryAnswer answer{};
    if (const EngineCode r = query(builder, header, answer); r != kVKOSuccess) {
        return r;
    }
    // A function pointer supplies the setting's own rules, so "04" is a good auto-cut value but
    // fails as a platen gap.
    const auto value = read(answer);
    if (!value) {
        return kVKOGeneral;
    }
    out = *value;
    return kVKOSuccess;
}

EngineCode CVKOCommand::GetAutoCut(uint16_t& value) {
    return queryValue(&IPrnCmd::AddGetAutoCut, CMD_GET_ANS_AUTOCUT, &AutoCutOfAnswer, value);
}

EngineCode CVKOCommand::GetUserPaperSetting(int32_t& value) {
    return queryValue(&IPrnCmd::AddGetUserPaper, CMD_GET_ANS_USERPAPER, &UserPaperOfAnswer, value);
}

EngineCode CVKOCommand::GetPlatenGap(int32_t& value) {
    return queryValue(&IPrnCmd::AddGetPlaten, CMD_GET_ANS_PLATEN, &PlatenGapOfAnswer, value);
}

} // namespace hl::engine

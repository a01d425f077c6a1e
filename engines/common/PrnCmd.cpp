/*
 * Builds printer commands from fixed byte templates and picks answers apart. The Add functions
 * funnel into three writers: a plain copy, a copy with arguments appended, and the extended form,
 * which also has the derived class fill in the R number. In the other direction, bounded searches
 * find a header or the model name in a reply, and a record walker finds the job name in a job's
 * header. The readers work on explicit lengths and do not rely on a terminating zero.
 */
#include "PrnCmd.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace hl::engine {

// An exact fit is accepted. Because 0 means that nothing was written, a caller adding up the
// results must check each one to notice a missing command.
size_t PutCommand(uint8_t* dst, size_t space, std::span<const uint8_t> bytes) {
    if (dst == nullptr || space < bytes.size()) {
        return 0;
    }
    std::memcpy(dst, bytes.data(), bytes.size());
    return bytes.size();
}

// The space is checked for head and arguments together before the first byte is copied, so a
// template never ends up in the buffer without its arguments.
size_t IPrnCmd::putWithArguments(uint8_t* dst, size_t space, std::span<const uint8_t> head,
                                 std::span<const uint8_t> arguments) {
    const size_t total = head.size() + arguments.size();
    if (dst == nullptr || space < total) {
        return 0;
    }
    std::memcpy(dst, head.data(), head.size());
    if (!arguments.empty()) {
        std::memcpy(dst + head.size(), arguments.data(), arguments.size());
    }
    return total;
}

// The R number overwrites the two placeholder bytes at offset 5, and only after a successful copy:
// after a refusal dst may be null or too short for it.
size_t IPrnCmd::putExtended(uint8_t* dst, size_t space, std::span<const uint8_t> head,
                            std::span<const uint8_t> arguments) {
    const size_t n = putWithArguments(dst, space, head, arguments);
    if (n != 0) {
        SetRNumberData(dst + kRNumberOffset);
    }
    return n;
}

size_t IPrnCmd::AddInit(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_INIT);
}
size_t IPrnCmd::AddRemote(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_START_REMOTE);
}
size_t IPrnCmd::AddRemoteEnd(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_END_REMOTE);
}
size_t IPrnCmd::AddJobStart(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_JOBSTART);
}
size_t IPrnCmd::AddJobEnd(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_JOBEND);
}
size_t IPrnCmd::AddFF(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_FF);
}
size_t IPrnCmd::AddCR(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_CR);
}
size_t IPrnCmd::AddLF(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_LF);
}
// The length in the template already counts the argument: CMD_NOZZLECHECK says 2, for its own last
// byte 00 and the byte a, which makes 6 bytes in all.
size_t IPrnCmd::AddAutoCleaning(uint8_t* dst, size_t space, uint8_t a) {
    return putWithArguments(dst, space, CMD_NOZZLECHECK, std::array{a});
}
size_t IPrnCmd::AddCleaning(uint8_t* dst, size_t space, uint8_t a) {
    return putWithArguments(dst, space, CMD_CLEANING, std::array{a});
}
// The template's length of 6 covers the R number (2), 'H', 'C', 01 and the argument, so exactly
// one argument byte must follow.
size_t IPrnCmd::AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) {
    return putExtended(dst, space, FA_CMD_HEADCLEANING, std::array{a});
}
size_t IPrnCmd::AddPrintVersion(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_PRINTVERSION);
}
size_t IPrnCmd::AddGetPlaten(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_GET_PLATEN);
}
size_t IPrnCmd::AddGetUserPaper(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_GET_USERPAPER);
}
size_t IPrnCmd::AddBackLight(uint8_t* dst, size_t space, uint8_t a) {
    return putExtended(dst, space, FA_CMD_BLINKBACKLIGHT, std::array{a});
}
size_t IPrnCmd::AddAlignment(uint8_t* dst, size_t space) {
    return putExtended(dst, space, FA_CMD_ALIGNMENTCHECK, {});
}
size_t IPrnCmd::AddMediaID(uint8_t* dst, size_t space, uint8_t id) {
    return putWithArguments(dst, space, CMD_SET_MEDIAID, std::array{id});
}
size_t IPrnCmd::AddLoad(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_LOAD);
}
size_t IPrnCmd::AddRegistColorID(uint8_t* dst, size_t space, std::span<const uint8_t> data) {
    // The length field counts the R number and the five function bytes besides the data.
    constexpr size_t kFixed = sizeof(FA_CMD_REGISTCOLORID) - kRNumberOffset;
    // kFixed is 12 - 5 = 7, which leaves 65535 - 7 = 65528 data bytes. A longer block would wrap
    // the 16-bit length field.
    if (data.size() > 0xFFFF - kFixed) {
        return 0;
    }
    const size_t n = putExtended(dst, space, FA_CMD_REGISTCOLORID, data);
    if (n != 0) {
        // Replaces the template's own length, which suits only 72 data bytes (7 + 72 = 0x4F).
        StoreLE16(dst + 3, static_cast<uint16_t>(kFixed + data.size()));
    }
    return n;
}
// The address goes out low byte first, then the count: address 0x0123 with count 2 appends 23 01
// 02.
size_t IPrnCmd::AddGetNVRAM(uint8_t* dst, size_t space, uint16_t address, uint8_t count) {
    std::array<uint8_t, 3> args{};
    StoreLE16(args.data(), address);
    args[2] = count;
    return putExtended(dst, space, FA_CMD_GETNVRAM, args);
}
size_t IPrnCmd::AddHwReset(uint8_t* dst, size_t space) {
    return putExtended(dst, space, FA_CMD_HWREST, {});
}
size_t IPrnCmd::AddGetAutoCut(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_GET_AUTOCUT);
}

const char* SearchReplyTop(const char* reply, std::string_view header, size_t replyLength) {
    if (reply == nullptr || header.empty() || replyLength <= 4 || header.size() > replyLength) {
        return nullptr;
    }
    // Both limits are exclusive. For a 20-byte reply a 4-byte header gives min(16, 17), so starts
    // 0 to 15 are tried; a 13-byte header gives min(16, 8), so starts 0 to 7. The checks above
    // keep these subtractions from wrapping below zero.
    const size_t lastStart = std::min(replyLength - 4, replyLength - header.size() + 1);
    for (size_t i = 0; i < lastStart; ++i) {
        if (reply[i] == header[0] && std::memcmp(reply + i, header.data(), header.size()) == 0) {
            return reply + i;
        }
    }
    return nullptr;
}

const char* IPrnCmd::SearchReplyTop(const char* reply, std::string_view header,
                                    size_t replyLength) {
    // The namespace qualifier matters: the plain name would find this member again and recurse
    // without end.
    return engine::SearchReplyTop(reply, header, replyLength);
}

size_t GetDeviceIDFromReply(const char* deviceID, char* out, size_t textLength, size_t outSize) {
    if (deviceID == nullptr || out == nullptr) {
        return 0;
    }
    const char* first = SearchReplyTop(deviceID, CMD_D4_GET_ANS_DEVICEID_FIRST, textLength);
    if (first == nullptr) {
        return 0;
    }
    // The second search starts behind the first match, so an "MDL:" ahead of the maker text is
    // ignored. With "MFG:MIRAL;CMD:RCMDL2,VNX;MDL:X1;" the rest is ";MDL:X1;" (8 bytes), the model
    // starts at 5 with 3 bytes of room, and its length is 2.
    const size_t afterFirst =
        static_cast<size_t>(first - deviceID) + CMD_D4_GET_ANS_DEVICEID_FIRST.size();
    const char* rest = deviceID + afterFirst;
    const size_t restLength = textLength - afterFirst;
    const char* second = SearchReplyTop(rest, CMD_D4_GET_ANS_DEVICEID_SECOND, restLength);
    if (second == nullptr) {
        return 0;
    }
    const char* model = second + CMD_D4_GET_ANS_DEVICEID_SECOND.size();
    const size_t modelRoom = restLength - static_cast<size_t>(model - rest);
    const void* end = std::memchr(model, ';', modelRoom);
    if (end == nullptr) {
        return 0;
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - model);
    // One byte must stay free for the terminating zero, so "X1" needs an outSize of at least 3. An
    // empty model also answers 0, but with the buffer zeroed.
    if (length >= outSize) {
        return 0;
    }
    std::memset(out, 0, outSize);
    std::memcpy(out, model, length);
    return length;
}

size_t IPrnCmd::GetDeviceIDFromReply(const char* deviceID, char* out, size_t textLength,
                                     size_t outSize) {
    return engine::GetDeviceIDFromReply(deviceID, out, textLength, outSize);
}

namespace {

// The remote-mode record head: two letters and the 16-bit parameter length.
constexpr size_t kRecordHead = 4;
// Job-name record: head, six parameter bytes, then the name.
constexpr size_t kJobNameHead = sizeof(CMD_SET_JOBNAME);
constexpr size_t kJobNameFixed = kJobNameHead - kRecordHead;

// Testing at against the size first keeps the subtraction from wrapping when at lies past the end.
bool startsWith(std::span<const uint8_t> bytes, size_t at, std::span<const uint8_t> prefix) {
    return at <= bytes.size() && bytes.size() - at >= prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

} // namespace

// Outside remote mode the job is scanned byte by byte; inside it, the position jumps by each
// record's length, so letters within a parameter are not mistaken for a record head. A "JH" record
// of length 9 has 6 fixed bytes and yields a 3-byte name; length 6 yields an empty name, which is
// not the same as nothing.
std::optional<std::string> FindJobNameRecord(std::span<const uint8_t> job) {
    static constexpr uint8_t kGraphicsMode[] = {0x1B, 0x28, 0x47};
    size_t at = 0;
    while (at < job.size()) {
        if (startsWith(job, at, kGraphicsMode)) {
            return std::nullopt; // the image data begins: the header is over
        }
        if (!startsWith(job, at, CMD_START_REMOTE)) {
            ++at;
            continue;
        }
        at += sizeof(CMD_START_REMOTE);
        // Inside remote mode: record after record up to the leave-remote command.
        while (at < job.size() && !startsWith(job, at, CMD_END_REMOTE)) {
            if (job.size() - at < kRecordHead) {
                return std::nullopt;
            }
            const size_t length = LoadLE16(job.data() + at + 2);
            // The remaining bytes are compared with the length before anything behind the head is
            // read, which also keeps the name copy below inside the job.
            if (job.size() - at - kRecordHead < length) {
                return std::nullopt; // a record that runs past the bytes
            }
            if (job[at] == 'J' && job[at + 1] == 'H') {
                if (length < kJobNameFixed) {
                    return std::nullopt;
                }
                const auto* name = reinterpret_cast<const char*>(job.data() + at + kJobNameHead);
                return std::string(name, length - kJobNameFixed);
            }
            at += kRecordHead + length;
        }
        // When the bytes ran out without a leave-remote command, this moves at past the end and
        // the outer loop stops. Otherwise the scan goes on and may enter a further remote section.
        at += sizeof(CMD_END_REMOTE);
    }
    return std::nullopt;
}

} // namespace hl::engine

/*
 * Builds and sends the commands that only some engine types have: job name and job cancel,
 * black-ink change, the D4 reset and the wake from sleep. The Add functions write one record into
 * a caller's buffer and give its length. The sending methods either pass such a record to the
 * module through IOCTL or Control, or string several together with sendBuilt. The D4 methods ask
 * IsAvailableD4 first and send nothing when the channel is absent.
 */
#include "VKOCmdTypes.h"

#include "foundation/ByteOrder.h"

#include <array>
#include <cstring>

namespace hl::engine {

namespace {

// A job-name record: the template (length field at 2), then the name.
size_t putNameRecord(uint8_t* dst, size_t space, std::span<const uint8_t> head,
                     std::string_view name) {
    // The length field leaves out the two command letters and itself, hence the 4. With a 10-byte
    // template and the name "abc" the field holds 9 and the record takes 13 bytes.
    const size_t total = head.size() + name.size();
    // A name that does not fit is refused with 0 rather than cut. The last test keeps the 16-bit
    // length field from wrapping.
    if (dst == nullptr || space < total || name.size() > 0xFFFF - (head.size() - 4)) {
        return 0;
    }
    std::memcpy(dst, head.data(), head.size());
    StoreLE16(dst + 2, static_cast<uint16_t>(head.size() - 4 + name.size()));
    std::memcpy(dst + head.size(), name.data(), name.size());
    return total;
}

} // namespace

// ---- TL02 ----

size_t CVKOCmdTL02::AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) {
    return putExtended(dst, space, FA_CMD_HEADCLEANING_TL02, std::array{a});
}

size_t CVKOCmdTL02::AddSetJobName(uint8_t* dst, size_t space, std::string_view name) {
    return putNameRecord(dst, space, CMD_SET_JOBNAME, name);
}

size_t CVKOCmdTL02::AddD4JobCancel(uint8_t* dst, size_t space, std::string_view name) {
    return putNameRecord(dst, space, CMD_D4JOBCANCEL, name);
}

size_t CVKOCmdTL02::AddBkInkChange(uint8_t* dst, size_t space, uint8_t t) {
    return putWithArguments(dst, space, CMD_BKINKCHANGE, std::array{t});
}

EngineCode CVKOCmdTL02::PrepareJobCancel(const std::string* jobName) {
    if (isOpened()) {
        return kVKOSuccess;
    }
    if (jobName == nullptr) {
        return kVKOGeneral;
    }
    if (const EngineCode made = ensureHandler(); made != kVKOSuccess) {
        return made;
    }
    // The name goes out before Open, which works because IOHandler::IOCTL needs an initialised
    // handler, not an open one. A failure here leaves the connection closed.
    if (isNetwork()) {
        uint8_t record[kSequenceBuffer] = {};
        const size_t n = AddSetJobName(record, sizeof(record), *jobName);
        VKOControlElement element{record, static_cast<uint32_t>(n), nullptr, 0};
        if (const EngineCode r = IOCTL(VKO_IOCTL_SET_JOB_NAME, &element); r != kVKOSuccess) {
            return r;
        }
    }
    // Unlike Open, quick close stays as it is.
    if (GetIOHandler()->Open() != 0) {
        return kVKOIOFailed;
    }
    markOpened();
    return kVKOSuccess;
}

EngineCode CVKOCmdTL02::JobCancel(const std::string* jobName) {
    // The network path comes before the name test because Cancel needs no name.
    if (isNetwork()) {
        return Cancel();
    }
    if (jobName == nullptr) {
        return kVKOGeneral;
    }
    return D4JobCancel(jobName);
}

EngineCode CVKOCmdTL02::D4JobCancel(const std::string* jobName) {
    EngineCode code = kVKOSuccess;
    // A printer without the channel leaves code at kVKOSuccess, so the cancel then counts as done
    // although nothing was sent, even with a null name.
    if (IsAvailableD4(code) == 0) {
        return code;
    }
    if (jobName == nullptr) {
        return kVKOGeneral;
    }
    uint8_t record[kSequenceBuffer] = {};
    const size_t n = AddD4JobCancel(record, sizeof(record), *jobName);
    return Control(record, static_cast<uint32_t>(n), nullptr, 0);
}

EngineCode CVKOCmdTL02::BkInkChange(uint16_t checkStatus, uint8_t change, uint16_t, void*) {
    return sendBuilt(checkStatus, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.call([&](uint8_t* dst, size_t space) { return AddBkInkChange(dst, space, change); });
        s.add(&IPrnCmd::AddRemoteEnd);
    });
}

EngineCode CVKOCmdTL02::GetStatusTL02(CStatusReplyTL02& reply) {
    return GetStatus(reply);
}

// ---- TL06 ----

size_t CVKOCmdTL06::AddHeadCleaning(uint8_t* dst, size_t space, uint8_t) {
    // The kind is ignored: this type gets a fixed zero argument.
    return putExtended(dst, space, FA_CMD_HEADCLEANING_TL06, std::array<uint8_t, 1>{0x00});
}

int32_t CVKOCmdTL06::IsAvailableD4Reset() {
    EngineCode code = kVKOSuccess;
    return IsAvailableD4(code) != 0 ? 1 : 0;
}

size_t CVKOCmdTL06::AddD4Reset(uint8_t* dst, size_t space) {
    return PutCommand(dst, space, CMD_D4RESET);
}

EngineCode CVKOCmdTL06::D4Reset() {
    EngineCode code = kVKOSuccess;
    // As in D4JobCancel, an absent channel returns kVKOSuccess and a failed query returns its own
    // code.
    if (IsAvailableD4(code) == 0) {
        return code;
    }
    uint8_t record[sizeof(CMD_D4RESET)];
    const size_t n = AddD4Reset(record, sizeof(record));
    return Control(record, static_cast<uint32_t>(n), nullptr, 0);
}

// ---- TL05 ----

size_t CVKOCmdTL05::AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a) {
    // The kind is repeated in five argument bytes, so kind 2 ends the record with 02 02 02 02 02.
    return putExtended(dst, space, FA_CMD_HEADCLEANING_TL05, std::array{a, a, a, a, a});
}

size_t CVKOCmdTL05::AddReturnACCELSleep(uint8_t* dst, size_t space, uint8_t a) {
    return putWithArguments(dst, space, CMD_RETURNACCEL, std::array{a});
}

EngineCode CVKOCmdTL05::ReturnACCEL(uint8_t a) {
    // Read once, so that job start and job end are either both in the sequence or both left out.
    const bool history = jobHistory() != 0;
    return sendBuilt(0, [&](CommandSequence& s) {
        s.add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddRemote);
        s.addIf(history, &IPrnCmd::AddJobStart);
        s.call([&](uint8_t* dst, size_t space) { return AddReturnACCELSleep(dst, space, a); });
        s.addIf(history, &IPrnCmd::AddJobEnd);
        s.add(&IPrnCmd::AddRemoteEnd).add(&IPrnCmd::AddInit).add(&IPrnCmd::AddInit);
    });
}

} // namespace hl::engine

// Printer replies come from outside: status records, IEEE 1284 device IDs, SNMP answers, the
// header of a job file and the I/O module's address data. None of them may make a parser crash
// or read outside the bytes it was given.
#include "engines/common/PrnCmd.h"
#include "engines/common/Snmp.h"
#include "engines/common/StatusReply.h"
#include "engines/common/VKOCmdTL01.h"
#include "engines/vko/Backend.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void statusTests(const std::uint8_t* data, std::size_t size) {
    hl::engine::CStatusReplyTL06 reply;
    if (reply.SetReply(data, size, 0) == 0) {
        return;
    }
    std::uint16_t flags[32];
    std::uint8_t codes[32];
    std::uint16_t count = 32;
    (void)reply.GetPrinterStatus();
    (void)reply.IsInkLow(10);
    (void)reply.IsInkLow(std::uint8_t{1}, std::uint8_t{10});
    (void)reply.IsInkLow(count, flags, 10, codes);
    (void)reply.IsInkSetInkLow(10, 0);
    (void)reply.IsInkWarn();
    (void)reply.IsMaintTankWarn(5);
    (void)reply.IsInkPhoto();
    char serial[11];
    (void)reply.GetSerialNo(serial, sizeof(serial));
    std::uint8_t buffer[64];
    (void)reply.GetColorID(buffer, sizeof(buffer), 1);
    (void)reply.GetPrinterBodyInformation2(buffer, 4);
    std::int32_t code = 0;
    (void)reply.GetPrinterErrStatus(code);
    std::uint16_t path = 0;
    (void)reply.GetPaperPath(path);
    double width = 0;
    (void)reply.GetPaperWidth(width);
    std::uint8_t kind = 0;
    std::uint16_t id = 0;
    (void)reply.GetMediaID(kind, id);
    hl::engine::CStatusReplyTL01 tl01;
    if (tl01.SetReply(data, size, 0) != 0) {
        (void)tl01.IsAllNozzleOK();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A private copy of exactly the bytes given, so any over-read is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    statusTests(bytes.data(), bytes.size());

    const auto* text = reinterpret_cast<const char*>(bytes.data());
    char model[32];
    (void)hl::engine::GetDeviceIDFromReply(text, model, bytes.size(), sizeof(model));
    (void)hl::engine::SearchReplyTop(text, hl::engine::CMD_GET_ANS_PLATEN, bytes.size());
    (void)hl::engine::FindJobNameRecord(bytes);

    if (const auto m = hl::engine::DecodeSnmpMessage(bytes)) {
        for (const auto& b : m->bindings) {
            (void)hl::engine::CommandFromOid(b.oid);
        }
        (void)hl::engine::EncodeSnmpMessage(*m);
    }
    (void)hl::vko::ParseIeee1284DeviceId(bytes);
    (void)hl::vko::CompleteStatusLength(bytes);
    (void)hl::vko::ParseAddress(bytes);
    return 0;
}

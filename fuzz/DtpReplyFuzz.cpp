// The strip readers' replies and notifications come from the instrument. The input's first byte
// chooses the instrument (DTP20, DTP70); the rest are chunks (FuzzChunks.h), each either a reply
// scripted for one of the accessor's commands or a notification sent to its listeners, and after
// each the accessor runs one of its commands. Texts handed on never exceed the instrument's
// buffer, and a failed target-ID read hands on no text.
#include "FuzzCheck.h"
#include "FuzzChunks.h"
#include "foundation/Clock.h"
#include "instruments/xds/DtpAccessor.h"
#include "instruments/xds/XdsSimulator.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using hl::fuzz::Check;
using namespace hl::xds;

// The commands whose replies the accessor reads.
constexpr std::array<std::string_view, 10> kCommands = {"SN",   "TT",   "01TT",    "ST", "UV",
                                                        "CR",   "00TS", "01TS", "00701TS", "CE"};
constexpr std::array<EventType, 3> kTypes = {EventType::MessageReceived, EventType::Error,
                                             EventType::User};

uint32_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i) {
        v |= uint32_t{b[at + i]} << (8 * i);
    }
    return v;
}

std::string TextFrom(std::span<const std::uint8_t> b, std::size_t at) {
    return at < b.size() ? std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.end())
                         : std::string();
}

void RunCommand(DtpAccessor& dtp, const DtpProfile& profile, std::uint8_t which) {
    const std::size_t most = profile.bufferSize - 1;
    std::string out;
    // The commands that hand on the instrument's reply.
    constexpr std::array<InstrumentCode (DtpAccessor::*)(std::string&), 4> kReaders = {
        &DtpAccessor::getSerial, &DtpAccessor::getData, &DtpAccessor::getScannedIndex,
        &DtpAccessor::sendTargetDefinition};
    switch (which % 9) {
    case 0:
    case 1:
    case 2:
    case 3:
        Check((dtp.*kReaders[which % 9])(out) != kInstrOk || out.size() <= most);
        break;
    case 4: {
        uint16_t uv = 7;
        Check(dtp.checkUVFilter(uv) != kInstrOk || uv <= 1);
        break;
    }
    case 5:
        (void)dtp.whiteCalibration();
        break;
    case 6:
        Check(dtp.transmitStrip(which / 9 % 3 == 0 ? -1 : 7, out) != kInstrOk ||
              out.size() <= most);
        break;
    case 7: {
        const int32_t seen = dtp.observeScanned(out);
        Check(seen != 0 || out.empty());
        Check(seen != -1 || out.empty());
        Check(out.size() <= most);
        break;
    }
    default:
        (void)dtp.isConnection();
        (void)dtp.isConnected();
        (void)dtp.isScanStarted();
        (void)dtp.isScanCompleted();
        (void)dtp.isButtonPushed();
        (void)dtp.isErrorOccured();
        break;
    }
    Check(dtp.lastReply().size() <= profile.bufferSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const DtpProfile& profile = (data[0] & 1) != 0 ? kProfileDTP70 : kProfileDTP20;
    XdsSimulator sim;
    hl::ManualClock clock;
    DtpAccessor dtp(profile, &sim, &clock);
    if (dtp.initialize() != kInstrOk) {
        std::abort();
    }
    for (const auto chunk : hl::fuzz::SplitChunks({data + 1, size - 1})) {
        if (chunk.size() < 2) {
            continue;
        }
        if ((chunk[0] & 1) == 0) {
            ScriptedReply reply;
            reply.result = chunk.size() > 2 && (chunk[2] & 0x80) != 0 ? kXdsFailed : kXdsOk;
            reply.status = Word(chunk, 3);
            reply.text = TextFrom(chunk, 7);
            sim.queueReply(std::string(kCommands[chunk[1] % kCommands.size()]), reply);
        } else {
            Event event;
            event.type = kTypes[chunk[1] % kTypes.size()];
            event.ulId = chunk.size() > 2 ? chunk[2] : 0;
            event.ulSubClass = chunk.size() > 3 ? chunk[3] : 0;
            if (chunk.size() > 4) {
                event.puchData = TextFrom(chunk, 4);
            }
            sim.notify(event);
        }
        RunCommand(dtp, profile, static_cast<std::uint8_t>(chunk[0] >> 1));
    }
    dtp.terminate();
    return 0;
}

#include "gaugelib/GMIManager/GMIHelper.h"

#include "foundation/StringUtil.h"

#include <optional>
#include <string>

namespace GMIManager {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The byte of the pair at `i`; 0 when either character is not a hex digit.
unsigned PairAt(const std::string& hex, std::size_t i) {
    const std::optional<int> high = hl::HexDigitValue(hex[i]);
    const std::optional<int> low = hl::HexDigitValue(hex[i + 1]);
    return high && low ? static_cast<unsigned>(*high * 16 + *low) : 0u;
}

void AppendByte(std::string& out, unsigned byte) {
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

// The bytes of the pairs, least significant first, of at most `bytes` pairs.
std::uint32_t LittleEndianFromHex(const Utilities::String& hex, std::size_t bytes) {
    const std::string text = BytesOf(hex);
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < bytes && 2 * b + 1 < text.size(); ++b) {
        value |= static_cast<std::uint32_t>(PairAt(text, 2 * b)) << (8 * b);
    }
    return value;
}

} // namespace

Utilities::String& GMIHelper::LastReply() {
    static Utilities::String asmLastReply;
    return asmLastReply;
}

bool& GMIHelper::DoNotClose() {
    static bool asmDoNotClose = false;
    return asmDoNotClose;
}

Utilities::String GMIHelper::SendAndReceive(const Transport& transport,
                                            const Utilities::String& command,
                                            std::int32_t replyLength, std::int32_t timeoutMs) {
    LastReply() = Utilities::String();
    CharacterStream stream(BytesOf(command));
    if (!transport.IsValid()) {
        throw Utilities::ExceptionResourceNotAvailable(
            "GMIHelper::SendAndReceive -> pxDevice points to 0");
    }
    try {
        transport->Open();
    } catch (const Utilities::ExceptionResourceNotAvailable&) {
        if (!DoNotClose()) {
            throw;
        }
    }
    std::string arrived;
    try {
        transport->Write(stream, 0);
        arrived = transport->Read(replyLength + 2, timeoutMs)->str();
    } catch (const Utilities::ExceptionResourceNotAvailable&) {
        if (!DoNotClose()) {
            try {
                transport->Close();
            } catch (const Utilities::ExceptionResourceNotAvailable&) {
                // The first failure is the one the caller hears of.
            }
        }
        throw;
    }
    const std::size_t keep = replyLength < 0 ? 0 : static_cast<std::size_t>(replyLength);
    if (arrived.size() > keep) {
        arrived.resize(keep);
    } else if (arrived.size() >= 2 && arrived.compare(arrived.size() - 2, 2, "\r\n") == 0) {
        // A reply shorter than asked for is kept without its line end (":1F80", ":2612").
        arrived.resize(arrived.size() - 2);
    }
    Utilities::String reply(arrived);
    LastReply() = reply;
    if (!DoNotClose()) {
        transport->Close();
    }
    return reply;
}

bool GMIHelper::SendAndReceive(const Transport& transport, const Utilities::String& command,
                               const Utilities::String& expected, std::int32_t timeoutMs) {
    const Utilities::String reply = SendAndReceive(
        transport, command, static_cast<std::int32_t>(expected.Length()), timeoutMs);
    return BytesOf(reply) == BytesOf(expected);
}

Utilities::String GMIHelper::GetLastReply() {
    return LastReply();
}

void GMIHelper::SetDoNotClose(bool doNotClose) {
    DoNotClose() = doNotClose;
}

bool GMIHelper::GetDoNotClose() {
    return DoNotClose();
}

Utilities::String GMIHelper::ToHex(const Utilities::String& text) {
    std::string out;
    for (const char c : BytesOf(text)) {
        AppendByte(out, static_cast<unsigned char>(c));
    }
    return Utilities::String(out);
}

Utilities::String GMIHelper::ToHex(std::uint32_t value) {
    std::string out;
    for (int b = 0; b < 4; ++b) {
        AppendByte(out, (value >> (8 * b)) & 0xFFu);
    }
    return Utilities::String(out);
}

Utilities::String GMIHelper::ToHex(std::uint16_t value) {
    std::string out;
    AppendByte(out, value & 0xFFu);
    AppendByte(out, (value >> 8) & 0xFFu);
    return Utilities::String(out);
}

Utilities::String GMIHelper::StringFromHex(const Utilities::String& hex) {
    const std::string text = BytesOf(hex);
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(PairAt(text, i));
    }
    return Utilities::String(out);
}

std::uint32_t GMIHelper::LongFromHex(const Utilities::String& hex) {
    return LittleEndianFromHex(hex, 4);
}

std::uint16_t GMIHelper::ShortFromHex(const Utilities::String& hex) {
    return static_cast<std::uint16_t>(LittleEndianFromHex(hex, 2));
}

Utilities::String DeviceErrorText(std::string_view step, std::string_view where) {
    std::string text = "Error in ";
    if (!step.empty()) {
        text.append(step).append(" in ");
    }
    text.append(where).append(" (").append(BytesOf(GMIHelper::GetLastReply())).append(")");
    return Utilities::String(text);
}

} // namespace GMIManager

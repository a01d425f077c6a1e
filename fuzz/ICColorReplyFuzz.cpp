// The chart reader's replies as GaugeLib reads them: a result file in its binary form (the
// header's numbers and the values after "BEGIN_BIN_DATA"), the identification record, the
// feature reply and the hex forms. Whatever the bytes, the binary conversion either refuses with
// its one text or gives IT8 text whose every line ends with CR LF; the identification either
// refuses with the DeviceDataRequest error or answers; nothing reads outside the reply.
#include "FuzzCheck.h"
#include "gaugelib/GMIManager/GMIHelper.h"
#include "gaugelib/GMIManager/ICColorDriver.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace GMIManager;

// A line that answers every command with the fuzzer's bytes.
class ReplyLine : public GMITransportInterface {
public:
    explicit ReplyLine(std::string reply) : m_reply(std::move(reply)) {}
    void Invariant() const override {}
    void Open() override {}
    void Close() override {}
    Utilities::SmartPointer<CharacterStream> Read(std::int32_t, std::int32_t) override {
        return Utilities::SmartPointer<CharacterStream>(new CharacterStream(m_reply));
    }
    void Write(CharacterStream&, std::int32_t) override {}
    TransportSettings GetSetting() const override { return {}; }
    void SetSetting(const TransportSettings&) override {}

private:
    std::string m_reply;
};

// What the identification request keeps of a reply: its first 121 bytes, or a shorter reply
// without its line end (the instrument ends every reply with CR LF).
std::string KeptIdentification(const std::string& reply) {
    constexpr std::size_t kLength = 121;
    if (reply.size() > kLength) {
        return reply.substr(0, kLength);
    }
    if (reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "\r\n") == 0) {
        return reply.substr(0, reply.size() - 2);
    }
    return reply;
}

void CheckConverted(const std::string& data) {
    std::string text;
    try {
        text = ICColorDriver::ChartMeasure_V1_Impl::ConvertBinaryResult(data);
    } catch (const Utilities::ExceptionOutOfBound& e) {
        hl::fuzz::Check(std::strcmp(e.GetExceptionText().GetCharPointer(),
                                    "Wrong number of binary data in ChartMeasure_V1_Impl::GetIT8") == 0);
        return;
    }
    hl::fuzz::Check(text.size() >= 10 && text.compare(text.size() - 10, 10, "END_DATA\r\n") == 0);
    const std::size_t body = text.find("BEGIN_DATA\r\n");
    hl::fuzz::Check(body != std::string::npos);
    for (std::size_t i = body; i < text.size(); ++i) {
        if (text[i] == '\n') {
            hl::fuzz::Check(text[i - 1] == '\r');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        CheckConverted(bytes);
        break;
    case 1: {
        ICColorDriver::InstrumentInfo_V1_Impl info(
            TransportPointer(new ReplyLine(bytes)));
        const std::string kept = KeptIdentification(bytes);
        const bool whole = kept.size() >= 121 && kept.compare(0, 3, ":B6") == 0;
        for (const char* key : {"Type", "SerialNumber", "SoftwareVersion"}) {
            try {
                const Utilities::String answer = info.GetInfo(Utilities::String(key));
                hl::fuzz::Check(whole);
                if (std::strcmp(key, "Type") == 0) {
                    hl::fuzz::Check(answer.Length() <= 18);
                }
            } catch (const ExceptionGMIModule&) {
                hl::fuzz::Check(!whole);
            }
        }
        ICColorDriver::ICColorExtras_V1_Impl extras(
            TransportPointer(new ReplyLine(bytes)));
        const bool single = extras.IsFeatureEnabled(Utilities::String("SingleMeasurementEnabled"));
        hl::fuzz::Check(!single || bytes.size() >= 5);
        break;
    }
    default: {
        // Hex forms: what is encoded decodes back; any text decodes without reading past it.
        const Utilities::String text(bytes);
        hl::fuzz::Check(BytesOf(GMIHelper::StringFromHex(GMIHelper::ToHex(text))) == bytes);
        (void)GMIHelper::StringFromHex(text);
        (void)GMIHelper::LongFromHex(text);
        (void)GMIHelper::ShortFromHex(text);
        break;
    }
    }
    return 0;
}

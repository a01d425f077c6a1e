// The command exchange and the protocol's hex forms.
#include "GMIManager/ScriptedTransport.h"
#include "GaugeTestSupport.h"
#include "gaugelib/GMIManager/GMIHelper.h"

#include <gtest/gtest.h>

namespace {

using GMIManager::GMIHelper;
using gaugetest::ScriptedTransport;
using gaugetest::Text;
using Utilities::String;

struct Exchange : ::testing::Test {
    Exchange() : line(new ScriptedTransport), transport(line) { GMIHelper::SetDoNotClose(false); }
    ~Exchange() override { GMIHelper::SetDoNotClose(false); }
    ScriptedTransport* line;
    GMIHelper::Transport transport;
};

TEST_F(Exchange, CheckFormComparesTheReplyAndKeepsIt) {
    struct Case {
        const char* arrives;
        bool matches;
        const char* kept;
    };
    const Case cases[] = {
        {":D90000\r\n", true, ":D90000"},
        {":D91084\r\n", false, ":D91084"},
        {"", false, ""},
        {":D900", false, ":D900"},
        {":1F80\r\n", false, ":1F80"},
        {":D90000EXTRA", true, ":D90000"},
    };
    for (const Case& c : cases) {
        line->replies = {c.arrives};
        EXPECT_EQ(GMIHelper::SendAndReceive(transport, String(";D80100\r\n"), String(":D90000"), 500), c.matches)
            << c.arrives;
        EXPECT_EQ(Text(GMIHelper::GetLastReply()), c.kept);
        EXPECT_EQ(line->lastMaximum, 9) << "the reply and its CR LF are asked for";
        EXPECT_EQ(line->lastTimeout, 500);
    }
    EXPECT_EQ(line->written.back(), ";D80100\r\n");
}

TEST_F(Exchange, ReplyFormCutsToTheLengthAndKeepsNulBytes) {
    line->replies = {std::string("12345678901234567890")};
    EXPECT_EQ(Text(GMIHelper::SendAndReceive(transport, String(";07\r\n"), 7, 100)), "1234567");
    line->replies = {std::string(":D9\0\0AB", 7)};
    EXPECT_EQ(Text(GMIHelper::SendAndReceive(transport, String(";D808\r\n"), 7, 100)),
              std::string(":D9\0\0AB", 7));
}

TEST_F(Exchange, OpensAndClosesEachTimeUnlessToldNotTo) {
    line->replies = {":A", ":B"};
    GMIHelper::SendAndReceive(transport, String(";1\r\n"), 2, 10);
    EXPECT_EQ(line->opens, 1);
    EXPECT_EQ(line->closes, 1);
    GMIHelper::SetDoNotClose(true);
    GMIHelper::SendAndReceive(transport, String(";1\r\n"), 2, 10);
    GMIHelper::SendAndReceive(transport, String(";1\r\n"), 2, 10);
    EXPECT_EQ(line->opens, 3) << "the second open fails and is taken as already open";
    EXPECT_EQ(line->closes, 1);
    EXPECT_TRUE(line->open);
}

TEST_F(Exchange, FailuresPassThroughAfterClosingWithTheLastReplyEmpty) {
    line->replies = {":X"};
    GMIHelper::SendAndReceive(transport, String(";1\r\n"), 2, 10);
    line->failReads = true;
    EXPECT_EQ(gaugetest::Thrown<Utilities::ExceptionResourceNotAvailable>(
                  [&] { GMIHelper::SendAndReceive(transport, String(";1\r\n"), 2, 10); }),
              "read failed");
    EXPECT_EQ(Text(GMIHelper::GetLastReply()), "");
    EXPECT_FALSE(line->open);
    EXPECT_EQ(gaugetest::Thrown<Utilities::ExceptionResourceNotAvailable>(
                  [] { GMIHelper::SendAndReceive(GMIHelper::Transport(), String(";1\r\n"), 2, 10); }),
              "GMIHelper::SendAndReceive -> pxDevice points to 0");
}

TEST(Hex, EncodesLeastSignificantByteFirst) {
    EXPECT_EQ(Text(GMIHelper::ToHex(static_cast<std::uint32_t>(512))), "00020000");
    EXPECT_EQ(Text(GMIHelper::ToHex(static_cast<std::uint32_t>(0))), "00000000");
    EXPECT_EQ(Text(GMIHelper::ToHex(static_cast<std::uint16_t>(258))), "0201");
    EXPECT_EQ(Text(GMIHelper::ToHex(static_cast<std::uint16_t>(1))), "0100");
    EXPECT_EQ(Text(GMIHelper::ToHex(static_cast<std::uint16_t>(65535))), "FFFF");
    EXPECT_EQ(Text(GMIHelper::ToHex(String("AB\t"))), "414209");
    EXPECT_EQ(Text(GMIHelper::ToHex(String(""))), "");
    EXPECT_EQ(Text(GMIHelper::ToHex(String("\xC3\xA9"))), "C3A9");
}

TEST(Hex, DecodesEitherCase) {
    EXPECT_EQ(Text(GMIHelper::StringFromHex(String("414243"))), "ABC");
    EXPECT_EQ(Text(GMIHelper::StringFromHex(String("6162"))), "ab");
    EXPECT_EQ(GMIHelper::LongFromHex(String("00020000")), 512u);
    EXPECT_EQ(GMIHelper::LongFromHex(String("ffffffff")), 0xFFFFFFFFu);
    EXPECT_EQ(GMIHelper::ShortFromHex(String("0100")), 1u);
    EXPECT_EQ(GMIHelper::ShortFromHex(String("0201")), 258u);
    EXPECT_EQ(GMIHelper::ShortFromHex(String("03")), 3u);
    EXPECT_EQ(GMIHelper::LongFromHex(String(GMIHelper::ToHex(static_cast<std::uint32_t>(0x12345678)))),
              0x12345678u);
}

} // namespace

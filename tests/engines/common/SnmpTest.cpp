/*
 * Checks how a printer command travels inside an SNMP request. The command bytes become the last
 * components of an object identifier, so the tests build a request, decode the raw bytes and turn
 * the identifier back into the command. A second group exercises the general encoder and decoder,
 * which must agree with each other and reject damaged input.
 */
#include "engines/common/Snmp.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SnmpCommand, FortyBytesWithThreeHighBytes) {
    Bytes command(40, 0x41);
    command[3] = 0x80;
    command[17] = 0xC3;
    command[39] = 0xFF;
    // The tail holds four leading components and the command. An identifier component of 128 or
    // more takes two bytes in BER, so t = 4 + 37 + 3 * 2 = 47. The message body is then 47 + 44 =
    // 91, and two bytes of tag and length make 93.
    EXPECT_EQ(SnmpCommandTailLength(command), 47u);
    uint8_t out[200];
    ASSERT_EQ(CreateSNMPCommand(command, "public", out, sizeof(out)), 93u);
    EXPECT_EQ(out[0], kBerSequence);
    EXPECT_EQ(out[1], 47 + 44);
    // Every length is one byte: the object identifier's is t + 14.
    const auto m = DecodeSnmpMessage(std::span(out, 93));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->community, "public");
    EXPECT_EQ(m->pduType, kSnmpGetRequest);
    EXPECT_EQ(m->requestId, 1);
    ASSERT_EQ(m->bindings.size(), 1u);
    EXPECT_EQ(m->bindings[0].valueTag, kBerNull);
    EXPECT_EQ(CommandFromOid(m->bindings[0].oid), command);
}

TEST(SnmpCommand, EmptyCommandIsFourValues) {
    uint8_t out[200];
    ASSERT_EQ(CreateSNMPCommand({}, "public", out, sizeof(out)), 50u);
    const auto m = DecodeSnmpMessage(std::span(out, 50));
    ASSERT_TRUE(m);
    const Oid& oid = m->bindings[0].oid;
    ASSERT_EQ(oid.size(), kSnmpCommandOid.size() + 4);
    // Even an empty command keeps the four leading components, so t is 4 and the message is 4 + 44
    // + 2 = 50 bytes.
    EXPECT_EQ(Oid(oid.end() - 4, oid.end()), (Oid{3, 8, 0, 0}));
}

TEST(SnmpCommand, TooLongForSingleByteLengthsIsRefusedWithoutWriting) {
    // t + 44 may not exceed 127: 79 plain bytes make t = 83 and fit; 80 do not.
    uint8_t out[200];
    EXPECT_EQ(CreateSNMPCommand(Bytes(79, 0x41), "public", out, sizeof(out)), 127u + 2);
    // The successful call above left a sequence tag in the first byte, so the buffer is refilled
    // with a marker to show whether the refused call writes there.
    std::fill(std::begin(out), std::end(out), 0xEE);
    EXPECT_EQ(CreateSNMPCommand(Bytes(80, 0x41), "public", out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0xEE);
    // High bytes take two bytes each: 40 of them overflow far earlier.
    EXPECT_EQ(CreateSNMPCommand(Bytes(40, 0x90), "public", out, sizeof(out)), 0u);
    // A buffer too small for a message that is otherwise fine.
    EXPECT_EQ(CreateSNMPCommand(Bytes(10, 0x41), "public", out, 30), 0u);
    // A longer community leaves less room for the command.
    EXPECT_EQ(CreateSNMPCommand(Bytes(79, 0x41), "public2", out, sizeof(out)), 0u);
    // Size is not the reason here, since t is only 8: an empty community is refused by itself.
    EXPECT_EQ(CreateSNMPCommand(Bytes(4, 0x41), "", out, sizeof(out)), 0u);
}

TEST(SnmpMessage, RoundTripWithLongValues) {
    SnmpMessage m;
    m.community = "secret";
    m.pduType = kSnmpGetResponse;
    m.requestId = 70000;
    // 300 bytes do not fit a one-byte length, so this needs the long length form that
    // CreateSNMPCommand refuses to produce.
    m.bindings.push_back({kSnmpStatusOid, kBerOctetString, Bytes(300, 0x5A)});
    m.bindings.push_back({kSnmpDeviceIdOid, kBerNull, {}});
    const auto bytes = EncodeSnmpMessage(m);
    const auto back = DecodeSnmpMessage(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->requestId, 70000);
    EXPECT_EQ(back->community, "secret");
    ASSERT_EQ(back->bindings.size(), 2u);
    EXPECT_EQ(back->bindings[0].oid, kSnmpStatusOid);
    EXPECT_EQ(back->bindings[0].value.size(), 300u);
    EXPECT_EQ(back->bindings[1].oid, kSnmpDeviceIdOid);
}

TEST(SnmpMessage, MalformedBytesAreRefused) {
    SnmpMessage m;
    m.bindings.push_back({kSnmpStatusOid, kBerNull, {}});
    const auto good = EncodeSnmpMessage(m);
    // The cuts run from no bytes at all to one byte short of the full message.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(DecodeSnmpMessage(std::span(good.data(), cut))) << cut;
    }
    // The outer length must account for the whole input, so a single extra byte is refused too.
    Bytes trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(DecodeSnmpMessage(trailing));
    EXPECT_FALSE(CommandFromOid(kSnmpStatusOid));
    EXPECT_FALSE(CommandFromOid(Oid{1, 3, 6, 1, 4, 1, 6173, 1, 2, 2, 40, 1, 1, 2, 9, 8, 0, 1}));
}

} // namespace
} // namespace hl::engine

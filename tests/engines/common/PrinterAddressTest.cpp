/*
 * Checks how printer names, port names and printer list entries are formed. Model names get a
 * maker prefix, port names are converted to a length-limited form that also decides whether a port
 * counts as a network port, and list entries combine both with an address. Appending to a list
 * compares addresses, so the entry tests change one source step by step and append it again.
 */
#include "engines/common/PrinterAddress.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

TEST(PrinterAddress, ModelNameGetsTheMakerPrefixUnlessItHasIt) {
    EXPECT_EQ(PrefixedModelName("QM01"), "MIRAL QM01");
    EXPECT_EQ(PrefixedModelName("MIRAL QM01"), "MIRAL QM01");
    EXPECT_EQ(PrefixedModelName("Miral QM01"), "Miral QM01");
    // Five matching letters are enough, with no space needed after them. Of the spellings tried,
    // MIRAL and Miral count and miral does not.
    EXPECT_EQ(PrefixedModelName("MIRALX"), "MIRALX");
    EXPECT_EQ(PrefixedModelName("MIRA"), "MIRAL MIRA") << "four characters always get it";
    EXPECT_EQ(PrefixedModelName("miral QM01"), "MIRAL miral QM01");
    EXPECT_EQ(PrefixedModelName(""), std::nullopt);
    EXPECT_EQ(PrefName("MIRAL QM01"), "MIRAL MIRAL QM01") << "no prefix test for prefname";
    EXPECT_EQ(PopupName("MIRAL QM01", "Studio"), "MIRAL QM01(Studio)");
}

TEST(PrinterAddress, PortNameOfAtMost255BytesAndTheNetworkRule) {
    // 255 is the largest length that fits in one byte; 256 is refused, not cut.
    const std::string longest(255, 'p');
    const auto whole = MakePascalPortName(longest);
    ASSERT_TRUE(whole);
    EXPECT_EQ(PortNameText(*whole), longest);
    EXPECT_FALSE(MakePascalPortName(std::string(256, 'p')));

    EXPECT_TRUE(IsNetworkPort(*MakePascalPortName("TCP/IP")));
    EXPECT_TRUE(IsNetworkPort(*MakePascalPortName("TCP/IP 192.0.2.1")));
    EXPECT_FALSE(IsNetworkPort(*MakePascalPortName("TCP/")));
    EXPECT_FALSE(IsNetworkPort(*MakePascalPortName("USB001")));
}

TEST(PrinterAddress, EntryKeysAndDuplicateAddresses) {
    PrinterListSource source;
    source.model = "QM01";
    source.queueName = "Studio";
    source.portName = "USB001";
    source.address = Data{'u', 's', 'b'};
    source.inkSet = 2;
    const auto entry = MakePrinterListEntry(source);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->find(entrykey::kPopupName)->toText(), "MIRAL QM01(Studio)");
    EXPECT_EQ(entry->find(entrykey::kPrefName)->toText(), "MIRAL QM01");
    EXPECT_EQ(entry->find(entrykey::kAvailable)->toInt(), 1);
    EXPECT_EQ(entry->find(entrykey::kInkSet)->toInt(), 2);
    EXPECT_EQ(entry->find(entrykey::kFeedSource), nullptr) << "unknown feed sources stay absent";

    Array list;
    EXPECT_TRUE(AppendPrinterListEntry(list, *entry));
    // Another queue name with the same address is still a duplicate, and the entry already in the
    // list stays unchanged.
    source.queueName = "Second queue";
    EXPECT_FALSE(AppendPrinterListEntry(list, *MakePrinterListEntry(source)));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].find(entrykey::kPopupName)->toText(), "MIRAL QM01(Studio)");
    source.address = Data{'u', 's', 'c'};
    EXPECT_TRUE(AppendPrinterListEntry(list, *MakePrinterListEntry(source)));
    // Without a model there is no name to build, so no entry is made.
    source.model.clear();
    EXPECT_FALSE(MakePrinterListEntry(source));
    EXPECT_EQ(PaperSourceRangeKey(12), "P12");
    EXPECT_EQ(FeedSourceRangeKey(3), "F3");
}

} // namespace
} // namespace hl::engine

/*
 * Tests the printer search on two levels: the criteria dictionary built from plain strings, and
 * whole searches run with the built I/O module or with an empty plug-ins folder. The searches get
 * a result value that already holds a text, so a test can tell a replaced value from one left
 * alone.
 */
#include "engines/common/VKOSearchPrinter.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

TEST(VKOSearchPrinter, CriteriaDictionary) {
    Value criteria;
    ASSERT_EQ(CVKOSearchPrinter::MakeCriteriaList(criteria, "QM01", std::nullopt, "attr",
                                                  "/plugins/VKOP.so"),
              kVKOSuccess);
    const Value* list = criteria.find(searchkey::kPrinterList);
    ASSERT_TRUE(list && list->size() == 1);
    const Value& item = *list->at(0);
    EXPECT_EQ(item.find(searchkey::kPrinterName)->toText(), "QM01");
    // The interface was passed as nullopt, so its key is absent rather than present with an empty
    // text.
    EXPECT_EQ(item.find(searchkey::kInterface), nullptr);
    EXPECT_EQ(item.find(searchkey::kAttribute)->toText(), "attr");
    EXPECT_EQ(item.find(searchkey::kEntityType)->toText(), "MIRALKT7W");
    EXPECT_EQ(item.find(searchkey::kPluginPath)->toText(), "/plugins/VKOP.so");
    EXPECT_EQ(item.find(searchkey::kAppleTalkZone)->toText(), "*");
}

TEST(VKOSearchPrinter, AsksTheModuleEveryTime) {
    CVKOSearchPrinter search("QM01", nullptr, nullptr, test::BuiltIoModule());
    Value printers = "untouched";
    ASSERT_EQ(search.GetPrinterInfo(printers), kVKOSuccess);
    EXPECT_TRUE(printers.isArray());
    // Overwriting the first result shows that the second call on the same object fills the value
    // again.
    printers = "again";
    EXPECT_EQ(search.GetPrinterInfo(printers), kVKOSuccess);
    EXPECT_TRUE(printers.isArray());
}

TEST(VKOSearchPrinter, WithoutTheModule) {
    test::ScratchDir empty;
    CVKOSearchPrinter search(nullptr, nullptr, nullptr,
                             Locations().withPlugInsFolder(empty.path()));
    // An empty folder holds no I/O module to load, so the search must fail without touching the
    // caller's value.
    Value printers = "untouched";
    EXPECT_EQ(search.GetPrinterInfo(printers), kVKOGeneral);
    EXPECT_EQ(printers, Value("untouched"));
}

} // namespace
} // namespace hl::engine

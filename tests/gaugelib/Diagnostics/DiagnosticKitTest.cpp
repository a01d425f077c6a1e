#include "gaugelib/Diagnostics/DiagnosticKit.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Diagnostics::String;

TEST(DiagnosticsString, CutsAt255Characters) {
    const std::string long300(300, 'x');
    String s(long300.c_str());
    EXPECT_EQ(s.Length(), 255u);
    EXPECT_EQ(std::string(s.GetText()), long300.substr(0, 255));
    s += "more";
    EXPECT_EQ(s.Length(), 255u);

    String nearly(std::string(250, 'a').c_str());
    nearly += "0123456789";
    EXPECT_EQ(nearly.Length(), 255u);
    EXPECT_EQ(std::string(nearly.GetText()), std::string(250, 'a') + "01234");
}

// AddText takes `count` characters of the text, whatever follows them and whether or not the
// string held a text before, and never more than the block has room for.
TEST(DiagnosticsString, AddTextTakesTheCountNotTheWholeText) {
    const std::string source = std::string("abcdef") + std::string(300, 'z');
    struct Case {
        const char* start;
        std::uint32_t count;
        std::string want;
    } cases[] = {
        {nullptr, 3, "abc"},
        {"", 3, "abc"},
        {"12", 3, "12abc"},
        {"12", 6, "12abcdef"},
        // A count past the room left takes what fits, without the sum wrapping round.
        {"12", 0xFFFFFFFFu, "12abcdef" + std::string(247, 'z')},
        {nullptr, 0xFFFFFFFFu, "abcdef" + std::string(249, 'z')},
    };
    for (const Case& c : cases) {
        String s(c.start);
        s.AddText(source.c_str(), c.count);
        EXPECT_EQ(std::string(s.GetText()), c.want) << (c.start ? c.start : "(none)") << " + "
                                                    << c.count;
        EXPECT_EQ(s.Length(), c.want.size());
    }
}

TEST(DiagnosticsString, CopiesShareABlockUntilOneIsChanged) {
    const String first("shared");
    String copy(first);
    EXPECT_EQ(copy.Block(), first.Block());
    EXPECT_EQ(first.Block()->GetReferenceCount(), 2u);
    copy += " and changed";
    EXPECT_NE(copy.Block(), first.Block());
    EXPECT_STREQ(first.GetText(), "shared");
    EXPECT_STREQ(copy.GetText(), "shared and changed");
    EXPECT_EQ(first.Block()->GetReferenceCount(), 1u);
    EXPECT_EQ(copy.Block()->GetReferenceCount(), 1u);
}

TEST(DiagnosticsString, EmptyTextsHaveNoBlock) {
    String none(static_cast<const char*>(nullptr));
    String empty("");
    EXPECT_EQ(none.Block(), nullptr);
    EXPECT_EQ(empty.Block(), nullptr);
    empty += String();
    EXPECT_EQ(empty.Block(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_STREQ(String(0u).GetText(), "0");
    EXPECT_STREQ(String(4294967295u).GetText(), "4294967295");
    EXPECT_STREQ(("left " + String("right")).GetText(), "left right");
    String self("ab");
    self += self;
    EXPECT_STREQ(self.GetText(), "abab");
}

TEST(DiagnosticsPool, AFreedBlockIsHandedOutAgain) {
    std::vector<std::unique_ptr<String>> alive;
    std::set<const void*> blocks;
    for (unsigned i = 0; i < Diagnostics::FixBlockSizeMemoryManager::kBlockCount; ++i) {
        alive.push_back(std::make_unique<String>(std::to_string(i).c_str()));
        blocks.insert(alive.back()->Block());
    }
    EXPECT_EQ(blocks.size(), Diagnostics::FixBlockSizeMemoryManager::kBlockCount)
        << "128 texts, 128 blocks";
    const void* freed = alive[40]->Block();
    alive[40].reset();
    const String next("next");
    EXPECT_EQ(next.Block(), freed);
}

TEST(DiagnosticsPool, AnExhaustedPoolNeverHandsOutABlockInUse) {
    std::vector<std::unique_ptr<String>> alive;
    for (unsigned i = 0; i < Diagnostics::FixBlockSizeMemoryManager::kBlockCount; ++i) {
        alive.push_back(std::make_unique<String>(("text " + std::to_string(i)).c_str()));
    }
    // Every pool block is in use now: the next texts must not overwrite any of them.
    std::vector<std::unique_ptr<String>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(std::make_unique<String>(("extra " + std::to_string(i)).c_str()));
    }
    String copied(*alive[7]);
    copied += " changed";
    for (unsigned i = 0; i < alive.size(); ++i) {
        EXPECT_EQ(std::string(alive[i]->GetText()), "text " + std::to_string(i));
        EXPECT_EQ(alive[i]->Block()->GetReferenceCount(), 1u);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(more[i]->GetText()), "extra " + std::to_string(i));
    }
    EXPECT_STREQ(copied.GetText(), "text 7 changed");
    // The heap blocks go with their texts (the sanitizers see a leak otherwise).
    more.clear();
    alive.clear();
    const String after("after");
    EXPECT_FALSE(after.Block()->IsHeapBlock()) << "the pool serves again once blocks are free";
}

} // namespace

/*
 * Checks how a resource number becomes a file name, how that file is loaded, and how ink limits
 * are looked up in resource 0. An HtInternalParamST holds the folder, base name, extension and
 * override list, and the lookups take it together with a number. The ResourceTest cases write
 * small files into a scratch folder that is also the current folder, then read them back; the
 * other two suites only check the setters and the list syntax and touch no files.
 */
#include "halftone-tool/tool/HtParams.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace hl::genB {
namespace {

// Runs in a scratch current folder, so that names without a folder are looked up there.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = std::filesystem::current_path();
        std::filesystem::create_directories(m_dir / "res" / "HT" / "PK");
        std::filesystem::current_path(m_dir.path());
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time m_dir goes away.
    void TearDown() override { std::filesystem::current_path(m_old); }

    // Takes exactly r.length bytes instead of stopping at a NUL, so a length that counted the
    // padding would fail the comparison.
    static std::string Text(const QzvResource& r) {
        return std::string(reinterpret_cast<const char*>(r.data()), r.length);
    }

    hl::test::ScratchDir m_dir;
    std::filesystem::path m_old;
};

TEST_F(ResourceTest, DefaultNamesOfThePlugInRoad) {
    HtInternalParamST ip;
    ASSERT_TRUE(ip.SetRcDirectry("/res/HT/PK"));
    ASSERT_TRUE(ip.SetRcBaseName("Pyr"));
    ASSERT_TRUE(ip.SetRcExtention("bin"));
    // The number is padded to at least three digits, so 12 gives 012, while 1000 keeps its four.
    EXPECT_EQ(DefaultResourceName(ip, 12), "/res/HT/PK/Pyr012.bin");
    EXPECT_EQ(DefaultResourceName(ip, 1000), "/res/HT/PK/Pyr1000.bin");
    HtInternalParamST defaults;
    EXPECT_EQ(DefaultResourceName(defaults, 7), "qzvc007.hrc");
}

TEST_F(ResourceTest, LoadsTheFileWithFourNulsAfterIt) {
    HtInternalParamST ip;
    ASSERT_TRUE(ip.SetRcDirectry((m_dir / "res" / "HT" / "PK").string()));
    ip.SetRcBaseName("Pyr");
    ip.SetRcExtention("bin");
    hl::test::WriteFileText(m_dir / "res/HT/PK/Pyr012.bin", "twelve");
    hl::test::WriteFileText(m_dir / "res/HT/PK/Pyr1000.bin", "thousand");
    auto r12 = get_qzv_resource(ip, 12);
    ASSERT_TRUE(r12);
    EXPECT_EQ(Text(*r12), "twelve");
    // Six bytes of text and four NULs make 10; length stays 6.
    ASSERT_EQ(r12->bytes.size(), 10u);
    EXPECT_EQ(r12->bytes[6] | r12->bytes[7] | r12->bytes[8] | r12->bytes[9], 0);
    auto r1000 = get_qzv_resource(ip, 1000);
    ASSERT_TRUE(r1000);
    EXPECT_EQ(Text(*r1000), "thousand");
    EXPECT_FALSE(get_qzv_resource(ip, 13));
    // An empty file: four NULs and length 0.
    hl::test::WriteFileText(m_dir / "empty", "");
    auto empty = ReadAllFile((m_dir / "empty").string());
    // An empty file still counts as loaded.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_EQ(empty->bytes, std::vector<uint8_t>(4, 0));
}

TEST_F(ResourceTest, OverrideListPrecedence) {
    HtInternalParamST ip;
    ip.SetRcDirectry((m_dir / "res").string());
    hl::test::WriteFileText(m_dir / "res/a.bin", "a in rc_dir");
    hl::test::WriteFileText(m_dir / "abs_b.bin", "absolute b");
    hl::test::WriteFileText(m_dir / "res/qzvc004.hrc", "default 4");
    const std::string abs = (m_dir / "abs_b.bin").string();
    // The 1 means success and is not a count: this string holds two entries.
    ASSERT_EQ(ip.AddStr2SList("3:a.bin,5:" + abs), 1);

    // Resource 3: a.bin is not in the current folder, so rc_dir's one is loaded.
    const std::string* used = nullptr;
    auto r3 = get_qzv_resource(ip, 3, &used);
    ASSERT_TRUE(r3);
    EXPECT_EQ(Text(*r3), "a in rc_dir");
    ASSERT_NE(used, nullptr);
    // The name comes back as it was listed, without the folder it was found in.
    EXPECT_EQ(*used, "a.bin");
    // ... and the current folder's one first when there is one.
    hl::test::WriteFileText(m_dir / "a.bin", "a here");
    EXPECT_EQ(Text(*get_qzv_resource(ip, 3)), "a here");
    // Resource 5 only from its absolute name.
    EXPECT_EQ(Text(*get_qzv_resource(ip, 5)), "absolute b");
    std::filesystem::remove(m_dir / "abs_b.bin");
    EXPECT_FALSE(get_qzv_resource(ip, 5)); // not looked for in rc_dir
    // Resource 4 keeps its default name.
    auto r4 = get_qzv_resource(ip, 4, &used);
    ASSERT_TRUE(r4);
    EXPECT_EQ(Text(*r4), "default 4");
    // The pointer still held the name from resource 3, so null here shows that the call resets it
    // when no override applies.
    EXPECT_EQ(used, nullptr);
    // A later entry for a number wins.
    hl::test::WriteFileText(m_dir / "c.bin", "c");
    // Both a.bin files still exist, so "c" can only come from the newer entry.
    ASSERT_EQ(ip.AddStr2SList("3:c.bin"), 1);
    EXPECT_EQ(Text(*get_qzv_resource(ip, 3)), "c");
}

TEST(OverrideListTest, Syntax) {
    HtInternalParamST ip;
    EXPECT_EQ(ip.AddStr2SList("3:a.bin,"), -1); // ends in ","
    ASSERT_NE(ip.GetRcName(3), nullptr);        // the entry before the error stays
    EXPECT_EQ(ip.AddStr2SList(""), -1);
    EXPECT_EQ(ip.AddStr2SList("x:a"), -1);
    EXPECT_EQ(ip.AddStr2SList(":z"), 1); // no digits count 0
    ASSERT_NE(ip.GetRcName(0), nullptr);
    EXPECT_EQ(*ip.GetRcName(0), "z");
}

TEST(RcDirectoryTest, SlashAndLength) {
    HtInternalParamST ip;
    ASSERT_TRUE(ip.SetRcDirectry("res"));
    EXPECT_EQ(ip.rc_dir, "res/");
    // An empty folder gets no slash, which would otherwise turn it into the root folder.
    ASSERT_TRUE(ip.SetRcDirectry(""));
    EXPECT_EQ(ip.rc_dir, "");
    // The added slash counts: 1022 letters make 1023 characters, which fits, while 1023 letters
    // would need 1024.
    EXPECT_TRUE(ip.SetRcDirectry(std::string(1022, 'd')));
    EXPECT_FALSE(ip.SetRcDirectry(std::string(1023, 'd'))); // refused, not cut
    EXPECT_EQ(ip.rc_dir.size(), 1023u);
    EXPECT_FALSE(ip.SetRcExtention("0123456789"));
}

TEST_F(ResourceTest, InkLimitLookupInResource0) {
    // The lists after the "/" line name values by position from 0, so ht_type 1 is ht1 and
    // media_type 5 is gp. At 720 x 720 that selects row 2, whose last two columns are the limits
    // 120 and 80.
    const std::string text = "header //3 ink limits\r\n"
                             "column names\r\n"
                             "r 1 ht1 gp 1440 720 auto 0 2 x x x x x x x x x 140 90\r\n"
                             "r 2 ht1 gp 720 720 auto 0 2 x x x x x x x x x 120 80\r\n"
                             "/\r\n"
                             "ht0 ht1\r\n"
                             "pl fine sf ohp gf gp\r\n"
                             "auto photo x x auto2\r\n";
    hl::test::WriteFileText(m_dir / "qzvc000.hrc", text);
    HtInternalParamST ip;
    ip.output_bits = 2;
    HtHtInfo ht;
    HtCmmInfo cmm;
    ht.ht_type = 1;
    cmm.media_type = 5;
    ht.h_res = 720;
    ht.v_res = 720;
    int32_t a = 0;
    int32_t b = 0;
    EXPECT_EQ(ReadGammaFromRc000(ip, ht, cmm, a, b), Rc000Result::Found);
    EXPECT_EQ(a, 120);
    EXPECT_EQ(b, 80);
    ht.v_res = 360;
    // The text is still well formed, but no row has 720 x 360, which is reported apart from a
    // malformed file.
    EXPECT_EQ(ReadGammaFromRc000(ip, ht, cmm, a, b), Rc000Result::NoRow);
    hl::test::WriteFileText(m_dir / "qzvc000.hrc", "no marker\r\n");
    EXPECT_EQ(ReadGammaFromRc000(ip, ht, cmm, a, b), Rc000Result::Malformed);
}

} // namespace
} // namespace hl::genB

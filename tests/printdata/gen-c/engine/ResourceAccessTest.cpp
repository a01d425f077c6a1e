// The numbered resource files: their names, and what a read answers.
#include "gen-c/engine/ResourceAccess.h"

#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace hl::genC {
namespace {

// Three digits are a minimum width, not a limit: 7 is padded to "Nob007.bin" while 1234 keeps its
// four digits. A negative number names no file and gives an empty string.
TEST(ResourceAccessTest, NamesHaveAtLeastThreeDigits) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Nob000.bin"},   {7, "Nob007.bin"},     {99, "Nob099.bin"},
        {991, "Nob991.bin"}, {1234, "Nob1234.bin"}, {-1, ""},
    };
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(ResourceFileName(number), name) << number;
    }
}

TEST(ResourceAccessTest, ReadsAWholeFileOrNothing) {
    hl::test::ScratchDir dir("hl-genc-res");
    const std::vector<uint8_t> bytes = {1, 2, 3, 250};
    {
        // The stream is a temporary, so it is closed at the end of the statement and the bytes are
        // on disk before the first read.
        std::ofstream(dir / "Nob012.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(dir / "Nob013.bin", std::ios::binary);
    }
    // Number 14 exists on disk, but as a folder; the table below expects it to answer like a
    // missing file.
    std::filesystem::create_directory(dir / "Nob014.bin");
    int context = 0;
    // The folder is set apart from the context, so it is cleared first to get the answer without
    // one.
    SetResourcePath({});
    EXPECT_EQ(MrhtGetResource(&context, 12).data, nullptr); // no folder yet
    SetResourcePath(dir.path());

    MrhtResource r = MrhtGetResource(&context, 12);
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(r.data, r.data + r.length), bytes);
    MrhtFreeResource(&context, r);

    // An empty file is a resource of no bytes, which the engine refuses by its length.
    r = MrhtGetResource(&context, 13);
    EXPECT_NE(r.data, nullptr);
    EXPECT_EQ(r.length, 0u);
    MrhtFreeResource(&context, r);

    struct Case {
        void* context;
        int32_t number;
    };
    for (const Case& c :
         {Case{nullptr, 12}, Case{&context, -12}, Case{&context, 11}, Case{&context, 14}}) {
        r = MrhtGetResource(c.context, c.number);
        EXPECT_EQ(r.data, nullptr) << c.number;
        EXPECT_EQ(r.length, 0u) << c.number;
    }
    // This is the empty value a refused read leaves, so freeing it has to be accepted too.
    MrhtFreeResource(&context, {});
}

} // namespace
} // namespace hl::genC

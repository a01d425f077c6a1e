// The output classes of the built stages: what the tool prints when a TIFF output cannot be
// made, and the result a refused plane list leaves the tool with.
#include "halftone-tool/tool/ToolStages.h"

#include "FrontendBTestSupport.h"
#include "TiffTestFiles.h"
#include "halftone-tool/tool/ToolMain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace hl::genB {
namespace {

struct RefusalCase {
    const char* name;
    OutputKind kind;
    const char* out;    // the output name under the scratch folder
    int32_t outputType; // the planes: -1 none, 0 one, 1 four, 3 six
    int32_t bits;
    int32_t bitOffset;
    const char* message; // the whole standard error, "@" standing for the scratch folder
};

class TiffOutputRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal prints its message once (after libtiff's own, and the four-bit and one-bit
// outputs name the file they could not make first) and no output is made.
TEST_P(TiffOutputRefusals, PrintTheirMessageAndMakeNoOutput) {
    const RefusalCase& c = GetParam();
    hl::test::ScratchDir dir;
    ToolRecords r;
    r.ip.out = (dir / c.out).string();
    r.ip.output = c.outputType;
    r.ip.output_bits = c.bits;
    r.ip.out_bit_ofs = c.bitOffset;
    r.ip.out_width = 8;
    r.ip.plane_stride = 4;
    r.ip.page_lines = 2;
    const auto stages = MakeToolStages();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(stages->CreateOutput(c.kind, r, ""), nullptr);
    std::string want = c.message;
    for (size_t at = want.find('@'); at != std::string::npos; at = want.find('@', at)) {
        want.replace(at, 1, dir.path().string());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, TiffOutputRefusals,
    ::testing::Values(
        RefusalCase{"PaletteWithoutPlanes", OutputKind::Tiff, "p.tif", -1, 1, 0,
                    "TiffOut not Support 0 color\n"},
        RefusalCase{"PaletteOfThreePlanes", OutputKind::Tiff, "p.tif", 2, 1, 0,
                    "TiffOut not Support 3 color\n"},
        RefusalCase{"PaletteBitOffset", OutputKind::Tiff, "p.tif", 1, 1, 8,
                    "Tiffout unkonwn Error\n"},
        RefusalCase{"PaletteMissingFolder", OutputKind::Tiff, "no/p.tif", 1, 1, 0,
                    "TIFFOpen: @/no/p.tif: No such file or directory\n"
                    "TiffOut can not open file @/no/p.tif\n"},
        RefusalCase{"PaletteTwoBits", OutputKind::Tiff, "p.tif", 1, 2, 0,
                    "Tiffout error output_bit_per_color != 1\n"},
        RefusalCase{"GreyBitOffset", OutputKind::TiffPlanes, "g%d.tif", 1, 2, 1,
                    "Tiffout unkonwn Error\n"},
        RefusalCase{"GreyWithoutPlanes", OutputKind::TiffPlanes, "g%d.tif", -1, 2, 0,
                    "TiffOut not Support 0 color\n"},
        RefusalCase{"GreyMissingFolder", OutputKind::TiffPlanes, "no/g%d.tif", 0, 1, 0,
                    "TIFFOpen: @/no/g0.tif: No such file or directory\n"
                    "TiffOut can not open file @/no/g%d.tif\n"},
        RefusalCase{"FourBitBitOffset", OutputKind::TiffPlanes, "d%d.tif", 1, 4, 2,
                    "Tiffout unkonwn Error\n"},
        RefusalCase{"FourBitMissingFolder", OutputKind::TiffPlanes, "no/d%d.tif", 1, 4, 0,
                    "TiffOut can not create file @/no/d0.tif\n"
                    "TiffOut can not open file @/no/d%d.tif\n"},
        RefusalCase{"OneBitMissingFolder", OutputKind::Tiff2Bit, "no/b%D.tif", 1, 1, 0,
                    "TIFFOpen: @/no/b0.tif: No such file or directory\n"
                    "TiffOut can not open file @/no/b0.tif\n"
                    "TiffOut can not open file @/no/b%d.tif\n"},
        RefusalCase{"OneBitWithoutPlanes", OutputKind::Tiff2Bit, "b%D.tif", -1, 4, 0,
                    "TiffOut can not open file @/b%d.tif\n"},
        RefusalCase{"OneBitThreeBits", OutputKind::Tiff2Bit, "b%D.tif", 1, 3, 0,
                    "Tiffout error output_bit_per_color > 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused mwt_tiff_cnv list is marked negative and kept going; the one-bit output then ends
// the run as an exception, without a message of its own.
TEST(ToolStagesTest, RefusedPlaneListEndsTheRunAsAnException) {
    hl::test::ScratchDir dir;
    test::TiffForm form;
    form.width = 4;
    form.length = 2;
    ASSERT_TRUE(test::WriteWithLibTiff(dir / "a.tif", form, test::Pattern(form)));
    for (const char* list : {"1;2", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}) {
        test::Argv argv({(dir / "a.tif").string(), "o_type", "1", "output_bit", "1",
                         "mwt_tiff_cnv", list, "out", (dir / "b%D.tif").string()});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(exemain(argv.count(), argv.get(), ""), kToolException) << list;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Error mwt_tiff_out"), std::string::npos) << err;
        EXPECT_EQ(err.find("TiffOut"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "b0.tif")) << list;
    }
}

} // namespace
} // namespace hl::genB

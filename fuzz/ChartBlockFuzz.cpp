// A chart description block comes from a separately built instrument plug-in.
// Whatever it holds, composing the chart must neither crash nor read or write
// outside the block, the template or the canvas.
#include "FuzzScratch.h"
#include "FuzzTiff.h"
#include "chart/MHLMakeTiff.h"
#include "foundation/StringUtil.h"
#include "interfaces/ChartRecords.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

std::string g_template;
std::string g_output;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The scratch folder first: its guardian process is made before Qt starts any thread.
    const std::filesystem::path folder = hl::fuzz::MakeScratchFolder("fuzz-chart");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    g_template = (folder / "template.tif").string();
    g_output = (folder / "out.tif").string();
    // A 32 x 32 CMYK template at 72 dpi, white.
    hl::fuzz::WriteFlatTiff(g_template, {32, PHOTOMETRIC_SEPARATED, 4, 72.0F, 0});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte chooses the magnification. The canvas is not grown to fit records here:
    // growing is bounded only by what a canvas can address (4 GiB), far beyond a fuzzer's
    // memory; its limits are covered by the unit tests.
    hl::SDataHeader header{};
    hl::CopyTextField(header.m_szInTiffPath, g_template);
    hl::CopyTextField(header.m_szOutTiffPath, g_output);
    header.m_usMagnifyX = static_cast<uint16_t>(1 + (data[0] & 3));
    header.m_usMagnifyY = static_cast<uint16_t>(1 + ((data[0] >> 2) & 3));
    header.m_usExtend = 0;
    // The block lives in a buffer of exactly its size, so any read past it is caught.
    std::vector<uint8_t> block(data + 2, data + size);
    header.m_ulDataSize = static_cast<uint32_t>(block.size());
    header.m_pucData = block.empty() ? nullptr : block.data();
    hl::CMHLMakeTiff composer;
    (void)composer.MakeTiff(header);
    return 0;
}

// Chart templates and the logos placed on charts are TIFF files that come with instrument
// plug-ins or from the operator. Whatever a file holds, opening it as a template, writing the
// chart made from it, and placing it as a logo on a canvas must neither crash nor read or write
// outside the file's data or the canvas; a template that opens must write a chart that opens.
#include "FuzzScratch.h"
#include "FuzzTiff.h"
#include "chart/MakeTiffFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

std::filesystem::path g_input;
std::filesystem::path g_output;
std::filesystem::path g_canvases[2]; // an 8-bit RGB and an 8-bit CMYK template at 720 dpi

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder = hl::fuzz::MakeScratchFolder("fuzz-tiff");
    g_input = folder / "input.tif";
    g_output = folder / "chart.tif";
    g_canvases[0] = folder / "rgb.tif";
    g_canvases[1] = folder / "cmyk.tif";
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    hl::fuzz::WriteFlatTiff(g_canvases[0], {48, PHOTOMETRIC_RGB, 3, 720.0F, 0x80});
    hl::fuzz::WriteFlatTiff(g_canvases[1], {48, PHOTOMETRIC_SEPARATED, 4, 720.0F, 0x80});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hl::fuzz::WriteScratchFile(g_input, std::span(data, size));

    // As a template: open, magnify, write, and open what was written.
    {
        hl::CMakeTiffFile canvas;
        if (canvas.TiffOpen(g_input.c_str()) == hl::kCoreOK) {
            const uint16_t factor = static_cast<uint16_t>(1 + (size & 1));
            (void)canvas.ExpandImage(factor, 1);
            if (canvas.TiffWrite(g_output.c_str()) == hl::kCoreOK) {
                hl::CMakeTiffFile again;
                if (again.TiffOpen(g_output.c_str()) != hl::kCoreOK ||
                    again.Pixels() != canvas.Pixels()) {
                    std::abort(); // a chart written from a template that does not read back
                }
            }
        }
    }
    // As a logo on both canvases.
    for (const std::filesystem::path& template_ : g_canvases) {
        hl::CMakeTiffFile canvas;
        if (canvas.TiffOpen(template_.c_str()) != hl::kCoreOK) {
            std::abort();
        }
        hl::SMTFSize extent;
        (void)canvas.GetImageSize(g_input.c_str(), extent);
        hl::SImageInfo logo;
        logo.path = g_input.string();
        logo.m_ulPathSize = static_cast<uint32_t>(logo.path.size());
        logo.m_stPoint.m_dX = -1; // against the far edges
        logo.m_stPoint.m_dY = -1;
        (void)canvas.AddImage(logo);
    }
    return 0;
}

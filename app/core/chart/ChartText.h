#pragma once

// Text rendering for chart text: the line is rendered black on white in the system font into an
// off-screen image and turned into an 8-bit grey bitmap (255 background, lower values coverage,
// 0 full), rows top to bottom, row pitch equal to the width.
//
// Rendering needs the application's QGuiApplication (for the font database); without one every
// function here fails. Safe to call from a worker thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace hl {

// Left, top, right, bottom.
struct MeasureBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GreyBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes; // width x height
};

// Renders the text into a box of (right - left) x (bottom - top) pixels, flush right when asked,
// turned by angle code 1 (270 degrees), 2 (180) or 3 (90); codes 1 and 3 give a bitmap of
// height x width. The font name is not used: chart text is always set in the system font.
std::optional<GreyBitmap> MakeBitmapImage(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          const std::string& text, const char* fontName,
                                          int32_t fontPixelSize, bool flushRight,
                                          uint16_t angleCode);

// Measures the ink of the text rendered into the box (no rotation): answers 1 with the box's
// right and bottom set to the measured width and height, or 0 on failure.
int GetTextBitmapSize(MeasureBox& box, const std::string& text, const char* fontName,
                      int32_t fontPixelSize, bool flushRight);

// A grey bitmap of width x height from a captured image (mean of its three colour samples);
// none for a missing capture or a zero size.
std::optional<GreyBitmap> MakeBWBitmapData(const QImage* capture, uint32_t width, uint32_t height);

// Ink extent of a grey bitmap of the box's size: the box's right becomes the width, its bottom
// the height (both 0 without ink). Answers 1.
int GetBWBitmapSize(const GreyBitmap& bitmap, MeasureBox& box, bool flushRight);

} // namespace hl

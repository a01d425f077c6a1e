// The halftone tool's line input: one source (InSrcCL) that yields raw lines, an ordered list
// of modifiers (IbModCL) that rewrite each line in place, and vertical scaling by repeating or
// skipping lines. The set-up builds the chain, the halftone loop rewinds it and pulls one line
// per call.
//
// Every size the chain derives (pixels x bytes per pixel, widened lines) is computed in 64 bits
// and refused above kMaxInputLineBytes, so a record value can never make a buffer smaller than
// what is written into it. A source that cannot deliver a whole line makes GetData fail: the
// caller ends the run instead of halftoning a stale line.
#pragma once

#include "common/PdError.h"
#include "halftone-tool/input/TiffAccess.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hl::genB {

// The largest line the chain holds, in bytes.
inline constexpr int64_t kMaxInputLineBytes = int64_t{1} << 28;

// Colour types of a source (they also serve as the input type in the tool's messages).
namespace ColorType {
inline constexpr int32_t kGray = 0;             // one byte, 0 = white
inline constexpr int32_t kRgb = 1;              // R, G, B
inline constexpr int32_t kCmyk = 4;             // C, M, Y, K
inline constexpr int32_t kThreeGray = 5;        // three gray files
inline constexpr int32_t kSix = 6;              // six channels
inline constexpr int32_t kEight = 8;            // seven or eight channels
inline constexpr int32_t kBitMinBlack = 0x8000; // 1 bit per pixel
inline constexpr int32_t kBitMinWhite = 0x8001;
inline constexpr int32_t kGrayMinBlack = 0x8003; // one byte, 0 = black
inline constexpr int32_t kUnknown = 0x8fff;
} // namespace ColorType

// Maps a channel count to a colour type: 1, 3, 4, 6, 7, 8 give 0, 1, 4, 6, 8, 8 (true); any
// other count gives kUnknown (false).
bool BytePerPix2SrcType(int32_t channels, int32_t& type);

class CmykLimitCL;

// A source of raw lines.
class InSrcCL {
public:
    InSrcCL() = default;
    InSrcCL(const InSrcCL&) = delete;
    InSrcCL& operator=(const InSrcCL&) = delete;
    virtual ~InSrcCL() = default;

    // Reads the next raw line into `buffer` and counts it: false when no whole line can be had
    // (no line left, or a short or failed read).
    virtual bool GetData(uint8_t* buffer) = 0;
    // Back to the first line for another pass: false for a source that cannot go back.
    virtual bool Rewind() { return false; }
    // Bytes the source writes into the buffer per line (at least x dots x bytes per pixel).
    virtual int64_t RawLineBytes() const { return int64_t{m_xDots} * int64_t{m_bytesPerPixel}; }
    // A source that holds its data in memory (m_inMemory 1) limits that data once, its first
    // four channels as C, M, Y, K; the others do nothing and are limited line by line instead.
    virtual void Limit(const CmykLimitCL&) {}

    int32_t m_colorType = ColorType::kUnknown;
    int32_t m_bytesPerPixel = 0;
    int32_t m_xDots = 0;
    int32_t m_yDots = 0;
    int32_t m_linesLeft = 0;
    int32_t m_inMemory = 0;
    int32_t m_error = 0;
};

class InputCL;

// A modifier: rewrites a line in the chain's buffer in place.
class IbModCL {
public:
    IbModCL() = default;
    IbModCL(const IbModCL&) = delete;
    IbModCL& operator=(const IbModCL&) = delete;
    virtual ~IbModCL() = default;
    virtual void Modify(uint8_t* line) = 0;
    // Reads the chain's geometry, keeps what it needs and writes its output's geometry back:
    // kPdOk, or kPdInvalid when the chain's geometry is not one it takes or its output's would
    // be out of range.
    virtual pd::PdCode SetInputClPara(InputCL& chain) = 0;
};

class InputCL {
public:
    InputCL() = default;
    InputCL(const InputCL&) = delete;
    InputCL& operator=(const InputCL&) = delete;
    ~InputCL();

    // Takes the source: 1, or 0 when its line would be out of range (the source is then
    // deleted).
    int32_t SetSrc(std::unique_ptr<InSrcCL> source);
    // Appends the modifier and applies its geometry: kPdOk, or the modifier's refusal
    // (kPdInvalid) with the chain's geometry unchanged and the modifier deleted.
    pd::PdCode AddModFunc(std::unique_ptr<IbModCL> modifier);
    void SetYExpand(int32_t n) { SetYExpand(n, 1); }
    void SetYExpand(int32_t num, int32_t den);
    // The line buffer for the current geometry: false when there is no memory or no usable size.
    bool AllocBuffer();
    // Back to the first line: false (after no change) when the source cannot go back.
    bool ResetYPos();
    // 1 while lines remain, else 0.
    int32_t LineCnt() const;
    // Delivers the next line into the buffer: 1, or 0 when the source could not read it.
    int32_t GetData();
    // Lines the chain delivers.
    int32_t HtYSizeQ() const;
    int32_t YSrcDotCount() const { return m_source ? HtYSizeQ() : 0; }
    // Reads the whole image through the chain into memory and makes the copy the source: 1, or
    // 0 when a line could not be read or the copy would be out of range.
    int32_t OrgImageBuffering();
    void del_all_mod_list() { m_modifiers.clear(); }
    // The modifiers in the order they run.
    const std::vector<std::unique_ptr<IbModCL>>& Modifiers() const { return m_modifiers; }

    uint8_t* Buffer() { return m_buffer.data(); }
    InSrcCL* Source() { return m_source.get(); }

    // Geometry, written by SetSrc and the modifiers (line bytes >= pixels x bytes per pixel).
    int32_t m_lineBytes = 0;
    int32_t m_pixels = 0;
    int32_t m_bytesPerPixel = 0;

private:
    std::vector<std::unique_ptr<IbModCL>> m_modifiers;
    int64_t m_readMark = 0;
    int64_t m_linePosition = 0;
    int32_t m_yNum = 1;
    int32_t m_yDen = 0; // unusable until SetYExpand
    std::unique_ptr<InSrcCL> m_source;
    std::vector<uint8_t> m_buffer;
};

// Checks a derived line size: the value, or -1 when out of range.
int64_t CheckedLineBytes(int64_t pixels, int64_t bytesPerPixel);

// --- Sources --------------------------------------------------------------------------------

// A TIFF image through TiffReadCL. Failures print their message and set the error flag.
class TiffInputCL final : public InSrcCL {
public:
    explicit TiffInputCL(const std::string& path);
    bool GetData(uint8_t* buffer) override;
    bool Rewind() override;
    int64_t RawLineBytes() const override;
    int32_t DataType() const { return m_dataType; }

private:
    int32_t m_dataType = 0;
    std::unique_ptr<TiffReadCL> m_reader;
};

// One 8-bit gray TIFF per plane, interleaved: plane i of "name0.tif" is the path with its last
// '0' replaced by '0' + i. Sets the error flag without a message.
class TiffNCmykCL final : public InSrcCL {
public:
    TiffNCmykCL(const std::string& path, int32_t planes);
    bool GetData(uint8_t* buffer) override;
    bool Rewind() override;

private:
    int32_t m_dataType = 0;
    std::vector<std::unique_ptr<TiffReadCL>> m_planes;
    std::vector<uint8_t> m_line;
    int32_t m_planeBytes = 1;
    std::array<bool, 9> m_invert{};
};

// A constant pixel.
class ConstInputNCL final : public InSrcCL {
public:
    ConstInputNCL(int32_t channels, const int32_t* values, int32_t xDots, int32_t yDots);
    bool GetData(uint8_t* buffer) override;
    bool Rewind() override;
    // Limits the pixel's first four channels (C, M, Y, K); fewer channels are left alone.
    void Limit(const CmykLimitCL& limiter) override;

private:
    std::vector<uint8_t> m_pixel;
};

// A whole image in memory.
class BufferedInput final : public InSrcCL {
public:
    BufferedInput() = default;
    // Allocates the image: false when it would be out of range or there is no memory.
    bool SetParams(int32_t xDots, int32_t yDots, int32_t bytesPerPixel);
    void SetYData(int32_t line, const uint8_t* bytes);
    bool GetData(uint8_t* buffer) override;
    bool Rewind() override;

private:
    std::vector<uint8_t> m_image;
};

// --- Modifiers ------------------------------------------------------------------------------

// CMYK -> dark C, light C, dark M, light M, Y, K.
class Fn4to6CL final : public IbModCL {
public:
    Fn4to6CL(int32_t ink1, int32_t ink2, int32_t inkT) : m_ink{ink1, ink2, inkT} {}
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;
    // The ink settings it was made with (kept; the split does not use them).
    const std::array<int32_t, 3>& Inks() const { return m_ink; }

private:
    std::array<int32_t, 3> m_ink;
    int32_t m_pixels = 0;
    std::vector<uint8_t> m_copy;
};

// N output channels picked from the source channels by an order table (0 gives 0, k gives
// source channel k). The constructor throws PdError(kPdInvalid) when the table does not fit.
class OrderChangeCL final : public IbModCL {
public:
    OrderChangeCL(int32_t highestSource, int32_t outputs, const int32_t* order, uint8_t cell0,
                  int16_t invert);
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_outputs;
    std::vector<int32_t> m_order;
    std::vector<uint8_t> m_work;
    int16_t m_invert;
    int32_t m_sourceChannels = 0;
    int32_t m_pixels = 0;
};

// 1-bit pixels to 0 (bit equals the reference) or 255.
class BitMap2Gray256CL final : public IbModCL {
public:
    explicit BitMap2Gray256CL(int32_t reference) : m_reference(reference & 1) {}
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_reference;
    int32_t m_pixels = 0;
};

// 1-bit pixels to three equal bytes, 0 or 255 as above.
class BitMap2Rgb24CL final : public IbModCL {
public:
    explicit BitMap2Rgb24CL(int32_t reference) : m_reference(reference & 1) {}
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_reference;
    int32_t m_pixels = 0;
};

// Gray g -> (g, g, g).
class Mono256MinBlack2RgbCL final : public IbModCL {
public:
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_pixels = 0;
};

// Gray g -> (255 - g, 255 - g, 255 - g).
class Mono256MinWhite2RgbCL final : public IbModCL {
public:
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_pixels = 0;
};

// (R, G, B) -> (3R + 6G + B) / 10.
class Rgb2Mono256CL final : public IbModCL {
public:
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_pixels = 0;
};

// Every pixel repeated k times.
class XExpandCL final : public IbModCL {
public:
    explicit XExpandCL(int32_t factor) : m_factor(factor) {}
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;

private:
    int32_t m_factor;
    int32_t m_pixels = 0;
    int32_t m_bytesPerPixel = 0;
};

// Nearest-neighbour resampling to x dots x num / den pixels (enlargement: num >= den).
class DpiXExpandCL final : public IbModCL {
public:
    DpiXExpandCL(int32_t num, int32_t den) : m_num(num), m_den(den) {}
    void Modify(uint8_t* line) override;
    pd::PdCode SetInputClPara(InputCL& chain) override;
    // Entry i + 1 is the source pixel of output pixel i; entry 0 is -1.
    const std::vector<int32_t>& Map() const { return m_map; }

private:
    int32_t m_num;
    int32_t m_den;
    int32_t m_bytesPerPixel = 0;
    std::vector<int32_t> m_map;
};

} // namespace hl::genB

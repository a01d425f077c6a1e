/*
 * Delivers image lines one at a time from one source through a list of in-place modifiers, all
 * sharing one line buffer. SetSrc fixes the geometry, AddModFunc lets each modifier adapt it and
 * AllocBuffer sizes the buffer from the result, so they run in that order, followed by ResetYPos
 * before the first GetData. GetData has the source write a raw line, runs the modifiers in the
 * order they were added, and repeats or skips lines for vertical scaling. Modifiers that widen
 * pixels walk from the end of the line or work from a copy, so unread input survives.
 */
#include "halftone-tool/input/InputChain.h"

#include "common/PdError.h"
#include "halftone-tool/input/InkLimit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace hl::genB {

int64_t CheckedLineBytes(int64_t pixels, int64_t bytesPerPixel) {
    // Bounding both factors by INT32_MAX keeps the product within 64 bits. -1 means refused, while
    // 0 is a valid empty line.
    if (pixels < 0 || bytesPerPixel < 0 || pixels > INT32_MAX || bytesPerPixel > INT32_MAX) {
        return -1;
    }
    const int64_t bytes = pixels * bytesPerPixel;
    return bytes > kMaxInputLineBytes ? -1 : bytes;
}

bool BytePerPix2SrcType(int32_t channels, int32_t& type) {
    switch (channels) {
    case 1:
        type = ColorType::kGray;
        return true;
    case 3:
        type = ColorType::kRgb;
        return true;
    case 4:
        type = ColorType::kCmyk;
        return true;
    case 6:
        type = ColorType::kSix;
        return true;
    case 7:
    case 8:
        type = ColorType::kEight;
        return true;
    default:
        type = ColorType::kUnknown;
        return false;
    }
}

// --- The chain ------------------------------------------------------------------------------

InputCL::~InputCL() = default;

int32_t InputCL::SetSrc(std::unique_ptr<InSrcCL> source) {
    const int64_t bytes = CheckedLineBytes(source->m_xDots, source->m_bytesPerPixel);
    // The source must not be null. A refused one is destroyed with the argument, and the chain
    // keeps what it had.
    if (bytes < 0 || source->m_yDots < 0 || source->RawLineBytes() > kMaxInputLineBytes) {
        return 0;
    }
    m_source = std::move(source);
    m_pixels = m_source->m_xDots;
    m_bytesPerPixel = m_source->m_bytesPerPixel;
    m_lineBytes = static_cast<int32_t>(bytes);
    return 1;
}

pd::PdCode InputCL::AddModFunc(std::unique_ptr<IbModCL> modifier) {
    // A modifier may change part of the geometry before it refuses, so the three values are put
    // back then. Each modifier sees the geometry left by those before it, which makes the order of
    // adding matter.
    const int32_t lineBytes = m_lineBytes, pixels = m_pixels, bpp = m_bytesPerPixel;
    if (const pd::PdCode code = modifier->SetInputClPara(*this); code != pd::kPdOk) {
        m_lineBytes = lineBytes;
        m_pixels = pixels;
        m_bytesPerPixel = bpp;
        return code;
    }
    m_modifiers.push_back(std::move(modifier));
    return pd::kPdOk;
}

void InputCL::SetYExpand(int32_t num, int32_t den) {
    m_yNum = num;
    m_yDen = den;
}

bool InputCL::AllocBuffer() {
    m_buffer.clear();
    int64_t size = m_lineBytes;
    if (m_source) {
        // The raw line a source writes can be longer than the finished line, and both use this
        // buffer.
        size = std::max(size, m_source->RawLineBytes());
    }
    if (size <= 0 || size > kMaxInputLineBytes) {
        return false;
    }
    try {
        m_buffer.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool InputCL::ResetYPos() {
    if (!m_source || !m_source->Rewind()) {
        return false;
    }
    m_readMark = 0;
    m_linePosition = 0;
    // Rewind of the sources leaves m_linesLeft alone, so the countdown is restored here; without
    // it a source read to its end would deliver nothing.
    m_source->m_linesLeft = m_source->m_yDots;
    return true;
}

// The result is a flag, 1 while lines remain, not a count. m_linePosition grows by m_yDen per
// delivered line, hence the limit multiplied by m_yDen.
int32_t InputCL::LineCnt() const {
    if (!m_source || m_yDen <= 0 || m_yNum <= 0) {
        return 0;
    }
    // Delivers exactly HtYSizeQ lines, so a reduction or a fractional factor never hands out
    // more lines than the page was announced with.
    return m_linePosition < int64_t{HtYSizeQ()} * m_yDen ? 1 : 0;
}

int32_t InputCL::GetData() {
    if (!m_source || m_buffer.empty() || m_yDen <= 0 || m_yNum <= 0) {
        return 0;
    }
    bool read = false;
    // A source line covers m_yNum units and a delivered line m_yDen. At 3/2 the positions 0, 2, 4,
    // 6 deliver the first, first, second and third source line. At 1/2 each call after the first
    // reads two lines and keeps the later one.
    while (m_linePosition >= m_readMark) {
        if (!m_source->GetData(m_buffer.data())) {
            return 0;
        }
        m_readMark += m_yNum;
        read = true;
    }
    // Modifiers rewrite the buffer in place, so they run only on a freshly read line; a repeated
    // line is already finished and would be changed twice.
    if (read) {
        for (auto& modifier : m_modifiers) {
            modifier->Modify(m_buffer.data());
        }
    }
    m_linePosition += m_yDen;
    return 1;
}

int32_t InputCL::HtYSizeQ() const {
    if (!m_source || m_yDen <= 0 || m_yNum <= 0) {
        return 0;
    }
    const int64_t lines = int64_t{m_source->m_yDots} * m_yNum / m_yDen;
    return static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX));
}

// Runs the whole chain once and keeps its finished lines in memory as the new source. When it
// returns 0 the old source and modifiers remain, but reading may have stopped partway, so
// ResetYPos is needed before going on.
int32_t InputCL::OrgImageBuffering() {
    auto copy = std::make_unique<BufferedInput>();
    if (!copy->SetParams(m_pixels, HtYSizeQ(), m_bytesPerPixel) || !AllocBuffer() || !ResetYPos()) {
        return 0;
    }
    for (int32_t line = 0; LineCnt() != 0 && line < copy->m_yDots; ++line) {
        if (GetData() == 0) {
            return 0;
        }
        copy->SetYData(line, m_buffer.data());
    }
    // The copy already holds modified lines, so keeping the modifiers would apply them a second
    // time.
    m_modifiers.clear();
    m_source = std::move(copy);
    m_readMark = 0;
    m_linePosition = 0;
    m_source->m_linesLeft = m_source->m_yDots;
    return 1;
}

// --- Sources --------------------------------------------------------------------------------

TiffInputCL::TiffInputCL(const std::string& path) : m_reader(std::make_unique<TiffReadCL>()) {
    const pd::PdCode opened = m_reader->TiffOpen(path);
    if (opened == pd::kPdOpenFailed) {
        std::fprintf(stderr, "file '%s' can not open\n", path.c_str());
    } else if (opened != pd::kPdOk) {
        std::fprintf(stderr, "Tiff Error %s\n  in file %s", m_reader->ErrorStr().c_str(),
                     path.c_str());
    }
    // Without a reader, GetData and Rewind return false, and m_error tells the caller why.
    if (opened != pd::kPdOk) {
        m_reader.reset();
        m_error = 1;
        return;
    }
    m_xDots = m_reader->TiffXDotQ();
    m_yDots = m_reader->TiffYDotQ();
    m_linesLeft = m_yDots;
    m_dataType = m_reader->TiffDataTypeQ();
    m_bytesPerPixel = m_reader->BytePerPixQ();
    int32_t badTag = 0;
    // The modifiers expect the samples of a pixel side by side, which is PlanarConfiguration 1. In
    // the message below, 0x11c is that TIFF tag and 0x106 is PhotometricInterpretation.
    if (m_reader->PlanarConfigurationQ() != 1) {
        badTag = 0x11c;
    } else {
        switch (m_dataType) {
        case kTiffBitMinBlack:
            m_colorType = ColorType::kBitMinBlack;
            break;
        case kTiffBitMinWhite:
            m_colorType = ColorType::kBitMinWhite;
            break;
        case kTiffGrayMinBlack:
            m_colorType = ColorType::kGrayMinBlack;
            break;
        case kTiffGrayMinWhite:
            m_colorType = ColorType::kGray;
            break;
        case kTiffRgb:
            m_colorType = ColorType::kRgb;
            break;
        case kTiffSeparated:
            m_colorType = ColorType::kCmyk;
            break;
        case kTiffSixChannel:
            m_colorType = ColorType::kSix;
            break;
        default:
            badTag = 0x106;
            break;
        }
    }
    if (badTag != 0) {
        m_error = 1;
        std::fprintf(stderr, "Tiff file %s tag 0x%x data error\n", path.c_str(), badTag);
    }
}

bool TiffInputCL::GetData(uint8_t* buffer) {
    if (!m_reader || m_linesLeft <= 0 || m_reader->Get1Line(buffer) != pd::kPdOk) {
        return false;
    }
    --m_linesLeft;
    return true;
}

bool TiffInputCL::Rewind() {
    return m_reader && m_reader->Rewind();
}

int64_t TiffInputCL::RawLineBytes() const {
    const int64_t own = InSrcCL::RawLineBytes();
    // The reader may need more room than one line of pixels takes, so AllocBuffer is told the
    // larger size.
    return m_reader ? std::max(own, m_reader->ReqBufSize()) : own;
}

TiffNCmykCL::TiffNCmykCL(const std::string& path, int32_t planes) {
    // The last '0' in the path is the plane digit: "ink0.tif" with four planes opens ink0.tif to
    // ink3.tif. At most nine planes keep it a single digit.
    const size_t zero = path.rfind('0');
    if (planes < 1 || planes > 9 || zero == std::string::npos || path.size() > 255) {
        m_error = 1;
        return;
    }
    for (int32_t i = 0; i < planes; ++i) {
        std::string name = path;
        name[zero] = static_cast<char>('0' + i);
        auto reader = std::make_unique<TiffReadCL>();
        const int32_t type = reader->TiffOpen(name) == pd::kPdOk ? reader->TiffDataTypeQ() : 0;
        const int32_t bpp = reader->BytePerPixQ() == 0 ? 1 : reader->BytePerPixQ();
        const int32_t planar = reader->PlanarConfigurationQ();
        // Each plane must be gray with one byte per pixel and match the size of the first. The
        // size test is skipped for i == 0 because m_xDots and m_yDots are taken from that plane
        // further down. One misfit drops all planes, and an empty m_planes makes GetData and
        // Rewind fail.
        const bool fits =
            (type == kTiffGrayMinBlack || type == kTiffGrayMinWhite) && bpp == 1 &&
            (planar == 0 || planar == 1) &&
            (i == 0 || (reader->TiffXDotQ() == m_xDots && reader->TiffYDotQ() == m_yDots));
        if (!fits) {
            m_planes.clear();
            m_error = 1;
            return;
        }
        if (i == 0) {
            m_dataType = type;
            m_xDots = reader->TiffXDotQ();
            m_yDots = reader->TiffYDotQ();
            m_planeBytes = bpp;
        }
        // Planes where 0 is black are inverted on reading, so that 255 is the darkest value in the
        // interleaved line whatever the file's polarity.
        m_invert[static_cast<size_t>(i)] = type == kTiffGrayMinBlack;
        m_planes.push_back(std::move(reader));
    }
    m_linesLeft = m_yDots;
    m_bytesPerPixel = planes;
    switch (planes) {
    case 3:
        m_colorType = ColorType::kThreeGray;
        break;
    case 4:
        m_colorType = ColorType::kCmyk;
        break;
    case 6:
        m_colorType = ColorType::kSix;
        break;
    case 8:
        m_colorType = ColorType::kEight;
        break;
    default:
        m_colorType = ColorType::kUnknown; // the tool's type check refuses it
        break;
    }
    // One scratch line serves the planes in turn, so it takes the largest need, and at least
    // m_xDots bytes because GetData reads that many.
    int64_t need = m_xDots;
    for (const auto& reader : m_planes) {
        need = std::max(need, reader->ReqBufSize());
    }
    if (need > kMaxInputLineBytes) {
        m_planes.clear();
        m_error = 1;
        return;
    }
    m_line.assign(static_cast<size_t>(need), 0);
}

bool TiffNCmykCL::GetData(uint8_t* buffer) {
    if (m_linesLeft <= 0 || m_planes.empty()) {
        return false;
    }
    const size_t planes = m_planes.size();
    for (size_t l = 0; l < planes; ++l) {
        if (m_planes[l]->Get1Line(m_line.data()) != pd::kPdOk) {
            return false;
        }
        const bool invert = m_invert[l];
        for (int32_t m = 0; m < m_xDots; ++m) {
            const uint8_t v = m_line[static_cast<size_t>(m)];
            // Plane l fills byte l of each pixel: with four planes, pixel 5 of plane 2 goes to
            // byte 22.
            buffer[static_cast<size_t>(m) * planes + l] =
                invert ? static_cast<uint8_t>(255 - v) : v;
        }
    }
    --m_linesLeft;
    return true;
}

bool TiffNCmykCL::Rewind() {
    if (m_planes.empty()) {
        return false;
    }
    for (auto& reader : m_planes) {
        if (!reader->Rewind()) {
            return false;
        }
    }
    return true;
}

ConstInputNCL::ConstInputNCL(int32_t channels, const int32_t* values, int32_t xDots,
                             int32_t yDots) {
    m_inMemory = 1;
    m_xDots = xDots;
    m_yDots = yDots;
    m_linesLeft = yDots;
    if (channels > 8 || !BytePerPix2SrcType(channels, m_colorType) || xDots <= 0 || yDots <= 0) {
        m_colorType = ColorType::kUnknown;
        m_error = 1;
        return;
    }
    m_bytesPerPixel = channels;
    for (int32_t i = 0; i < channels; ++i) {
        m_pixel.push_back(static_cast<uint8_t>(values[i] & 0xFF));
    }
}

bool ConstInputNCL::GetData(uint8_t* buffer) {
    if (m_linesLeft <= 0 || m_error != 0) {
        return false;
    }
    for (int32_t x = 0; x < m_xDots; ++x) {
        std::memcpy(buffer + static_cast<size_t>(x) * m_pixel.size(), m_pixel.data(),
                    m_pixel.size());
    }
    --m_linesLeft;
    return true;
}

bool ConstInputNCL::Rewind() {
    return m_error == 0;
}

void ConstInputNCL::Limit(const CmykLimitCL& limiter) {
    // Constants of one or three channels have no four inks to limit and stay as they are; with six
    // or more channels only the first four change.
    if (m_pixel.size() < 4) {
        return;
    }
    int32_t v[4] = {m_pixel[0], m_pixel[1], m_pixel[2], m_pixel[3]};
    limiter.LimitFunc(&v[0], &v[1], &v[2], &v[3]);
    for (size_t i = 0; i < 4; ++i) {
        m_pixel[i] = static_cast<uint8_t>(std::clamp(v[i], 0, 255));
    }
}

bool BufferedInput::SetParams(int32_t xDots, int32_t yDots, int32_t bytesPerPixel) {
    const int64_t row = CheckedLineBytes(xDots, bytesPerPixel);
    if (row < 0 || yDots < 0) {
        return false;
    }
    try {
        m_image.assign(static_cast<size_t>(row) * static_cast<size_t>(yDots), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // The geometry is set only once the image has been allocated, so a failed call does not
    // announce lines that have no storage.
    m_xDots = xDots;
    m_yDots = yDots;
    m_bytesPerPixel = bytesPerPixel;
    m_linesLeft = yDots;
    m_inMemory = 1;
    return true;
}

void BufferedInput::SetYData(int32_t line, const uint8_t* bytes) {
    if (line < 0 || line >= m_yDots) {
        return;
    }
    const size_t row = static_cast<size_t>(m_xDots) * static_cast<size_t>(m_bytesPerPixel);
    std::memcpy(m_image.data() + row * static_cast<size_t>(line), bytes, row);
}

bool BufferedInput::GetData(uint8_t* buffer) {
    if (m_linesLeft <= 0) {
        return false;
    }
    const size_t row = static_cast<size_t>(m_xDots) * static_cast<size_t>(m_bytesPerPixel);
    std::memcpy(buffer, m_image.data() + row * static_cast<size_t>(m_yDots - m_linesLeft), row);
    --m_linesLeft;
    return true;
}

bool BufferedInput::Rewind() {
    // There is nothing to move back, since the read position is m_linesLeft, which
    // InputCL::ResetYPos resets after this call.
    return true;
}

// --- Modifiers ------------------------------------------------------------------------------

namespace {

// Sets the chain's geometry after a modifier: kPdOk, or kPdInvalid when the line would be
// out of range.
pd::PdCode Widen(InputCL& chain, int64_t pixels, int64_t bytesPerPixel, bool raiseOnly) {
    const int64_t bytes = CheckedLineBytes(pixels, bytesPerPixel);
    if (bytes < 0) {
        return pd::kPdInvalid;
    }
    chain.m_pixels = static_cast<int32_t>(pixels);
    chain.m_bytesPerPixel = static_cast<int32_t>(bytesPerPixel);
    // With raiseOnly the line length never drops, because the buffer must still hold the longer
    // input line: 100 RGB pixels turned to gray keep 300 bytes.
    if (!raiseOnly || bytes > chain.m_lineBytes) {
        chain.m_lineBytes = static_cast<int32_t>(bytes);
    }
    return pd::kPdOk;
}

} // namespace

pd::PdCode Fn4to6CL::SetInputClPara(InputCL& chain) {
    if (const pd::PdCode code = Widen(chain, chain.m_pixels, 6, true); code != pd::kPdOk) {
        return code;
    }
    m_pixels = chain.m_pixels;
    // Input pixels must be four bytes. Six-byte pixels written forward over them would destroy
    // unread input, so Modify works from this copy.
    m_copy.assign(static_cast<size_t>(m_pixels) * 4, 0);
    return pd::kPdOk;
}

void Fn4to6CL::Modify(uint8_t* line) {
    std::memcpy(m_copy.data(), line, m_copy.size());
    const auto split = [](uint8_t v, uint8_t* out) {
        // One value becomes two channels, one of them 0: 200 gives 144 and 0, while 100 gives 0
        // and 200. The first two inks are split this way, and the last two only move to bytes 4
        // and 5.
        if (v >= 128) {
            out[0] = static_cast<uint8_t>(2 * v - 256);
            out[1] = 0;
        } else {
            out[0] = 0;
            out[1] = static_cast<uint8_t>(2 * v);
        }
    };
    for (int32_t x = 0; x < m_pixels; ++x) {
        const uint8_t* in = m_copy.data() + static_cast<size_t>(x) * 4;
        uint8_t* out = line + static_cast<size_t>(x) * 6;
        split(in[0], out);
        split(in[1], out + 2);
        out[4] = in[2];
        out[5] = in[3];
    }
}

OrderChangeCL::OrderChangeCL(int32_t highestSource, int32_t outputs, const int32_t* order,
                             uint8_t cell0, int16_t invert)
    : m_outputs(outputs), m_invert(invert) {
    if (outputs <= 0 || outputs > 16 || highestSource > outputs) {
        throw pd::PdError(pd::kPdInvalid);
    }
    for (int32_t j = 0; j < outputs; ++j) {
        // Entries count source channels from 1, so {3, 2, 1} reverses three channels, and 0 picks
        // none of them. The bound by highestSource, itself at most outputs, keeps each lookup in
        // Modify inside m_work.
        if (order[j] < 0 || order[j] > highestSource) {
            throw pd::PdError(pd::kPdInvalid);
        }
        m_order.push_back(order[j]);
    }
    m_work.assign(static_cast<size_t>(outputs) + 1, 0);
    m_work[0] = cell0;
}

pd::PdCode OrderChangeCL::SetInputClPara(InputCL& chain) {
    m_sourceChannels = chain.m_bytesPerPixel;
    m_pixels = chain.m_pixels;
    // The work area holds cells 1..source channels as well.
    if (m_sourceChannels < 0 || m_sourceChannels > 16) {
        return pd::kPdInvalid;
    }
    m_work.resize(static_cast<size_t>(std::max(m_outputs, m_sourceChannels)) + 1, 0);
    return Widen(chain, chain.m_pixels, m_outputs, true);
}

void OrderChangeCL::Modify(uint8_t* line) {
    const size_t in = static_cast<size_t>(m_sourceChannels);
    const size_t out = static_cast<size_t>(m_outputs);
    // Walking back from the last pixel keeps unread pixels whole as long as output pixels are no
    // narrower than source ones. Each pixel is gathered in m_work first, since its output can lie
    // on its own input.
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        std::fill(m_work.begin(), m_work.end(), 0);
        const uint8_t* src = line + static_cast<size_t>(x) * in;
        for (size_t c = 0; c < in; ++c) {
            const bool invert = m_invert == 1 && c > 3;
            m_work[c + 1] = invert ? static_cast<uint8_t>(255 - src[c]) : src[c];
        }
        uint8_t* dst = line + static_cast<size_t>(x) * out;
        for (size_t j = 0; j < out; ++j) {
            dst[j] = m_work[static_cast<size_t>(m_order[j])];
        }
    }
}

namespace {

bool BitOf(const uint8_t* line, int32_t x) {
    // The leftmost pixel is the top bit of a byte: x = 10 is bit 5 of byte 1.
    return ((line[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

} // namespace

pd::PdCode BitMap2Gray256CL::SetInputClPara(InputCL& chain) {
    m_pixels = chain.m_pixels;
    return Widen(chain, chain.m_pixels, 1, true);
}

void BitMap2Gray256CL::Modify(uint8_t* line) {
    // Pixel x writes byte x but reads byte x / 8, so going backwards destroys only bits already
    // used. Going forwards, pixel 0 would wipe out the bits of pixels 1 to 7.
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        line[x] = BitOf(line, x) == (m_reference != 0) ? 0 : 255;
    }
}

pd::PdCode BitMap2Rgb24CL::SetInputClPara(InputCL& chain) {
    m_pixels = chain.m_pixels;
    return Widen(chain, chain.m_pixels, 3, false);
}

void BitMap2Rgb24CL::Modify(uint8_t* line) {
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        // A bit equal to the reference becomes 0, the other 255. It is read before the write,
        // because the output of pixel 0 covers the byte its bit comes from.
        const uint8_t v = BitOf(line, x) == (m_reference != 0) ? 0 : 255;
        uint8_t* out = line + static_cast<size_t>(x) * 3;
        out[0] = out[1] = out[2] = v;
    }
}

pd::PdCode Mono256MinBlack2RgbCL::SetInputClPara(InputCL& chain) {
    m_pixels = chain.m_pixels;
    return Widen(chain, chain.m_pixels, 3, false);
}

void Mono256MinBlack2RgbCL::Modify(uint8_t* line) {
    // Pixel x writes from byte 3x on, so going backwards stays clear of the unread bytes below x.
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        const uint8_t v = line[x];
        uint8_t* out = line + static_cast<size_t>(x) * 3;
        out[0] = out[1] = out[2] = v;
    }
}

pd::PdCode Mono256MinWhite2RgbCL::SetInputClPara(InputCL& chain) {
    m_pixels = chain.m_pixels;
    return Widen(chain, chain.m_pixels, 3, false);
}

void Mono256MinWhite2RgbCL::Modify(uint8_t* line) {
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        // Inverted because 0 is white in this input, while 255 is white in RGB.
        const uint8_t v = static_cast<uint8_t>(255 - line[x]);
        uint8_t* out = line + static_cast<size_t>(x) * 3;
        out[0] = out[1] = out[2] = v;
    }
}

pd::PdCode Rgb2Mono256CL::SetInputClPara(InputCL& chain) {
    m_pixels = chain.m_pixels;
    return Widen(chain, chain.m_pixels, 1, true);
}

void Rgb2Mono256CL::Modify(uint8_t* line) {
    for (int32_t x = 0; x < m_pixels; ++x) {
        const uint8_t* in = line + static_cast<size_t>(x) * 3;
        // The weights add up to 10, so white stays 255, and 100, 200, 50 gives 155. Forward order
        // works here because byte x never lies past the input of pixel x.
        line[x] = static_cast<uint8_t>((3 * in[0] + 6 * in[1] + in[2]) / 10);
    }
}

pd::PdCode XExpandCL::SetInputClPara(InputCL& chain) {
    if (m_factor < 1) {
        return pd::kPdInvalid;
    }
    m_pixels = chain.m_pixels;
    m_bytesPerPixel = chain.m_bytesPerPixel;
    return Widen(chain, int64_t{chain.m_pixels} * m_factor, chain.m_bytesPerPixel, false);
}

namespace {

// XExpandCL::Modify for pixels of Bpp bytes, each copied as a whole: the pixel is read before its
// first copy lands (only the last copy of the first pixel lands on it).
template <size_t Bpp>
void expandPixels(uint8_t* line, int32_t pixels, size_t k) {
    for (int32_t x = pixels - 1; x >= 0; --x) {
        uint8_t pixel[Bpp];
        std::memcpy(pixel, line + static_cast<size_t>(x) * Bpp, Bpp);
        uint8_t* const to = line + static_cast<size_t>(x) * k * Bpp;
        for (size_t r = k; r-- > 0;) {
            std::memcpy(to + r * Bpp, pixel, Bpp);
        }
    }
}

} // namespace

void XExpandCL::Modify(uint8_t* line) {
    const size_t bpp = static_cast<size_t>(m_bytesPerPixel);
    const size_t k = static_cast<size_t>(m_factor);
    // The usual pixel sizes with copies of a known size (one or two moves each, no call).
    switch (bpp) {
    case 1:
        return expandPixels<1>(line, m_pixels, k);
    case 3:
        return expandPixels<3>(line, m_pixels, k);
    case 4:
        return expandPixels<4>(line, m_pixels, k);
    case 6:
        return expandPixels<6>(line, m_pixels, k);
    case 8:
        return expandPixels<8>(line, m_pixels, k);
    default:
        break;
    }
    // Other pixel sizes are copied straight from the line. The one copy that can land on the pixel
    // itself is r = 0, so it comes last, and memmove allows the overlap.
    for (int32_t x = m_pixels - 1; x >= 0; --x) {
        const size_t from = static_cast<size_t>(x) * bpp;
        for (size_t r = k; r-- > 0;) {
            std::memmove(line + (static_cast<size_t>(x) * k + r) * bpp, line + from, bpp);
        }
    }
}

pd::PdCode DpiXExpandCL::SetInputClPara(InputCL& chain) {
    // Only enlargement works in place from the end of the line.
    if (m_num <= 0 || m_den <= 0 || m_num < m_den || chain.m_bytesPerPixel > 16) {
        return pd::kPdInvalid;
    }
    const int64_t width = int64_t{chain.m_pixels} * m_num / m_den;
    if (CheckedLineBytes(width, chain.m_bytesPerPixel) < 0) {
        return pd::kPdInvalid;
    }
    m_bytesPerPixel = chain.m_bytesPerPixel;
    m_map.assign(static_cast<size_t>(width) + 1, -1);
    for (int64_t i = 0; i < width; ++i) {
        // Output pixel i takes input pixel i * m_den / m_num, stored one place up: 4 pixels at 3/2
        // give 0, 0, 1, 2, 2, 3. The -1 left at index 0 is below any source index.
        m_map[static_cast<size_t>(i) + 1] = static_cast<int32_t>(i * m_den / m_num);
    }
    return Widen(chain, width, chain.m_bytesPerPixel, false);
}

void DpiXExpandCL::Modify(uint8_t* line) {
    const size_t bpp = static_cast<size_t>(m_bytesPerPixel);
    int64_t i = static_cast<int64_t>(m_map.size()) - 1; // map index of the last output pixel
    while (i >= 1) {
        const int32_t source = m_map[static_cast<size_t>(i)];
        uint8_t pixel[16];
        std::memcpy(pixel, line + static_cast<size_t>(source) * bpp, bpp);
        // The map never decreases, so this loop covers the run of outputs that share one source
        // pixel. The pixel was copied out first because the run can include its own place. No
        // output lies before its source, so pixels still to be read survive.
        for (; i >= 1 && m_map[static_cast<size_t>(i)] >= source; --i) {
            std::memcpy(line + static_cast<size_t>(i - 1) * bpp, pixel, bpp);
        }
    }
}

} // namespace hl::genB

#include "road/DataInput.h"

#include "common/CpuFeatures.h"
#include "road/TiffFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tiffio.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::road {

namespace {

// The chart form.
constexpr float kChartResolutions[] = {90, 180, 360, 720};
constexpr float kMaxResolutionRatio = 2.0f;

bool IsChartResolution(float r) {
    return std::ranges::find(kChartResolutions, r) != std::end(kChartResolutions);
}

// Closes the handle on every way out.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// A field libtiff answers even when the file has none (resolutions as 0, the unit, compression
// and planar configuration by default): asked of the file's own directory first.
template <typename T>
std::optional<T> Field(TIFF* tiff, uint32_t tag) {
    if (!road::DirectoryHasTag(tiff, static_cast<uint16_t>(tag))) {
        return std::nullopt;
    }
    T value{};
    if (TIFFGetField(tiff, tag, &value) != 1) {
        return std::nullopt;
    }
    return value;
}

PdCode CheckOpen(TIFF* tiff, const ChartForm& form, TiffCheck& out) {
    const auto width = Field<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH);
    if (!width) {
        return kPdReadFailed;
    }
    out.width = *width;
    const auto length = Field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH);
    if (!length) {
        return kPdReadFailed;
    }
    out.length = *length;
    const auto xRes = Field<float>(tiff, TIFFTAG_XRESOLUTION);
    if (!xRes) {
        return kPdReadFailed;
    }
    out.xRes = *xRes;
    const auto yRes = Field<float>(tiff, TIFFTAG_YRESOLUTION);
    if (!yRes) {
        return kPdReadFailed;
    }
    out.yRes = *yRes;
    if (!IsChartResolution(*xRes) || !IsChartResolution(*yRes) ||
        *xRes / *yRes > kMaxResolutionRatio) {
        return kPdInvalid;
    }
    const auto unit = Field<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT);
    if (!unit) {
        return kPdReadFailed;
    }
    if (*unit != RESUNIT_INCH) {
        return kPdInvalid;
    }
    out.unit = static_cast<int16_t>(*unit);
    const auto compression = Field<uint16_t>(tiff, TIFFTAG_COMPRESSION);
    if (!compression) {
        return kPdReadFailed;
    }
    if (*compression != COMPRESSION_NONE && *compression != COMPRESSION_LZW) {
        return kPdInvalid;
    }
    const auto bits = Field<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE);
    if (!bits) {
        return kPdReadFailed;
    }
    if (*bits != 8) {
        return kPdInvalid;
    }
    const auto samples = Field<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL);
    if (!samples) {
        return kPdReadFailed;
    }
    const bool rgb = form.rgbSamples != 0 && *samples == form.rgbSamples;
    if (*samples != form.samples && !rgb) {
        return kPdInvalid;
    }
    out.samples = *samples;
    uint16_t extraCount = 0;
    if (road::DirectoryHasTag(tiff, TIFFTAG_EXTRASAMPLES)) {
        uint16_t* extra = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 1) {
            return kPdReadFailed;
        }
    } else if (!rgb) {
        return kPdReadFailed;
    }
    if (extraCount != (rgb ? 0 : form.extraSamples)) {
        return kPdInvalid;
    }
    const auto photometric = Field<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC);
    if (!photometric) {
        return kPdReadFailed;
    }
    if (*photometric != PHOTOMETRIC_SEPARATED &&
        (form.rgbSamples == 0 || *photometric != PHOTOMETRIC_RGB)) {
        return kPdInvalid;
    }
    const auto planar = Field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG);
    if (!planar) {
        return kPdReadFailed;
    }
    if (*planar != PLANARCONFIG_CONTIG) {
        return kPdInvalid;
    }
    if (!road::DirectoryHasTag(tiff, TIFFTAG_STRIPOFFSETS)) {
        return kPdReadFailed;
    }
    return kPdOk;
}

} // namespace

PdCode CheckTiffFile(const std::filesystem::path& path, TiffCheck& out, const ChartForm& form) {
    if (path.empty()) {
        return kPdInvalid;
    }
    try {
        const TiffHandle tiff(road::OpenTiffQuietly(path.string(), "r"));
        if (!tiff) {
            return kPdOpenFailed;
        }
        return CheckOpen(tiff.get(), form, out);
    } catch (...) {
        return kPdFailure;
    }
}

// ---- Modifiers ----

namespace {

#if defined(__x86_64__)
// Eight channels to eight, four pixels at a time: each 16-byte half of `from` and `flip` names
// its two pixels' bytes' sources (within the half; 0x80 for 0) and XOR masks. Returns the pixels
// done (a multiple of four).
__attribute__((target("avx2"))) uint32_t MoveEightChannels(const uint8_t* src, uint8_t* dst,
                                                           uint32_t pixels, const uint8_t* from,
                                                           const uint8_t* flip) {
    const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(flip));
    uint32_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * i),
                            _mm256_xor_si256(_mm256_shuffle_epi8(v, order), mask));
    }
    return i;
}

// Up to sixteen channels to as many, a pixel at a time: `from` and `flip` name each output
// byte's source within the pixel's sixteen bytes (0x80 for 0) and its XOR mask. Each pixel is
// read and written as sixteen bytes, so only the pixels whose sixteen bytes lie within the line
// (`lineBytes`) go here; the bytes a store puts past its pixel are the next pixel's, which its
// own store or the caller's tail rewrites. Returns the pixels done.
__attribute__((target("avx2"))) uint32_t MoveChannelsByPixel(const uint8_t* src, uint8_t* dst,
                                                             uint32_t pixels, size_t channels,
                                                             size_t lineBytes,
                                                             const uint8_t* from,
                                                             const uint8_t* flip) {
    const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flip));
    uint32_t i = 0;
    for (size_t at = 0; i < pixels && at + 16 <= lineBytes; ++i, at += channels) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at),
                         _mm_xor_si128(_mm_shuffle_epi8(v, order), mask));
    }
    return i;
}
#endif

} // namespace

PdCode CDataModify::CreateData(size_t size) {
    try {
        m_data.assign(size, 0);
        return kPdOk;
    } catch (const std::bad_alloc&) {
        m_data.clear();
        return kPdNoMemory;
    }
}

CDataModifyNtoM::CDataModifyNtoM(uint32_t pixelNo, uint32_t srcChannelNo, uint32_t dstChannelNo)
    : CDataModify(pixelNo, srcChannelNo, dstChannelNo, 1) {
    for (uint8_t j = 0; j < kMaxModifyChannels; ++j) {
        m_srcIndex[j] = j;
        m_dstIndex[j] = j;
        m_invert[j] = 0;
    }
}

PdCode CDataModifyNtoM::Modify(uint8_t* line) {
    const size_t size = GetDstLineSize();
    if (line == nullptr || m_data.size() < std::max(size, GetSrcLineSize())) {
        return kPdInvalid;
    }
    std::memcpy(m_data.data(), line, size);
    // The entries that name a source and a destination channel, in their order (a later one
    // to the same destination wins); an inverted value is the value XOR 0xFF.
    struct Move {
        uint8_t src, dst, flip;
    };
    Move moves[kMaxModifyChannels];
    uint32_t count = 0;
    for (uint32_t j = 0; j < std::min(m_srcChannelNo, kMaxModifyChannels); ++j) {
        if (m_srcIndex[j] < m_srcChannelNo && m_dstIndex[j] < m_dstChannelNo) {
            moves[count++] = {m_srcIndex[j], m_dstIndex[j], uint8_t(m_invert[j] != 0 ? 0xFF : 0)};
        }
    }
    uint32_t done = 0;
#if defined(__x86_64__)
    if (m_srcChannelNo == 8 && m_dstChannelNo == 8 && pd::HasVector256()) {
        // Each destination channel's source (0x80: none, so 0) and flip, the last move to it
        // winning, for the four pixels of a vector.
        uint8_t from[32];
        uint8_t flip[32];
        std::memset(from, 0x80, sizeof from);
        std::memset(flip, 0, sizeof flip);
        for (uint32_t k = 0; k < count; ++k) {
            for (uint32_t p = 0; p < 4; ++p) {
                from[8 * p + moves[k].dst] = uint8_t(8 * (p % 2) + moves[k].src);
                flip[8 * p + moves[k].dst] = moves[k].flip;
            }
        }
        done = MoveEightChannels(m_data.data(), line, m_pixelNo, from, flip);
    } else if (m_srcChannelNo == m_dstChannelNo && m_srcChannelNo <= 16 && pd::HasVector256()) {
        uint8_t from[16];
        uint8_t flip[16];
        std::memset(from, 0x80, sizeof from);
        std::memset(flip, 0, sizeof flip);
        for (uint32_t k = 0; k < count; ++k) {
            from[moves[k].dst] = moves[k].src;
            flip[moves[k].dst] = moves[k].flip;
        }
        done = MoveChannelsByPixel(m_data.data(), line, m_pixelNo, m_srcChannelNo,
                                   std::min(size, GetSrcLineSize()), from, flip);
    }
#endif
    // Every channel a move does not write is 0.
    std::memset(line + size_t(done) * m_dstChannelNo, 0, size_t(m_pixelNo - done) * m_dstChannelNo);
    const uint8_t* src = m_data.data() + size_t(done) * m_srcChannelNo;
    uint8_t* dst = line + size_t(done) * m_dstChannelNo;
    for (uint32_t i = done; i < m_pixelNo; ++i, src += m_srcChannelNo, dst += m_dstChannelNo) {
        for (uint32_t k = 0; k < count; ++k) {
            dst[moves[k].dst] = src[moves[k].src] ^ moves[k].flip;
        }
    }
    return kPdOk;
}

CDataModify8to8::CDataModify8to8(uint32_t pixelNo) : CDataModifyNtoM(pixelNo, 8, 8) {
    constexpr uint8_t kSource[8] = {0, 4, 1, 5, 2, 3, 6, 7};
    constexpr uint16_t kInvert[8] = {0, 1, 0, 1, 0, 0, 1, 1};
    for (int j = 0; j < 8; ++j) {
        m_srcIndex[j] = kSource[j];
        m_invert[j] = kInvert[j];
    }
}

CDataModify10to10::CDataModify10to10(uint32_t pixelNo) : CDataModifyNtoM(pixelNo, 10, 10) {
    constexpr uint8_t kSource[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
    constexpr uint16_t kInvert[10] = {0, 1, 0, 1, 0, 0, 1, 1, 1, 1};
    for (int j = 0; j < 10; ++j) {
        m_srcIndex[j] = kSource[j];
        m_invert[j] = kInvert[j];
    }
}

PdCode CDataModifyExp::Modify(uint8_t* line) {
    const size_t srcSize = GetSrcLineSize();
    if (line == nullptr || m_data.size() < srcSize || m_srcChannelNo != m_dstChannelNo) {
        return kPdInvalid;
    }
    const size_t c = m_srcChannelNo;
    const size_t times = m_expX; // in a local: the byte stores below could alias the member
    if (c == 8) {
        // The direct-ink charts' pixels, a word each, in place from the last pixel back: pixel
        // p's copies start at or past its own bytes, beyond every pixel still to be read.
        for (size_t p = m_pixelNo; p-- > 0;) {
            uint64_t pixel;
            std::memcpy(&pixel, line + p * 8, 8);
            uint8_t* to = line + p * times * 8;
            for (size_t r = 0; r < times; ++r, to += 8) {
                std::memcpy(to, &pixel, 8);
            }
        }
        return kPdOk;
    }
    std::memcpy(m_data.data(), line, srcSize);
    const uint8_t* from = m_data.data();
    for (size_t p = m_pixelNo; p-- > 0;) {
        for (size_t r = 0; r < times; ++r) {
            std::memcpy(line + (p * times + r) * c, from + p * c, c);
        }
    }
    return kPdOk;
}

// ---- Sources ----

CDataInput::CDataInput(uint32_t pixelNo, uint32_t lineNo, uint32_t srcChannelNo,
                       uint32_t dstChannelNo, uint32_t expX, uint32_t expY, uint16_t checkData)
    : m_validWidth(pixelNo * expX), m_pixelNo(pixelNo), m_lineNo(lineNo),
      m_srcChannelNo(srcChannelNo), m_dstChannelNo(dstChannelNo), m_expX(expX), m_expY(expY),
      m_checkData(checkData) {}

PdCode CDataInput::Prepare() {
    if (!m_src.empty() || !m_dst.empty()) {
        return kPdFailure;
    }
    const size_t srcSize = GetSrcLineSize();
    const size_t dstSize = GetDstLineSize();
    if (srcSize == 0 || dstSize == 0 || m_expY == 0) {
        return kPdFailure;
    }
    try {
        m_src.assign(srcSize, 0);
        m_dst.assign(std::max(dstSize, srcSize), 0);
    } catch (const std::bad_alloc&) {
        m_src.clear();
        m_dst.clear();
        return kPdNoMemory;
    }
    m_validStart = 0;
    m_validWidth = m_pixelNo * m_expX;
    return kPdOk;
}

LineResult CDataInput::Get1Line(uint8_t** out, PdCode& error) {
    error = kPdOk;
    if (m_src.empty() || m_dst.empty()) {
        error = kPdFailure;
        return LineResult::Failed;
    }
    ++m_currentLine;
    if (static_cast<uint32_t>(m_currentLine) % m_expY == 0) {
        const LineResult read = read1Line(error);
        if (read != LineResult::Line) {
            return read;
        }
        // The line read, then zeros up to the end of the widest line of the chain.
        std::memcpy(m_dst.data(), m_src.data(), m_src.size());
        std::fill(m_dst.begin() + std::ptrdiff_t(m_src.size()), m_dst.end(), 0);
        if (m_checkData != 0) {
            if (error = checkData(); error != kPdOk) {
                return LineResult::Failed;
            }
        }
        for (const auto& modifier : m_modifiers) {
            if (error = modifier->Modify(m_dst.data()); error != kPdOk) {
                return LineResult::Failed;
            }
        }
    }
    if (out != nullptr) {
        *out = m_dst.data();
    }
    return LineResult::Line;
}

void CDataInput::DestroyData() {
    m_src = {};
    m_dst = {};
    m_modifiers.clear();
}

PdCode CDataInput::AddModifyClass(std::unique_ptr<CDataModify> modifier) {
    if (!modifier) {
        return kPdInvalid;
    }
    try {
        m_modifiers.push_back(std::move(modifier));
    } catch (const std::bad_alloc&) {
        return kPdNoMemory;
    }
    // The work buffer holds the largest line of the chain.
    return m_modifiers.back()->CreateData(std::max(GetDstLineSize(), GetSrcLineSize()));
}

PdCode CDataInput::checkValidData(const uint8_t* line, uint32_t pixels, uint32_t channels,
                                  uint8_t blank, uint32_t& first, uint32_t& count) {
    if (line == nullptr) {
        return kPdInvalid;
    }
    auto isBlank = [&](uint32_t p) {
        const uint8_t* px = line + size_t(p) * channels;
        return std::all_of(px, px + channels, [&](uint8_t b) { return b == blank; });
    };
    uint32_t lo = 0;
    while (lo < pixels && isBlank(lo)) {
        ++lo;
    }
    if (lo == pixels) {
        first = pixels == 0 ? 0 : pixels - 1;
        count = 0;
        return kPdOk;
    }
    uint32_t hi = pixels - 1;
    while (hi > lo && isBlank(hi)) {
        --hi;
    }
    first = lo;
    count = hi - lo + 1;
    return kPdOk;
}

CDataInputTiff::CDataInputTiff(const std::filesystem::path& path, uint32_t dstChannelNo,
                               uint32_t expX, uint32_t expY, uint16_t checkData)
    : CDataInput(0, 0, 0, dstChannelNo, expX, expY, checkData), m_path(path) {}

CDataInputTiff::~CDataInputTiff() { close(); }

void CDataInputTiff::close() {
    if (m_tiff != nullptr) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
}

PdCode CDataInputTiff::Prepare() {
    if (m_tiff != nullptr) {
        return kPdInvalid;
    }
    // Read, not mapped: a mapped chart stays resident as its lines are read, so the job's memory
    // would grow with the length of the page.
    m_tiff = road::OpenTiffQuietly(m_path.string(), "rm");
    if (m_tiff == nullptr) {
        return kPdOpenFailed;
    }
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t samples = 0;
    if (TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &length) != 1 ||
        TIFFGetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1) {
        close();
        return kPdReadFailed;
    }
    m_pixelNo = width;
    m_lineNo = length;
    m_srcChannelNo = samples;
    m_blankValue = 0;
    if (TIFFScanlineSize64(m_tiff) != static_cast<uint64_t>(GetSrcLineSize())) {
        close();
        return kPdReadFailed;
    }
    const PdCode code = CDataInput::Prepare();
    if (code != kPdOk) {
        close();
    }
    return code;
}

void CDataInputTiff::DestroyData() {
    CDataInput::DestroyData();
    close();
}

LineResult CDataInputTiff::read1Line(PdCode& error) {
    if (m_tiff == nullptr || m_src.empty() ||
        static_cast<uint32_t>(m_currentLine) % m_expY != 0) {
        error = kPdInvalid;
        return LineResult::Failed;
    }
    const uint32_t row = static_cast<uint32_t>(m_currentLine) / m_expY;
    if (row >= m_lineNo) {
        return LineResult::End;
    }
    if (TIFFReadScanline(m_tiff, m_src.data(), row, 0) != 1) {
        error = kPdReadFailed;
        return LineResult::Failed;
    }
    return LineResult::Line;
}

PdCode CDataInputTiff::checkData() {
    uint32_t first = 0;
    uint32_t count = 0;
    const PdCode code =
        checkValidData(m_src.data(), m_pixelNo, m_srcChannelNo, m_blankValue, first, count);
    if (code == kPdOk) {
        m_validStart = m_expX * first;
        m_validWidth = m_expX * count;
    }
    return code;
}

} // namespace hl::road

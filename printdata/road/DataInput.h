// The chart-image input of front end A: a line source that delivers one output line per call,
// after running it through a chain of line modifiers, and repeats each source line vertically
// itself. CheckTiffFile is the gate that decides whether a TIFF is a chart front end A prints.
//
// The chart is a separated TIFF of a chart form (ChartForm: 8 channels with 4 extra samples for
// front end A and generation C, 10 with 6 for generation A; 8 bits a sample, contiguous,
// uncompressed or LZW, resolution unit inch, resolutions 90, 180, 360 or 720 with the horizontal
// at most twice the vertical). libtiff reads it; nothing is printed.
//
// Results: kPdOk; kPdOpenFailed the TIFF cannot be opened; kPdReadFailed a required field is
// missing, the scanline size does not match or a scanline cannot be read; kPdNoMemory;
// kPdFailure wrong state or an unexpected failure; kPdInvalid an invalid argument or an image
// front end A does not print. Get1Line answers kEndOfImage (as an int) once the image is done.
#pragma once

#include "common/PdError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

typedef struct tiff TIFF;

namespace hl::road {

using pd::PdCode;
using enum pd::PdCode;

// The chart's geometry as CheckTiffFile reads it; each field is set as soon as it is read, so a
// later refusal leaves the earlier ones set.
struct TiffCheck {
    float xRes = 0;
    float yRes = 0;
    uint32_t width = 0;
    uint32_t length = 0;
    uint32_t samples = 0;
    int16_t unit = 0;
};

// The channels of a chart: samples per pixel and, of them, extra samples. A form with
// `rgbSamples` also takes an RGB chart of that many samples (photometric RGB, or separated,
// with no extra samples: the ExtraSamples field may be absent), and then takes the chart of
// `samples` with either photometric form too.
struct ChartForm {
    uint16_t samples;
    uint16_t extraSamples;
    uint16_t rgbSamples = 0; // 0: none
};
inline constexpr ChartForm kEightInkChart{8, 4};
inline constexpr ChartForm kTenInkChart{10, 6};

// kPdOk when `path` is a chart of `form`; kPdInvalid for an empty path (nothing opened) or a
// value outside the chart form; kPdOpenFailed; kPdReadFailed for a missing field.
PdCode CheckTiffFile(const std::filesystem::path& path, TiffCheck& out,
                     const ChartForm& form = kEightInkChart);

// Get1Line's answers: a line, the end of the image, or a failure (a PdCode).
enum class LineResult { Line, End, Failed };

// A line modifier: rewrites a line in place.
class CDataModify {
public:
    CDataModify(uint32_t pixelNo, uint32_t srcChannelNo, uint32_t dstChannelNo, uint32_t expX)
        : m_pixelNo(pixelNo), m_srcChannelNo(srcChannelNo), m_dstChannelNo(dstChannelNo),
          m_expX(expX) {}
    CDataModify(const CDataModify&) = delete;
    CDataModify& operator=(const CDataModify&) = delete;
    virtual ~CDataModify() = default;

    // Rewrites the line: kPdOk, or kPdInvalid for a null line or no work buffer.
    virtual PdCode Modify(uint8_t* line) = 0;
    // The work buffer of `size` bytes: kPdOk or kPdNoMemory.
    PdCode CreateData(size_t size);

    size_t GetSrcLineSize() const { return size_t(m_pixelNo) * m_srcChannelNo; }
    size_t GetDstLineSize() const { return size_t(m_pixelNo) * m_dstChannelNo * m_expX; }

protected:
    std::vector<uint8_t> m_data;
    uint32_t m_pixelNo;
    uint32_t m_srcChannelNo;
    uint32_t m_dstChannelNo;
    uint32_t m_expX;
};

// The most channels a channel modifier moves.
inline constexpr uint32_t kMaxModifyChannels = 10;

// Up to kMaxModifyChannels source channels to as many output channels, each optionally inverted:
// output channel m_dstIndex[j] takes source channel m_srcIndex[j] (255 minus it when
// m_invert[j] is not 0); identity until a member fills the tables.
class CDataModifyNtoM : public CDataModify {
public:
    CDataModifyNtoM(uint32_t pixelNo, uint32_t srcChannelNo, uint32_t dstChannelNo);
    PdCode Modify(uint8_t* line) override;

protected:
    uint8_t m_srcIndex[kMaxModifyChannels];
    uint8_t m_dstIndex[kMaxModifyChannels];
    uint16_t m_invert[kMaxModifyChannels];
};
// The eight-channel charts' name of it.
using CDataModifyNto8 = CDataModifyNtoM;

// The chart's fixed mapping: output channel j is source channel 0, 4, 1, 5, 2, 3, 6, 7, the
// channels 1, 3, 6 and 7 inverted.
class CDataModify8to8 final : public CDataModifyNtoM {
public:
    explicit CDataModify8to8(uint32_t pixelNo);
};

// The ten-ink chart's fixed mapping: output channel j is source channel 0, 4, 1, 5, 2, 3, 6, 7,
// 8, 9, the channels 1, 3, 6, 7, 8 and 9 inverted.
class CDataModify10to10 final : public CDataModifyNtoM {
public:
    explicit CDataModify10to10(uint32_t pixelNo);
};

// Each pixel repeated expX times in a row (in place).
class CDataModifyExp final : public CDataModify {
public:
    using CDataModify::CDataModify;
    // kPdInvalid also when source and output channels differ.
    PdCode Modify(uint8_t* line) override;
};

// A line source with its modifier chain.
class CDataInput {
public:
    CDataInput(uint32_t pixelNo, uint32_t lineNo, uint32_t srcChannelNo, uint32_t dstChannelNo,
               uint32_t expX, uint32_t expY, uint16_t checkData);
    CDataInput(const CDataInput&) = delete;
    CDataInput& operator=(const CDataInput&) = delete;
    virtual ~CDataInput() = default;

    // The two line buffers: kPdFailure when they exist already or a line size is 0; kPdNoMemory.
    virtual PdCode Prepare();
    // The next output line: Line (with *out set when `out` is not null), End after the last
    // repeat of the last source line, or Failed with the reason in `error`.
    LineResult Get1Line(uint8_t** out, PdCode& error);
    // Whether the next Get1Line reads a source line into the buffer its lines come from: the
    // line it gave last stays as it is until then.
    bool NextLineReads() const {
        return m_expY == 0 || static_cast<uint32_t>(m_currentLine + 1) % m_expY == 0;
    }
    // Releases the buffers and the modifiers.
    virtual void DestroyData();
    // Links the modifier (owned from now on, also when its work buffer fails): kPdInvalid for
    // null, else its CreateData for the output line size.
    PdCode AddModifyClass(std::unique_ptr<CDataModify> modifier);

    uint32_t GetPixelNo() const { return m_pixelNo; }
    uint32_t GetLineNo() const { return m_lineNo; }
    uint32_t GetSrcChannelNo() const { return m_srcChannelNo; }
    uint32_t GetDstChannelNo() const { return m_dstChannelNo; }
    uint32_t GetExpX() const { return m_expX; }
    uint32_t GetExpY() const { return m_expY; }
    int32_t GetCurrentLine() const { return m_currentLine; }
    size_t GetSrcLineSize() const { return size_t(m_pixelNo) * m_srcChannelNo; }
    size_t GetDstLineSize() const { return size_t(m_pixelNo) * m_dstChannelNo * m_expX; }
    uint8_t* GetSrcData() { return m_src.empty() ? nullptr : m_src.data(); }
    uint8_t* GetDstData() { return m_dst.empty() ? nullptr : m_dst.data(); }

    // The first non-blank pixel of a line of `pixels` pixels and the span through the last one
    // (all blank: first = pixels - 1, count 0). kPdInvalid for a null line.
    static PdCode checkValidData(const uint8_t* line, uint32_t pixels, uint32_t channels,
                                 uint8_t blank, uint32_t& first, uint32_t& count);

    uint32_t m_validStart = 0;
    uint32_t m_validWidth = 0;

protected:
    // Reads source line GetCurrentLine() / GetExpY() into the source buffer: Line, End, Failed.
    virtual LineResult read1Line(PdCode& error) = 0;
    virtual PdCode checkData() { return kPdOk; }

    uint32_t m_pixelNo;
    uint32_t m_lineNo;
    uint32_t m_srcChannelNo;
    uint32_t m_dstChannelNo;
    uint32_t m_expX;
    uint32_t m_expY;
    std::vector<uint8_t> m_src;
    std::vector<uint8_t> m_dst;
    int32_t m_currentLine = -1;
    std::vector<std::unique_ptr<CDataModify>> m_modifiers;
    uint16_t m_checkData;
};

// The chart TIFF as a line source.
class CDataInputTiff final : public CDataInput {
public:
    CDataInputTiff(const std::filesystem::path& path, uint32_t dstChannelNo, uint32_t expX,
                   uint32_t expY, uint16_t checkData);
    ~CDataInputTiff() override;

    // Opens the TIFF and takes its geometry: kPdInvalid when one is open already, kPdOpenFailed,
    // kPdReadFailed for a missing field or a scanline size other than width x samples, then the
    // base Prepare. A refusal closes the file.
    PdCode Prepare() override;
    void DestroyData() override;

protected:
    LineResult read1Line(PdCode& error) override;
    PdCode checkData() override;

private:
    void close();
    std::filesystem::path m_path;
    TIFF* m_tiff = nullptr;
    uint8_t m_blankValue = 0;
};

} // namespace hl::road

// TIFF access of the halftone tool. Reading goes through TiffReadCL, which classifies an image
// into a small set of data types, over one of two low-level readers: the tool's own parser
// (SimpleTiffRead: uncompressed, chunky, 1 or 8 bits per sample, either byte order, every strip
// read from its own offset) and, for every file the own parser does not fully understand, libtiff
// (LibTiffR). Writing always goes through libtiff (LibTiff).
//
// libtiff's messages go to handlers given to each handle when it opens; the process-wide
// handlers stay untouched. The readers print none (the plug-ins read their charts through them
// and print nothing into the host's log); the writer prints libtiff's errors to the standard
// error stream, where the tool reports its outputs' failures.
#pragma once

#include "common/PdError.h"
#include "road/TiffFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct tiff TIFF; // libtiff's handle

namespace hl::genB {

// Data types of a classified image.
inline constexpr int32_t kTiffBitMinBlack = 1;  // 1 bit, photometric 1
inline constexpr int32_t kTiffBitMinWhite = 2;  // 1 bit, photometric 0
inline constexpr int32_t kTiffGrayMinBlack = 3; // 8 bits, photometric 1
inline constexpr int32_t kTiffGrayMinWhite = 4; // 8 bits, photometric 0
inline constexpr int32_t kTiffRgb = 5;          // 8-bit RGB
inline constexpr int32_t kTiffSeparated = 6;    // CMYK (photometric 5, or 4 without 6 samples)
inline constexpr int32_t kTiffSixChannel = 7;   // photometric 4 with 6 samples
inline constexpr int32_t kTiffLab = 8;          // 8-bit CIELab

// The largest row the readers accept, in bytes; a larger row is refused, never allocated.
inline constexpr int64_t kTiffMaxLineBytes = int64_t{1} << 28;

// Low-level reader: Open, TagRead, then rows.
class TiffRLowIF {
public:
    TiffRLowIF() = default;
    TiffRLowIF(const TiffRLowIF&) = delete;
    TiffRLowIF& operator=(const TiffRLowIF&) = delete;
    virtual ~TiffRLowIF() = default;

    // Opens the file for reading: false (error flag set) when it does not open.
    virtual bool Open(const std::string& path) = 0;
    // Reads the first directory: kPdOk, or kPdInvalid with the error text.
    virtual pd::PdCode TagRead() = 0;
    // Reads the next row into `buffer` (at least ReqBufSize bytes): kPdOk, or kPdReadFailed when
    // the row cannot be read whole (past the last row, a short or failed read).
    virtual pd::PdCode Get1Line(uint8_t* buffer) = 0;
    // Back to the first row: false when that is not possible.
    virtual bool Rewind() = 0;
    virtual int32_t TiffXDotQ() const { return m_width; }
    virtual int64_t ReqBufSize() const = 0;

    int32_t m_width = 0;
    int32_t m_length = 0;
    int32_t m_photometric = -1;
    int32_t m_samples = 1;
    int32_t m_bits = 1;
    int32_t m_lineBytes = 0;
    int32_t m_planar = 1;
    bool m_error = false;
    std::string m_errorText;
};

// The own parser: the first directory of an uncompressed file. It refuses (kPdInvalid; the caller
// then hands the file to libtiff) a compressed file, bits other than 1 and 8, a planar
// configuration other than 1, missing tags, and strips whose offsets and byte counts do not hold
// the rows within the file.
class SimpleTiffRead final : public TiffRLowIF {
public:
    ~SimpleTiffRead() override;
    bool Open(const std::string& path) override;
    pd::PdCode TagRead() override;
    pd::PdCode Get1Line(uint8_t* buffer) override;
    bool Rewind() override;
    int64_t ReqBufSize() const override { return m_lineBytes; }

    // 0 little-endian ("II"), 1 big-endian ("MM").
    int32_t ByteOrder() const { return m_bigEndian ? 1 : 0; }
    // File position of the first row (the first strip's offset).
    uint64_t DataPosition() const { return m_stripOffsets.empty() ? 0 : m_stripOffsets[0]; }

private:
    pd::PdCode refuse(const std::string& text);
    bool readAt(uint64_t position, uint8_t* out, uint64_t count) const;

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    bool m_bigEndian = false;
    int64_t m_rowsPerStrip = 0;
    std::vector<uint64_t> m_stripOffsets;
    int32_t m_row = 0;
};

// libtiff as the reader.
class LibTiffR final : public TiffRLowIF {
public:
    ~LibTiffR() override;
    bool Open(const std::string& path) override;
    // Width, length, bits, photometric, planar configuration and samples; kPdInvalid when width,
    // length or photometric is absent or a row would be out of range.
    pd::PdCode TagRead() override;
    pd::PdCode Get1Line(uint8_t* buffer) override;
    bool Rewind() override;
    int64_t ReqBufSize() const override;

private:
    TIFF* m_tiff = nullptr;
    uint32_t m_length32 = 0;
    uint32_t m_row = 0;
};

// The reader the input chain uses.
class TiffReadCL {
public:
    TiffReadCL() = default;
    TiffReadCL(const TiffReadCL&) = delete;
    TiffReadCL& operator=(const TiffReadCL&) = delete;
    virtual ~TiffReadCL() = default;

    // kPdOk opened and classified; kPdOpenFailed the file cannot be opened ("File Open error");
    // kPdInvalid a TIFF error (the error text says which).
    virtual pd::PdCode TiffOpen(const std::string& path);
    // The next row: kPdOk, or kPdReadFailed when it cannot be read whole.
    virtual pd::PdCode Get1Line(uint8_t* buffer);
    virtual bool Rewind();
    virtual int64_t ReqBufSize() const;

    int32_t TiffXDotQ() const { return m_low ? m_low->m_width : 0; }
    int32_t TiffYDotQ() const { return m_low ? m_low->m_length : 0; }
    int32_t BytePerPixQ() const { return m_low ? m_low->m_samples : 0; }
    int32_t TiffDataTypeQ() const { return m_dataType; }
    int32_t PlanarConfigurationQ() const { return m_low ? m_low->m_planar : 0; }
    int32_t BitPerSampleQ() const { return m_low ? m_low->m_bits : 0; }
    bool ErrorQ() const { return m_low ? m_low->m_error : true; }
    const std::string& ErrorStr() const { return m_errorText; }
    // True when libtiff reads the image (the own parser refused it).
    bool ReadsThroughLibTiff() const { return m_libtiff; }

private:
    pd::PdCode set_tiff_type();

    std::unique_ptr<TiffRLowIF> m_low;
    std::string m_errorText;
    int32_t m_dataType = 0;
    bool m_libtiff = false;
};

// Writer (and, for a few simple forms, reader) over libtiff.
class TiffRW {
public:
    enum OpenMode : int32_t { Read = 0, Write = 1 };
    // Image forms: 1 1-bit min-is-white, 2 8-bit gray (min-is-white), 3 8-bit RGB, 5 8-bit
    // CIELab, 6 4-bit palette, 7 8-bit palette. 0 and 4 are not written.
    enum TiffType : int32_t {
        None = 0,
        Bit1 = 1,
        Gray8 = 2,
        Rgb24 = 3,
        Unused4 = 4,
        Lab24 = 5,
        Palette4 = 6,
        Palette8 = 7
    };
    TiffRW() = default;
    TiffRW(const TiffRW&) = delete;
    TiffRW& operator=(const TiffRW&) = delete;
    virtual ~TiffRW() = default;
    virtual int32_t Open(const std::string& path, OpenMode mode) = 0;
    virtual void WriteHeader() = 0;
    virtual void SetParams(int32_t width, int32_t length, TiffType type) = 0;
    virtual int32_t Write1Line() = 0;
    virtual int32_t Write1Line(const uint8_t* row) = 0;
    virtual uint8_t* GetWriteBuffer() = 0;
    virtual void Close() = 0;
    virtual void SetPallet(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
    virtual int64_t ReqBufferSize() const = 0;
};

class LibTiff final : public TiffRW {
public:
    ~LibTiff() override;
    // 1, or 0 when libtiff does not open the file. Read mode classifies the image (types 1, 2,
    // 3) and throws PdError(kPdInvalid) for any other form.
    int32_t Open(const std::string& path, OpenMode mode) override;
    void WriteHeader() override;
    // Keeps the form and writes the header; throws PdError(kPdInvalid) for types 0, 4 and unknown
    // ones, and for sizes that are not positive or whose row would be out of range.
    void SetParams(int32_t width, int32_t length, TiffType type) override;
    // Write the row buffer (or the caller's row) as the next row: libtiff's result (1 or -1).
    int32_t Write1Line() override;
    int32_t Write1Line(const uint8_t* row) override;
    uint8_t* GetWriteBuffer() override { return m_buffer.data(); }
    void Close() override;
    // The colour map (tag 320): 2^bits entries per array.
    void SetPallet(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    int64_t ReqBufferSize() const override { return static_cast<int64_t>(m_buffer.size()); }

    TiffType Type() const { return m_type; }
    int32_t Width() const { return m_width; }
    int32_t Length() const { return m_length; }

private:
    TIFF* m_tiff = nullptr;
    int32_t m_width = 0;
    int32_t m_length = 0;
    int32_t m_bits = 0;
    int32_t m_photometric = 0;
    int32_t m_planar = 0;
    int32_t m_samples = 0;
    int32_t m_lineBytes = 0;
    TiffType m_type = None;
    std::vector<uint8_t> m_buffer;
    uint32_t m_row = 0;
};

std::unique_ptr<LibTiff> InitLibTiff();
std::unique_ptr<LibTiffR> InitLibtiffTiffR();

using road::DirectoryHasTag;
using road::OpenTiffPrintingErrors;
using road::OpenTiffQuietly;

} // namespace hl::genB

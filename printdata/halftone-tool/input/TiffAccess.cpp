/*
 * Delivers the rows of a TIFF image through one of two interchangeable readers, and writes images
 * through libtiff. TiffReadCL::TiffOpen tries SimpleTiffRead first; when its TagRead refuses the
 * file, the same path is opened again with LibTiffR. set_tiff_type then turns the tags, which both
 * readers leave in the fields of their common base, into a data type, and rows are delivered only
 * once that type is set. Both readers step their row counter only after a successful read. The
 * writer needs its calls in order: Open, SetParams, the rows, Close.
 */
#include "halftone-tool/input/TiffAccess.h"

#include "common/PdError.h"
#include "foundation/ByteOrder.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace hl::genB {

namespace {

constexpr uint16_t kTagWidth = 256;
constexpr uint16_t kTagLength = 257;
constexpr uint16_t kTagBits = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSamples = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagPlanar = 284;

constexpr const char* kPhotometricName = "Photometoric(262,0x106)";
constexpr const char* kBitsName = "BitperSample(258,0x102)";
constexpr const char* kPlanarName = "PlanarConfig(284,0x11c)";
constexpr const char* kCompressionName = "Compression(259,0x103)";

// Builds message text in a fixed buffer: snprintf cuts a longer result to 255 characters and still
// ends it with a zero. The arguments reach a C format unchecked, so their types must match it
// exactly.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Element sizes of the TIFF 6.0 field types 1 to 12; 0 for any other type.
uint32_t ElementSize(uint16_t type) {
    static constexpr uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

// Row bytes of a form, in 64 bits; -1 when out of range.
int64_t RowBytes(int64_t width, int64_t samples, int64_t bits) {
    // These limits also keep the arithmetic below in range: width below 2^31, samples below 2^16
    // and bits below 8 give a product below 2^50.
    if (width <= 0 || samples <= 0 || width > INT32_MAX || samples > 0xFFFF) {
        return -1;
    }
    // Samples narrower than 8 bits are packed and the row is rounded up to whole bytes: 10 one-bit
    // pixels give (10 + 7) / 8 = 2 bytes. From 8 bits up one byte a sample is counted: 100 RGB
    // pixels give 300.
    const int64_t bytes = bits < 8 ? (samples * width * bits + 7) / 8 : samples * width;
    return bytes > kTiffMaxLineBytes ? -1 : bytes;
}

} // namespace

// --- The own parser -------------------------------------------------------------------------

SimpleTiffRead::~SimpleTiffRead() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool SimpleTiffRead::Open(const std::string& path) {
    m_error = false;
    // Without blocking, and only a regular file: a pipe under the chart's name never holds the job.
    std::error_code ec;
    // release() hands the descriptor to m_fd, which the destructor closes, also when the checks
    // below fail.
    m_fd = OpenRegularFile(path, ec).release();
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = true;
        return false;
    }
    m_fileSize = static_cast<uint64_t>(st.st_size);
    return true;
}

// Reads exactly `count` bytes or fails. The range test subtracts instead of adding, so a huge
// position cannot wrap round: in a 100-byte file, 8 bytes at 96 are refused because 8 > 100 - 96.
// ReadAllAt's result tests true on failure, hence the negation.
bool SimpleTiffRead::readAt(uint64_t position, uint8_t* out, uint64_t count) const {
    if (position > m_fileSize || count > m_fileSize - position) {
        return false;
    }
    return !ReadAllAt(m_fd, std::span(out, static_cast<size_t>(count)), position);
}

// Records the reason and returns the code in one step, so that TagRead can leave with a single
// statement. TiffReadCL does not pass this text on: it takes a refusal as the signal to try
// libtiff.
pd::PdCode SimpleTiffRead::refuse(const std::string& text) {
    m_error = true;
    m_errorText = text;
    return pd::kPdInvalid;
}

// Works in three stages: the byte order and directory are read, the known tags are collected, and
// then the tags are checked against each other and against the file size. Get1Line relies on those
// last checks and does not repeat them.
pd::PdCode SimpleTiffRead::TagRead() {
    uint8_t header[8];
    if (!readAt(0, header, 2)) {
        return refuse("Tiff Header error");
    }
    if (header[0] == 'I' && header[1] == 'I') {
        m_bigEndian = false;
    } else if (header[0] == 'M' && header[1] == 'M') {
        m_bigEndian = true;
    } else {
        return refuse("Tiff Header error");
    }
    if (!readAt(0, header, 8)) {
        return refuse("Tiff Header error");
    }
    // Every multi-byte number of the file has to pass through these two helpers, which apply the
    // byte order found in the first two bytes.
    const auto u16 = [&](const uint8_t* p) -> uint32_t {
        return m_bigEndian ? LoadBE16(p) : LoadLE16(p);
    };
    const auto u32 = [&](const uint8_t* p) -> uint32_t {
        return m_bigEndian ? LoadBE32(p) : LoadLE32(p);
    };
    const uint64_t directory = u32(header + 4);
    uint8_t countBytes[2];
    if (!readAt(directory, countBytes, 2)) {
        return refuse("Tiff directory error");
    }
    // The entry count has 16 bits, so the list is at most 65535 * 12 = 786420 bytes, whatever the
    // file claims.
    const uint32_t entries = u16(countBytes);
    std::vector<uint8_t> list(size_t{entries} * 12);
    if (!readAt(directory + 2, list.data(), list.size())) {
        return refuse("Tiff directory error");
    }

    // The values of one entry (unsigned, up to 4 bytes each); false when they do not lie in
    // the file or are wider than 4 bytes.
    bool wide = false;
    const auto values = [&](const uint8_t* entry, std::vector<uint32_t>& out) {
        const uint32_t size = ElementSize(static_cast<uint16_t>(u16(entry + 2)));
        const uint64_t count = u32(entry + 4);
        if (size == 0) {
            return false;
        }
        if (size > 4) {
            wide = true;
            return false;
        }
        // Values of up to 4 bytes in total lie in the entry itself, from its byte 8; longer ones
        // lie at the file offset stored there. One 16-bit value (2 bytes) is read in place, three
        // of them (6 bytes) through the offset. The product is taken in 64 bits, so a large count
        // cannot wrap to a small total.
        const uint64_t total = count * size;
        std::vector<uint8_t> raw;
        const uint8_t* bytes = entry + 8;
        if (total > 4) {
            // Tested before the resize, so that a false count cannot cause a huge allocation: a
            // total of 4000000000 bytes in a 1000-byte file ends here.
            if (total > m_fileSize) {
                return false;
            }
            raw.resize(total);
            if (!readAt(u32(entry + 8), raw.data(), total)) {
                return false;
            }
            bytes = raw.data();
        }
        out.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes + i * size;
            out[i] = size == 1 ? *p : size == 2 ? u16(p) : u32(p);
        }
        return true;
    };

    std::vector<uint32_t> byteCounts;
    bool haveWidth = false, haveLength = false, haveOffsets = false, haveCounts = false;
    uint32_t compression = 1;
    int64_t rowsPerStrip = -1;
    std::vector<uint32_t> v;
    // This loop only collects: checks that combine several tags wait until all entries are read,
    // so their order in the directory does not matter. If a tag occurs twice, the later entry
    // wins.
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = list.data() + size_t{i} * 12;
        const uint16_t tag = static_cast<uint16_t>(u16(entry));
        switch (tag) {
        case kTagWidth:
        case kTagLength:
        case kTagBits:
        case kTagCompression:
        case kTagPhotometric:
        case kTagStripOffsets:
        case kTagSamples:
        case kTagRowsPerStrip:
        case kTagStripByteCounts:
        case kTagPlanar:
            break;
        default:
            continue; // every other tag is skipped
        }
        // An entry with a count of zero passes values() but leaves v empty; it is refused here
        // because the cases below read v[0] or v.back().
        if (!values(entry, v) || v.empty()) {
            return refuse(wide ? "Tiff EndianCnv error" : "Tiff directory error");
        }
        switch (tag) {
        case kTagWidth:
            // A width of zero or above INT32_MAX leaves the flag false, so the narrowed number
            // stored next is never used: the file is refused after the loop. The length is handled
            // alike.
            haveWidth = v[0] > 0 && v[0] <= INT32_MAX;
            m_width = static_cast<int32_t>(v[0]);
            break;
        case kTagLength:
            haveLength = v[0] > 0 && v[0] <= INT32_MAX;
            m_length = static_cast<int32_t>(v[0]);
            break;
        case kTagBits:
            m_bits = static_cast<int32_t>(v.back() & 0xFFFF);
            break;
        case kTagCompression:
            compression = v[0];
            break;
        case kTagPhotometric:
            m_photometric = static_cast<int32_t>(v[0] & 0xFFFF);
            break;
        case kTagStripOffsets:
            m_stripOffsets.assign(v.begin(), v.end());
            haveOffsets = true;
            break;
        case kTagSamples:
            m_samples = static_cast<int32_t>(v[0] & 0xFFFF);
            break;
        case kTagRowsPerStrip:
            rowsPerStrip = v[0];
            break;
        case kTagStripByteCounts:
            byteCounts = v;
            haveCounts = true;
            break;
        case kTagPlanar:
            m_planar = static_cast<int32_t>(v[0] & 0xFFFF);
            break;
        default:
            break;
        }
    }
    if (compression != 1) {
        return refuse(Format("parameter not supported %s = %d", kCompressionName,
                             static_cast<int32_t>(compression)));
    }
    // What this parser reads itself; everything else goes to libtiff.
    if (!haveWidth || !haveLength || !haveOffsets || !haveCounts || m_photometric < 0) {
        return refuse("Tiff tag missing");
    }
    if ((m_bits != 1 && m_bits != 8) || m_planar != 1) {
        return refuse(Format("parameter not supported %s = %d", kBitsName, m_bits));
    }
    const int64_t rowBytes = RowBytes(m_width, m_samples, m_bits);
    if (rowBytes < 0) {
        return refuse("Tiff size error");
    }
    m_lineBytes = static_cast<int32_t>(rowBytes);
    // An absent, zero or oversized value means one strip for the whole image. This also keeps the
    // divisor below from being zero.
    if (rowsPerStrip <= 0 || rowsPerStrip > m_length) {
        rowsPerStrip = m_length;
    }
    m_rowsPerStrip = rowsPerStrip;
    // Rounds up, so a shorter last strip counts: 100 rows at 32 a strip give 131 / 32 = 4 strips.
    // The list sizes must match exactly, because Get1Line indexes m_stripOffsets without a bounds
    // check.
    const int64_t strips = (m_length + rowsPerStrip - 1) / rowsPerStrip;
    if (static_cast<int64_t>(m_stripOffsets.size()) != strips ||
        static_cast<int64_t>(byteCounts.size()) != strips) {
        return refuse("Tiff strip error");
    }
    // Every strip must hold its rows within the file.
    for (int64_t s = 0; s < strips; ++s) {
        // The last strip needs only the rows that remain: with 100 rows at 32 a strip, strip 3
        // holds 100 - 96 = 4. A byte count larger than needed is accepted.
        const int64_t rows = std::min<int64_t>(rowsPerStrip, m_length - s * rowsPerStrip);
        const uint64_t need = static_cast<uint64_t>(rows) * static_cast<uint64_t>(rowBytes);
        const uint64_t offset = m_stripOffsets[static_cast<size_t>(s)];
        if (byteCounts[static_cast<size_t>(s)] < need || offset > m_fileSize ||
            need > m_fileSize - offset) {
            return refuse("Tiff strip error");
        }
    }
    if (!Rewind()) {
        return refuse("File seek error");
    }
    return pd::kPdOk;
}

pd::PdCode SimpleTiffRead::Get1Line(uint8_t* buffer) {
    if (m_fd < 0 || m_row >= m_length || m_rowsPerStrip <= 0) {
        return pd::kPdReadFailed;
    }
    // Finds the row from its number alone: with 32 rows a strip, row 70 is row 6 of strip 2, so it
    // starts 6 * m_lineBytes after that strip's offset. Strips may therefore lie anywhere in the
    // file and in any order.
    const int64_t strip = m_row / m_rowsPerStrip;
    const uint64_t position =
        m_stripOffsets[static_cast<size_t>(strip)] +
        static_cast<uint64_t>(m_row % m_rowsPerStrip) * static_cast<uint64_t>(m_lineBytes);
    if (!readAt(position, buffer, static_cast<uint64_t>(m_lineBytes))) {
        return pd::kPdReadFailed;
    }
    // Reached only after a whole row was read, so a call after a failure tries the same row again.
    ++m_row;
    return pd::kPdOk;
}

// No seek is needed, since each read computes its own file position; resetting the row number is
// enough.
bool SimpleTiffRead::Rewind() {
    m_row = 0;
    return m_fd >= 0;
}

// --- libtiff as the reader ------------------------------------------------------------------

LibTiffR::~LibTiffR() {
    if (m_tiff != nullptr) {
        TIFFClose(m_tiff);
    }
}

bool LibTiffR::Open(const std::string& path) {
    m_error = false;
    m_tiff = OpenTiffQuietly(path, "r");
    if (m_tiff == nullptr) {
        m_error = true;
        return false;
    }
    return true;
}

// Needs a successful Open, as m_tiff is used without a test. The fields are set only after all
// checks have passed.
pd::PdCode LibTiffR::TagRead() {
    // libtiff stores through these pointers without knowing their types, so the widths must stay
    // as they are: 32 bits for the two sizes, 16 bits for the other tags.
    uint32_t width = 0, length = 0;
    uint16_t photometric = 0, bits = 1, planar = 1, samples = 1;
    if (TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &length) != 1 ||
        TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
        m_error = true;
        m_errorText = "Tiff tag missing";
        return pd::kPdInvalid;
    }
    // The defaulted calls fill in the TIFF default when a tag is absent, so these three tags,
    // unlike the ones above, are not required.
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const int64_t rowBytes = RowBytes(width, samples, bits);
    if (rowBytes < 0 || length == 0 || length > INT32_MAX ||
        TIFFScanlineSize64(m_tiff) > static_cast<uint64_t>(kTiffMaxLineBytes)) {
        m_error = true;
        m_errorText = "Tiff size error";
        return pd::kPdInvalid;
    }
    m_width = static_cast<int32_t>(width);
    m_length = static_cast<int32_t>(length);
    m_length32 = length;
    m_photometric = photometric;
    m_bits = bits;
    m_planar = planar;
    m_samples = samples;
    m_lineBytes = static_cast<int32_t>(rowBytes);
    return pd::kPdOk;
}

pd::PdCode LibTiffR::Get1Line(uint8_t* buffer) {
    if (m_tiff == nullptr || m_row >= m_length32) {
        return pd::kPdReadFailed;
    }
    // The last argument is the sample plane, which matters only for images stored plane by plane:
    // there plane 0 alone would be read.
    if (TIFFReadScanline(m_tiff, buffer, m_row, 0) != 1) {
        return pd::kPdReadFailed;
    }
    ++m_row;
    return pd::kPdOk;
}

bool LibTiffR::Rewind() {
    m_row = 0;
    return m_tiff != nullptr;
}

// libtiff writes its own scanline size into the buffer, which can exceed m_lineBytes: RowBytes
// counts one byte for a 16-bit sample where libtiff delivers two. The larger of the two numbers is
// what a caller must allocate.
int64_t LibTiffR::ReqBufSize() const {
    if (m_tiff == nullptr) {
        return 0;
    }
    return std::max<int64_t>(m_lineBytes, static_cast<int64_t>(TIFFScanlineSize64(m_tiff)));
}

// --- The classifying reader -----------------------------------------------------------------

pd::PdCode TiffReadCL::TiffOpen(const std::string& path) {
    m_errorText.clear();
    // Type 0 makes Get1Line refuse rows, so an open that fails partway leaves no image to read
    // from, even if an earlier one succeeded.
    m_dataType = 0;
    m_libtiff = false;
    m_low = std::make_unique<SimpleTiffRead>();
    if (!m_low->Open(path)) {
        m_errorText = "File Open error";
        return pd::kPdOpenFailed;
    }
    // Once the own parser accepts the tags, the classification is final: a form that set_tiff_type
    // refuses is not tried again through libtiff.
    if (m_low->TagRead() == pd::kPdOk) {
        return set_tiff_type();
    }
    // The assignment destroys the first reader, which closes its descriptor before libtiff opens
    // the path.
    m_low = InitLibtiffTiffR();
    m_libtiff = true;
    if (!m_low->Open(path)) {
        m_errorText = "File Open error";
        return pd::kPdOpenFailed;
    }
    if (const pd::PdCode code = m_low->TagRead(); code != pd::kPdOk) {
        m_errorText = m_low->m_errorText;
        return code;
    }
    return set_tiff_type();
}

pd::PdCode TiffReadCL::set_tiff_type() {
    const int32_t photometric = m_low->m_photometric;
    const int32_t bits = m_low->m_bits;
    const int32_t planar = m_low->m_planar;
    auto mismatch = [&] {
        m_errorText = Format("Tag mismatch: %s = %d, %s = %d", kPhotometricName, photometric,
                             kBitsName, bits);
        return pd::kPdInvalid;
    };
    // Accepts a type only for interleaved samples, since a row is fetched with one read that must
    // hold all samples of its pixels. On refusal m_dataType stays 0.
    auto needChunky = [&](int32_t type) {
        if (planar != 1) {
            m_errorText = Format("Unspported Params (tag) %s = %d", kPlanarName, planar);
            return pd::kPdInvalid;
        }
        m_dataType = type;
        return pd::kPdOk;
    };
    switch (photometric) {
    case 0:
    case 1:
        if (bits == 1) {
            m_dataType = photometric == 0 ? kTiffBitMinWhite : kTiffBitMinBlack;
            return pd::kPdOk;
        }
        if (bits == 8) {
            m_dataType = photometric == 0 ? kTiffGrayMinWhite : kTiffGrayMinBlack;
            return pd::kPdOk;
        }
        return mismatch();
    case 2:
        return bits == 8 ? needChunky(kTiffRgb) : mismatch();
    case 4:
        // Photometric 4 is split by sample count: 6 samples give kTiffSixChannel, any other
        // number, such as 4, gives kTiffSeparated.
        return bits == 8 ? needChunky(m_low->m_samples == 6 ? kTiffSixChannel : kTiffSeparated)
                         : mismatch();
    case 5:
        return needChunky(kTiffSeparated);
    case 8:
        return bits == 8 ? needChunky(kTiffLab) : mismatch();
    default:
        m_errorText = Format("Unspported Params (tag) %s = %d", kPhotometricName, photometric);
        return pd::kPdInvalid;
    }
}

pd::PdCode TiffReadCL::Get1Line(uint8_t* buffer) {
    return m_low && m_dataType != 0 ? m_low->Get1Line(buffer) : pd::kPdReadFailed;
}

bool TiffReadCL::Rewind() {
    return m_low && m_low->Rewind();
}

int64_t TiffReadCL::ReqBufSize() const {
    return m_low ? m_low->ReqBufSize() : 0;
}

// --- The writer -----------------------------------------------------------------------------

LibTiff::~LibTiff() {
    Close();
}

// Closes an image still open before starting the next one. Write mode returns with only the handle
// and row number set, and the form comes from SetParams; read mode takes the form from the file.
// When read mode throws, the handle stays open until Close, the next Open or the destructor.
int32_t LibTiff::Open(const std::string& path, OpenMode mode) {
    Close();
    // The tool's own output: libtiff's errors go to its standard error with its other messages.
    m_tiff = OpenTiffPrintingErrors(path, mode == Write ? "w" : "r");
    if (m_tiff == nullptr) {
        return 0;
    }
    m_row = 0;
    if (mode == Write) {
        return 1;
    }
    uint32_t width = 0, length = 0;
    uint16_t bits = 1, photometric = 0, planar = 1, samples = 1;
    TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // The size calls above are not tested one by one: an absent width or length stays 0 and is
    // refused here.
    const int64_t rowBytes = RowBytes(width, samples, bits);
    if (planar != 1 || rowBytes < 0 || length == 0 || length > INT32_MAX) {
        throw pd::PdError(pd::kPdInvalid);
    }
    m_width = static_cast<int32_t>(width);
    m_length = static_cast<int32_t>(length);
    m_bits = bits;
    m_photometric = photometric;
    m_planar = planar;
    m_samples = samples;
    m_lineBytes = static_cast<int32_t>(rowBytes);
    if ((photometric == 0 || photometric == 1) && samples == 1 && bits == 1) {
        m_type = Bit1;
    } else if ((photometric == 0 || photometric == 1) && samples == 1 && bits == 8) {
        m_type = Gray8;
    } else if (photometric == 2 && samples == 3 && bits == 8) {
        m_type = Rgb24;
    } else {
        throw pd::PdError(pd::kPdInvalid);
    }
    return 1;
}

// Call after Open in write mode and before the first row, since libtiff does not let the layout
// tags change once writing has begun. A bad type or size throws before any field is changed.
void LibTiff::SetParams(int32_t width, int32_t length, TiffType type) {
    struct Form {
        uint16_t photometric, bits, samples;
    };
    Form form{};
    switch (type) {
    case Bit1:
        form = {PHOTOMETRIC_MINISWHITE, 1, 1};
        break;
    case Gray8:
        form = {PHOTOMETRIC_MINISWHITE, 8, 1};
        break;
    case Rgb24:
        form = {PHOTOMETRIC_RGB, 8, 3};
        break;
    case Lab24:
        form = {PHOTOMETRIC_CIELAB, 8, 3};
        break;
    case Palette4:
        form = {PHOTOMETRIC_PALETTE, 4, 1};
        break;
    case Palette8:
        form = {PHOTOMETRIC_PALETTE, 8, 1};
        break;
    default:
        throw pd::PdError(pd::kPdInvalid);
    }
    // A length of zero or less is turned into the same -1 that RowBytes gives for a bad width, so
    // one test covers both. A Palette4 row of 5 pixels takes (5 * 4 + 7) / 8 = 3 bytes.
    const int64_t rowBytes = length > 0 ? RowBytes(width, form.samples, form.bits) : -1;
    if (rowBytes < 0) {
        throw pd::PdError(pd::kPdInvalid);
    }
    m_width = width;
    m_length = length;
    m_type = type;
    m_bits = form.bits;
    m_photometric = form.photometric;
    m_samples = form.samples;
    m_planar = 1;
    m_lineBytes = static_cast<int32_t>(rowBytes);
    // Has to follow the assignments above, because WriteHeader takes the form from the fields. The
    // row buffer is then sized for one row and cleared, so a pointer from GetWriteBuffer must be
    // fetched again after this call.
    WriteHeader();
    m_buffer.assign(static_cast<size_t>(rowBytes), 0);
}

// Only hands the tags to libtiff, which writes the directory to the file later, at the latest on
// closing.
void LibTiff::WriteHeader() {
    if (m_tiff == nullptr) {
        throw pd::PdError(pd::kPdInvalid);
    }
    TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(m_width));
    TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(m_length));
    // The value must be a floating-point literal: libtiff fetches it from a variable argument list
    // as a double, and an integer there would be misread. The casts below likewise fix the
    // argument types.
    TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, 360.0);
    TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, 360.0);
    TIFFSetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(m_photometric));
    TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(m_bits));
    TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(m_samples));
}

int32_t LibTiff::Write1Line() {
    return Write1Line(m_buffer.data());
}

int32_t LibTiff::Write1Line(const uint8_t* row) {
    // In a new object m_length is 0 until SetParams, so a row written too early gives -1, as does
    // one past the last row.
    if (m_tiff == nullptr || m_row >= static_cast<uint32_t>(m_length)) {
        return -1;
    }
    const int rc = TIFFWriteScanline(m_tiff, const_cast<uint8_t*>(row), m_row, 0);
    // The row number advances even when the write failed, so later rows keep their own places in
    // the image.
    ++m_row;
    return rc;
}

// Call after SetParams: libtiff takes the number of entries to read from each array from the bits
// per sample already set, 16 for Palette4 and 256 for Palette8.
void LibTiff::SetPallet(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    if (m_tiff == nullptr) {
        throw pd::PdError(pd::kPdInvalid);
    }
    TIFFSetField(m_tiff, TIFFTAG_COLORMAP, red, green, blue);
}

// TIFFClose writes out what is still pending, including the directory, so a written file is
// complete only after this call. Clearing the pointer lets the destructor or the next Open call
// Close again without effect.
void LibTiff::Close() {
    if (m_tiff != nullptr) {
        TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
}

std::unique_ptr<LibTiff> InitLibTiff() {
    return std::make_unique<LibTiff>();
}

std::unique_ptr<LibTiffR> InitLibtiffTiffR() {
    return std::make_unique<LibTiffR>();
}

} // namespace hl::genB

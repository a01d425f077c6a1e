/*
 * Builds the byte records that start and end a print job and writes the job file in three phases:
 * header, rasters, footer. WriteHeader and WriteFooter each open the file, run two write steps and
 * close it again, while startRaster keeps it open until AfterRasterOutput. In between, WriteData
 * copies each line into a buffer owned by the band weaver, whose output returns through
 * RasterOutput to the same file. m_weaver doubles as the state flag: while it is null, WriteData
 * passes its bytes straight to the file. m_writeFailed carries a disk error out of the weaver's
 * callback to the methods that report it.
 */
#include "road/CCreatePrn.h"

#include "common/JobStream.h"
#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace hl::road {

namespace {

// The operating-system name the headers carry.
constexpr std::string_view kOsName = "Mac OS X";

constexpr uint8_t kNull3[3] = {0, 0, 0};
// ESC 01, "@KVQ 1284.4", LF, "@KVQ" and five blanks, LF.
constexpr char kEeCommand[] = "\x1B\x01@KVQ 1284.4\n@KVQ     \n";
// sizeof counts the terminating zero, which must not reach the file; writeHeaderPRV subtracts it
// in the same way.
static_assert(sizeof kEeCommand - 1 == 24);

// The job end: ESC @, remote mode, IR 00 02, JE 00, LD, end of remote mode.
Bytes JobEnd() {
    Bytes b(std::begin(INITIALLIZE), std::end(INITIALLIZE));
    b.insert(b.end(), std::begin(kRemoteStart), std::end(kRemoteStart));
    for (const Bytes& r : {RemoteRecord("IR", {0x00, 0x02}), RemoteRecord("JE", {0x00}),
                           RemoteRecord("LD", {})}) {
        b.insert(b.end(), r.begin(), r.end());
    }
    b.insert(b.end(), std::begin(kRemoteEnd), std::end(kRemoteEnd));
    return b;
}

// The media a job prints on a paper path: {media id, paper path, media id sent}.
struct MediaChange {
    uint32_t media;
    uint32_t paperPath;
    uint32_t sent;
};
constexpr MediaChange kPpMediaChg[] = {{2, 3, 12}, {12, 1, 2}, {12, 2, 2}};

constexpr int32_t kDotMode1Bit = 213;
constexpr int32_t kDotMode2Bit = 233;

} // namespace

// The record is the two name letters, the data length with its low byte first, then the data. "IR"
// with 00 02 becomes 49 52 02 00 00 02; a record without data is four bytes long.
Bytes RemoteRecord(const char (&name)[3], std::span<const uint8_t> data) {
    Bytes b(4 + data.size());
    b[0] = uint8_t(name[0]);
    b[1] = uint8_t(name[1]);
    b[2] = uint8_t(data.size() & 0xFF);
    b[3] = uint8_t(data.size() >> 8);
    std::copy(data.begin(), data.end(), b.begin() + 4);
    return b;
}

// The list's bytes live until the call ends, and the span form copies them into its result, so
// viewing them here is enough.
Bytes RemoteRecord(const char (&name)[3], std::initializer_list<uint8_t> data) {
    return RemoteRecord(name, std::span<const uint8_t>(data.begin(), data.size()));
}

// The length comes from the string's size, so zero bytes inside the data are kept; the job records
// below rely on this.
Bytes TextRecord(const char (&name)[3], const std::string& data) {
    return RemoteRecord(name, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

void Append(Bytes& to, std::span<const uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

std::string BlankPadded(std::string_view text, size_t width) {
    std::string field(width, ' ');
    std::copy_n(text.begin(), std::min(width, text.size()), field.begin());
    return field;
}

std::string ResolutionText(uint32_t hRes, uint32_t vRes) {
    return std::to_string(static_cast<int32_t>(hRes)) + "x" +
           std::to_string(static_cast<int32_t>(vRes));
}

Bytes JobStartRecord(const std::string& resolution) {
    return TextRecord("JS", std::string(3, '\0') + std::string(kJobName) + " " + resolution +
                                std::string(1, '\0'));
}

Bytes JobNameRecord(const std::string& resolution) {
    // The explicit count of 6 is needed: the literal begins with a zero byte, and without the
    // count the string would come out empty.
    return TextRecord("JH", std::string("\0\x02\0\0\0\0", 6) + std::string(kJobName) + " " +
                                resolution);
}

Bytes JobUserRecord() {
    return TextRecord("JU", std::string(3, '\0') + std::string(kJobName));
}

Bytes JobLanguageSwitch() {
    const std::string text = std::string(3, '\0') + kEeCommand;
    return Bytes(text.begin(), text.end());
}

// The table is searched once and a result is not looked up again: media 2 on path 3 is sent as 12,
// and media 12 on path 1 as 2. A pair without a row, such as media 2 on path 1, keeps its id.
uint32_t MediaIdSent(uint32_t media, uint32_t paperPath) {
    for (const MediaChange& row : kPpMediaChg) {
        if (row.media == media && row.paperPath == paperPath) {
            return row.sent;
        }
    }
    return media;
}

std::string GetHostName() {
    char name[1024] = {};
    // One byte less than the buffer is offered, so the last zero stays and the name is terminated
    // even when it fills the rest.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

int GetOSVersionString(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, kOsName.data(), std::min<size_t>(size, kOsName.size()));
    return 1;
}

// Searches backwards for the last CR followed by a form feed and keeps everything up to and
// including that CR. For 41 0D 0C 42 0D 0C the match is at index 4 and the length is 5; an earlier
// pair stays in. Without a pair, or with fewer than two bytes, the whole file counts.
std::size_t NozzlePatternLength(std::span<const uint8_t> file) {
    constexpr uint8_t kCR = 0x0D;
    constexpr uint8_t kFormFeed = 0x0C;
    for (std::size_t pos = file.size() >= 2 ? file.size() - 1 : 0; pos-- > 0;) {
        if (file[pos] == kCR && file[pos + 1] == kFormFeed) {
            return pos + 1;
        }
    }
    return file.size();
}

// `out` changes only on success, so a caller's bytes survive a failed load. An oversized file is
// reported as invalid, and a read error other than lack of memory as a missing resource.
PdCode LoadNozzlePattern(const std::filesystem::path& file, Bytes& out) {
    std::error_code ec;
    auto bytes = ReadRegularFile(file, pd::kMaxBundleFileBytes, ec);
    if (!bytes) {
        if (ec == std::errc::file_too_large) {
            return kPdInvalid;
        }
        return ec == std::errc::not_enough_memory ? kPdNoMemory : kPdMissingResource;
    }
    out = std::move(*bytes);
    out.resize(NozzlePatternLength(out));
    return kPdOk;
}

CCreatePrn::CCreatePrn(const JobRequest& request, std::filesystem::path file,
                       uint16_t jobControl)
    : m_request(request), m_path(std::move(file)), m_jobControl(jobControl) {}

// Closes a file that a failed raster left open. The members go after this body, so the stream's
// buffer still exists while fclose writes out the rest.
CCreatePrn::~CCreatePrn() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

PdCode CCreatePrn::OpenPrn(const char* mode) {
    if (m_file != nullptr) {
        return kPdFailure;
    }
    if (m_path.empty() || mode == nullptr) {
        return kPdInvalid;
    }
    // With a job descriptor only the mode's first letter counts: "w" empties the file and rewinds,
    // anything else moves to the end. Without one, fopen applies the mode to the path.
    if (m_jobFile != pd::kNoJobFile) {
        const bool restart = mode[0] == 'w';
        // An empty file (the job's first opening) is not truncated: truncating marks the file
        // on ext4 to have its data written out in full when it is closed.
        struct stat now {};
        if (restart && (::fstat(m_jobFile, &now) != 0 ||
                        (now.st_size != 0 && ::ftruncate(m_jobFile, 0) != 0) ||
                        ::lseek(m_jobFile, 0, SEEK_SET) != 0)) {
            return kPdOpenFailed;
        }
        if (!restart && ::lseek(m_jobFile, 0, SEEK_END) < 0) {
            return kPdOpenFailed;
        }
        m_file = pd::OpenJobStream(m_jobFile, m_path.string());
    } else {
        m_file = std::fopen(m_path.c_str(), mode);
    }
    if (m_file == nullptr) {
        return kPdOpenFailed;
    }
    // The writers hand the raster over in pieces of a few hundred bytes.
    pd::BufferJobStream(m_file, m_streamBuffer);
    return kPdOk;
}

PdCode CCreatePrn::ClosePrn() {
    if (m_file == nullptr) {
        return kPdFailure;
    }
    // fclose writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even when it fails, hence the pointer is cleared either way, and the buffer is released
    // only afterwards.
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    m_streamBuffer.reset();
    return closed == 0 ? kPdOk : kPdFlushFailed;
}

PdCode CCreatePrn::Flush() {
    if (m_file == nullptr) {
        return kPdInvalid;
    }
    return std::fflush(m_file) == 0 ? kPdOk : kPdFlushFailed;
}

PdCode CCreatePrn::writeFunc(const uint8_t* bytes, size_t length) {
    if (m_file == nullptr || bytes == nullptr || length == 0) {
        return kPdInvalid;
    }
    return std::fwrite(bytes, 1, length, m_file) == length ? kPdOk : kPdFlushFailed;
}

// The weaver's output callback. The flag outlives the call, so that later methods can tell a
// failed write from the weaver's other failures; unlike writeFunc, a length of zero succeeds.
bool CCreatePrn::RasterOutput(const uint8_t* bytes, size_t length) {
    if (m_file == nullptr || std::fwrite(bytes, 1, length, m_file) != length) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

PdCode CCreatePrn::writeHeaderPRV() {
    if (m_jobControl == 0) {
        return kPdOk;
    }
    for (size_t i = 0; i < kMagicBytes; ++i) {
        if (std::fputc(kMagic, m_file) == EOF) {
            return kPdFlushFailed;
        }
    }
    PdCode code = writeFunc(kNull3);
    if (code == kPdOk) {
        code = writeFunc(reinterpret_cast<const uint8_t*>(kEeCommand), sizeof kEeCommand - 1);
    }
    return code == kPdOk ? writeFunc(INITIALLIZE) : code;
}

PdCode CCreatePrn::writeHeaderRMT() {
    if (m_jobControl == 0) {
        return kPdOk;
    }
    Bytes header;
    if (const PdCode code = setHeaderRMT(header); code != kPdOk) {
        return code;
    }
    // writeFunc rejects a length of zero, so an empty header has to be passed over here.
    return header.empty() ? kPdOk : writeFunc(header);
}

PdCode CCreatePrn::writeFooterRMT() { return m_jobControl != 0 ? writeFunc(JobEnd()) : kPdOk; }

// Runs both steps between an open and a close, and no path leaves the file open. The first
// failure's code is returned and the result of the cleanup close is dropped; on success the
// close's own result counts, since it may report a late write error. An exception, such as a
// failed allocation while a record is built, becomes kPdFailure.
PdCode CCreatePrn::framed(const char* mode, PdCode (CCreatePrn::*first)(),
                          PdCode (CCreatePrn::*second)()) {
    PdCode code = kPdFailure;
    try {
        code = OpenPrn(mode);
        if (code == kPdOk) {
            code = (this->*first)();
        }
        if (code == kPdOk) {
            code = (this->*second)();
        }
        if (code == kPdOk) {
            return ClosePrn();
        }
    } catch (...) {
        code = kPdFailure;
    }
    if (m_file != nullptr) {
        ClosePrn();
    }
    return code;
}

PdCode CCreatePrn::WriteHeader() {
    return framed("wb", &CCreatePrn::writeHeaderPRV, &CCreatePrn::writeHeaderRMT);
}

PdCode CCreatePrn::WriteFooter() {
    return framed("ab", &CCreatePrn::writeFooterPRV, &CCreatePrn::writeFooterRMT);
}

PdCode CCreatePrn::PreviousRasterOutput(const pd::HT_INFO*, const RasterMode*, float, float) {
    return kPdOk;
}

int32_t FeedLength360(int32_t rasters, uint32_t vRes) {
    if (vRes == 0 || rasters <= 0) {
        return 0;
    }
    // Rounds up to whole 1/360 inch units: 5 rasters at 720 give (1800 + 719) / 720 = 3, where the
    // exact value is 2.5. The 64-bit product keeps large raster counts from overflowing before the
    // division.
    return static_cast<int32_t>((int64_t(rasters) * 360 + vRes - 1) / vRes);
}

int32_t CCreatePrn::leftMarginDots() const {
    // Both the product and the quotient drop their fractions, so merging the steps could shift the
    // margin by a dot. At 360 dpi a margin of 3 gives 1080, then 42.5, then 42.
    const auto product = static_cast<int32_t>(m_request.hRes * m_request.leftMargin);
    return static_cast<int32_t>(static_cast<float>(product) / 25.4f);
}

// Selects and checks the weave before opening the file, so an unsupported resolution leaves the
// file untouched. Each failure after the weaver is created resets it, because WriteData and
// AfterRasterOutput take a non-null m_weaver to mean that a raster is running.
PdCode CCreatePrn::startRaster(const pd::HT_INFO& ht, const RasterMode& mode, bw::BwInit init) {
    const bw::MwSet* set = bw::SelectMwSet("reef");
    try {
        m_weaver = std::make_unique<bw::BandWeaver>();
    } catch (const std::bad_alloc&) {
        return kPdNoMemory;
    }
    const bw::MwSelect* entry = set == nullptr ? nullptr : m_weaver->SelectMw(set->list, "reef");
    if (entry == nullptr || bw::CheckMwVres(*entry, static_cast<int32_t>(m_request.vRes)) == 0) {
        m_weaver.reset();
        return kPdInvalid;
    }
    m_width = ht.word[pd::kHtMaxWidth];
    if (const PdCode code = OpenPrn("ab"); code != kPdOk) {
        m_weaver.reset();
        return code;
    }
    init.width = m_width;
    init.hres = static_cast<int32_t>(m_request.hRes);
    init.vres = static_cast<int32_t>(m_request.vRes);
    init.planes = init.planes > 0 ? init.planes : kPlanes;
    m_planeCount = init.planes;
    init.dotMode = mode.outputBit == 1 ? kDotMode1Bit : kDotMode2Bit;
    // The callback holds `this`, so the object must stay at its address for as long as the weaver
    // lives.
    init.out = [this](const uint8_t* bytes, size_t length) { return RasterOutput(bytes, length); };
    init.dotSize = mode.dotSize;
    init.leftDots = leftMarginDots();
    init.weaveType = entry->type;
    init.bidirectional = m_request.bidirectional ? 1 : 0;
    // A word of 0 gives one set and 1 gives two; negative values are raised to one.
    init.bufsets = std::max(1, ht.word[pd::kHtTwoLines] + 1);
    if (m_weaver->Init(init) != kPdOk) {
        const bool written = m_writeFailed;
        m_weaver.reset();
        ClosePrn();
        return written ? kPdFlushFailed : kPdFailure;
    }
    m_lineBytes = (m_width + 7) / 8;
    m_pBandBuffer = m_weaver->GetBuffer();
    if (m_pBandBuffer == nullptr) {
        m_weaver.reset();
        ClosePrn();
        return kPdNoMemory;
    }
    // Begin comes after the last failure exit, so the optional receiver is started only for a
    // raster that really runs, and before any Add.
    if (m_planes != nullptr) {
        m_planes->Begin({m_planeCount, m_width, mode.outputBit == 1 ? 1 : 2, 0,
                         static_cast<int32_t>(m_request.hRes),
                         static_cast<int32_t>(m_request.vRes)});
    }
    return kPdOk;
}

PdCode CCreatePrn::WriteData(const uint8_t* line, size_t length) {
    if (line == nullptr) {
        return kPdInvalid;
    }
    if (!m_weaver) {
        // The base form: the bytes as they are.
        return writeFunc(line, length);
    }
    if (m_writeFailed) {
        return kPdFlushFailed;
    }
    if (m_pBandBuffer == nullptr) {
        return kPdNoMemory;
    }
    // A line longer than the generator's line buffer would overrun it.
    const size_t capacity = size_t(m_weaver->LineSize()) * size_t(m_planeCount);
    if (length > capacity) {
        return kPdInvalid;
    }
    if (m_planes != nullptr) {
        m_planes->Add(line, length);
    }
    std::memcpy(m_pBandBuffer, line, length);
    // Clears the rest of the buffer so that no stale dots print after a short line. With a line
    // size of 360 and 4 planes, a line of 1080 bytes leaves 360 to clear.
    std::memset(m_pBandBuffer + length, 0, capacity - length);
    // Out returns the buffer for the next line, so the pointer must be taken anew after every
    // call.
    m_pBandBuffer = m_weaver->Out(m_pBandBuffer, m_width);
    if (m_pBandBuffer == nullptr) {
        // A full disk is a write failure, not a want of memory.
        return m_writeFailed ? kPdFlushFailed : kPdNoMemory;
    }
    return kPdOk;
}

PdCode CCreatePrn::AfterRasterOutput() {
    if (!m_weaver) {
        return kPdOk;
    }
    // Flush sends the remaining bands through RasterOutput, so it must run while the file is open.
    // The buffer pointer came from the weaver and is dropped with it.
    const PdCode flushed = m_weaver->Flush();
    m_weaver.reset();
    m_pBandBuffer = nullptr;
    if (flushed != kPdOk || m_writeFailed) {
        return kPdFlushFailed; // the file stays open: the driver closes it
    }
    return ClosePrn();
}

} // namespace hl::road

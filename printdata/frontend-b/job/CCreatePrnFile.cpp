/*
 * Builds the bytes that stand before and after the raster in a printer job file and writes them at
 * the current offset of an open descriptor. SetHedder turns the request into per-job copies of the
 * command templates, and HeaderBytes joins those copies with the constant commands, so SetHedder
 * has to run first. FooterBytes works from the request and, for a nozzle check, from the pattern
 * that GetNozzlePtrnData loads into m_pattern. Both blocks are composed whole in memory before the
 * write.
 */
#include "frontend-b/job/CCreatePrnFile.h"

#include "foundation/Portability.h"
#include "road/CCreatePrn.h"
#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace hl::genB {

namespace {

using Bytes = std::vector<uint8_t>;

// Command templates.
const Bytes kNull = {0x00, 0x00, 0x00};
const Bytes kEECommand = {0x1B, 0x01, '@', 'K', 'V', 'Q', ' ', '1', '2', '8', '4', '.',
                          '4',  0x0A, '@', 'K', 'V', 'Q', ' ', ' ', ' ', ' ', ' ', 0x0A};
const Bytes INITIALLIZE = {0x1B, 0x40};
const Bytes kRemoteStart = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
const Bytes kRemoteEnd = {0x1B, 0x00, 0x00, 0x00};
const Bytes kTI = {'T', 'I', 0x08, 0x00, 0x00};
const Bytes kJSHead = {'J', 'S', 0x14, 0x00, 0x00, 0x00, 0x00}; // then the job name
const Bytes kJHHead = {'J', 'H', 0x16, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
const Bytes kSNPaperFeed = {'S', 'N', 0x01, 0x00, 0x00};
const Bytes kPM = {'P', 'M', 0x02, 0x00, 0x00, 0x00};
const Bytes kDP = {'D', 'P', 0x02, 0x00, 0x00, 0x00};
const Bytes kIR = {'I', 'R', 0x02, 0x00, 0x00, 0x03};
const Bytes kIREnd = {'I', 'R', 0x02, 0x00, 0x00, 0x02};
const Bytes kMI = {'M', 'I', 0x04, 0x00, 0x00, 0x01, 0x00, 0x00};       // m at 6
const Bytes kUSBottomMargin = {'U', 'S', 0x03, 0x00, 0x00, 0x00, 0x00}; // b at 6
const Bytes kUSPratenGap = {'U', 'S', 0x03, 0x00, 0x00, 0x01, 0x00};
const Bytes kUSPratenFlug = {'U', 'S', 0x03, 0x00, 0x00, 0x02, 0x01};
const Bytes kDR = {'D', 'R', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kEXPaper = {'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}; // e at 9
const Bytes kFP = {'F', 'P', 0x03, 0x00, 0x00, 0x00, 0x00};
const Bytes kPP = {'P', 'P', 0x03, 0x00, 0x00, 0x00, 0x00}; // p0 at 5, p1 at 6
const Bytes kLD = {'L', 'D', 0x00, 0x00};
const Bytes kJE = {'J', 'E', 0x01, 0x00, 0x00};
const Bytes kGMode = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01};
// The last two bytes, 0x40 0x0B, are 2880 in little-endian order, the same number as
// kBaseResolution, so the two must change together.
const Bytes kPageU = {0x1B, 0x28, 0x55, 0x05, 0x00, 0x00, 0x00, 0x00, 0x40, 0x0B}; // P V H at 5
const Bytes INJI = {0x1B, 0x55, 0x00};                                            // u at 2
const Bytes kMWMode = {0x1B, 0x28, 0x69, 0x01, 0x00, 0x00};
const Bytes kEM = {0x1B, 0x19, 0x31};
const Bytes kDotSize = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x12};
const Bytes kColorCommand = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02};
const Bytes kFF = {0x0C};
// This and the next three templates end at the length field; FooterBytes must append exactly that
// many bytes, 8 as two 32-bit values or 4 as one.
const Bytes kPageFormatRelV = {0x1B, 0x28, 0x63, 0x08, 0x00};
const Bytes kPageLengthRelV = {0x1B, 0x28, 0x43, 0x04, 0x00};
const Bytes kPaperSizeRelV = {0x1B, 0x28, 0x53, 0x08, 0x00};
const Bytes kRelativeVerticalNum = {0x1B, 0x28, 0x76, 0x04, 0x00};

// The resolution the raster unit is counted in.
constexpr uint32_t kBaseResolution = 2880;

void Append(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Low byte first: 650 is 0x0000028A and goes out as 8A 02 00 00.
void AppendU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Works on a copy, so the shared template stays unchanged. An offset outside the template makes
// at() throw, which SetPrnFileHedder reports as kPdFailure.
Bytes Patched(const Bytes& tmpl, std::initializer_list<std::pair<std::size_t, uint8_t>> at) {
    Bytes b = tmpl;
    for (const auto& [offset, value] : at) {
        b.at(offset) = value;
    }
    return b;
}

std::tm LocalNow() {
    std::tm t{};
    _OSlocaltime(&t, std::time(nullptr));
    return t;
}

// Writes the bytes at the open job file's offset.
PdCode WriteTo(int job, const Bytes& bytes) {
    if (job < 0) {
        return kPdWriteFailed;
    }
    // WriteAll's result is true on failure, hence the order of the two codes.
    return WriteAll(job, bytes) ? kPdFlushFailed : kPdOk;
}

} // namespace

// An empty clock, the default, falls back to LocalNow. The model is held by reference and must
// outlive the writer.
CCreatePrnFile::CCreatePrnFile(const FrontendBModel& model, Clock clock)
    : m_model(model), m_clock(clock ? std::move(clock) : Clock(&LocalNow)) {}

PdCode CCreatePrnFile::SetHedder(const JobRequest& request) {
    if (request.hRes == 0 || request.vRes == 0) {
        return kPdInvalid;
    }
    char text[32];
    // Horizontal comes first, as in 720x1440. Two signed 32-bit numbers and the x take at most 23
    // characters, so the text fits the buffer.
    const int n = std::snprintf(text, sizeof text, "%dx%d", static_cast<int32_t>(request.hRes),
                                static_cast<int32_t>(request.vRes));
    const std::size_t name = std::min<std::size_t>(std::strlen(m_model.jobName), 16);

    // Job start: the name, then the text written over the template's closing NUL, then a NUL.
    m_jobStart = kJSHead;
    m_jobStart.insert(m_jobStart.end(), m_model.jobName, m_model.jobName + name);
    m_jobStart.insert(m_jobStart.end(), text, text + n);
    m_jobStart.push_back(0);
    // The length leaves out the two letters and the length field itself. A 16-byte name with
    // 720x720 makes 7 + 16 + 7 + 1 = 31 bytes, so 27 is stored.
    m_jobStart[2] = static_cast<uint8_t>(m_jobStart.size() - 4);
    // Job name: the name and the text.
    m_jobName = kJHHead;
    m_jobName.insert(m_jobName.end(), m_model.jobName, m_model.jobName + name);
    m_jobName.insert(m_jobName.end(), text, text + n);
    m_jobName[2] = static_cast<uint8_t>(m_jobName.size() - 4);

    const auto paperPath = static_cast<uint32_t>(request.paperPath);
    const uint8_t p0 = static_cast<uint8_t>(paperPath);
    const uint8_t p1 = static_cast<uint8_t>(paperPath >> 8);
    // 259 is 0x0103, so low byte 3 and high byte 1 together mean that path.
    const bool path259 = p0 == 0x03 && p1 == 0x01;
    m_mi = Patched(kMI, {{6, static_cast<uint8_t>(request.media)}});
    m_pp = Patched(kPP, {{5, p0}, {6, p1}});
    m_exPaper = Patched(kEXPaper, {{9, path259 ? 1 : 0}});
    m_bottomMargin = Patched(kUSBottomMargin, {{6, request.nozzleCheck() && !path259 ? 2 : 0}});
    // Whole quotients of the base resolution: 720 dpi gives 4 and 1440 dpi gives 2. The cast keeps
    // one byte, which holds the quotient from 12 dpi upwards; above 2880 dpi it is 0.
    const auto v = static_cast<uint8_t>(kBaseResolution / request.vRes);
    const auto h = static_cast<uint8_t>(kBaseResolution / request.hRes);
    m_pageu = Patched(kPageU, {{5, v}, {6, v}, {7, h}});
    m_inji = Patched(INJI, {{2, request.bidirectional ? 0 : 1}});
    return kPdOk;
}

std::vector<uint8_t> CCreatePrnFile::TimeRecord(const std::tm& t) {
    Bytes out = kTI;
    // The tm fields count years from 1900 and months from 0. The year goes high byte first, unlike
    // the record lengths: 2024 is sent as 07 E8.
    const int year = t.tm_year + 1900;
    out.push_back(static_cast<uint8_t>(year >> 8));
    out.push_back(static_cast<uint8_t>(year));
    out.push_back(static_cast<uint8_t>(t.tm_mon + 1));
    out.push_back(static_cast<uint8_t>(t.tm_mday));
    out.push_back(static_cast<uint8_t>(t.tm_hour));
    out.push_back(static_cast<uint8_t>(t.tm_min));
    out.push_back(static_cast<uint8_t>(t.tm_sec));
    return out;
}

// The request is not read: the job's values come from the members SetHedder filled, and before
// that call their records would be absent.
std::vector<uint8_t> CCreatePrnFile::HeaderBytes(const JobRequest&) const {
    Bytes out;
    for (const Bytes* b : {&kNull, &kEECommand, &INITIALLIZE, &INITIALLIZE, &kRemoteStart}) {
        Append(out, *b);
    }
    Append(out, TimeRecord(m_clock()));
    for (const Bytes* b : {&m_jobStart, &m_jobName, &kSNPaperFeed, &kRemoteEnd, &kNull, &kEECommand,
                           &INITIALLIZE, &INITIALLIZE, &kRemoteStart, &kPM}) {
        Append(out, *b);
    }
    // The clock is read again for the second remote-mode block, so the two time records of one
    // header can differ.
    Append(out, TimeRecord(m_clock()));
    for (const Bytes* b : {&kDP, &kIR, &kSNPaperFeed, &m_mi, &m_bottomMargin, &kUSPratenGap,
                           &kUSPratenFlug, &kDR, &m_exPaper, &kFP, &m_pp, &kRemoteEnd, &kGMode,
                           &m_pageu, &m_inji, &kMWMode, &kEM, &kDotSize, &kColorCommand}) {
        Append(out, *b);
    }
    return out;
}

PdCode CCreatePrnFile::SetPrnFileHedder(const JobRequest& request, int job) {
    try {
        if (const PdCode code = SetHedder(request); code != kPdOk) {
            return code;
        }
        return WriteTo(job, HeaderBytes(request));
    } catch (...) {
        return kPdFailure;
    }
}

PdCode CCreatePrnFile::SetTimer(std::FILE* file) {
    if (file == nullptr) {
        return kPdInvalid;
    }
    const Bytes record = TimeRecord(m_clock());
    return FWriteFunc(record.data(), record.size(), file);
}

PdCode CCreatePrnFile::FWriteFunc(const void* bytes, std::size_t length, std::FILE* file) {
    if (file == nullptr || bytes == nullptr) {
        return kPdInvalid;
    }
    // An item size of 1 makes fwrite return a byte count. Success means the stream took the bytes;
    // buffered ones may still be waiting.
    return std::fwrite(bytes, 1, length, file) == length ? kPdOk : kPdFlushFailed;
}

std::size_t CCreatePrnFile::PatternLength(std::span<const uint8_t> file) {
    return road::NozzlePatternLength(file);
}

PdCode CCreatePrnFile::GetNozzlePtrnData(const uint8_t** data, std::size_t* length,
                                         const char* resourceFolder) {
    if (data == nullptr || length == nullptr || resourceFolder == nullptr) {
        return kPdInvalid;
    }
    std::string path = resourceFolder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += kNozzlePatternName;
    m_pattern.clear();
    try {
        std::error_code ec;
        auto bytes = ReadRegularFile(path, pd::kMaxBundleFileBytes, ec);
        if (!bytes) {
            // A file over the size limit counts as invalid; every other failed read is reported as
            // a missing resource.
            return ec == std::errc::file_too_large ? kPdInvalid : kPdMissingResource;
        }
        m_pattern = std::move(*bytes);
    } catch (const std::bad_alloc&) {
        return kPdNoMemory;
    }
    *data = m_pattern.data();
    *length = PatternLength(m_pattern);
    // The caller only borrows the bytes, which last until the next load, FreeNozzlePtrnData or the
    // end of the writer.
    return kPdOk;
}

std::vector<uint8_t> CCreatePrnFile::FooterBytes(const JobRequest& request,
                                                 std::span<const uint8_t> pattern) const {
    Bytes out;
    if (request.nozzleCheck()) {
        uint32_t d = 0;
        if (request.paperPath == PaperPath::Sheet) {
            // Off the table, the height is the vertical resolution itself, that is, one inch of
            // rasters.
            d = request.vRes;
        } else {
            // Without a matching row d stays 0, and if rows share a resolution the last one wins.
            for (const PatternHeight& row : m_model.patternHeights) {
                if (row.v_res == request.vRes) {
                    d = row.height;
                }
            }
        }
        // The page is set to d + 10 before the move down by d and the pattern. With a table height
        // of 640, the page values are 650 and the move is 640.
        Append(out, kPageFormatRelV);
        AppendU32(out, 0);
        AppendU32(out, d + 10);
        Append(out, kPageLengthRelV);
        AppendU32(out, d + 10);
        Append(out, kPaperSizeRelV);
        AppendU32(out, 0);
        AppendU32(out, d + 10);
        Append(out, kRelativeVerticalNum);
        AppendU32(out, d);
        out.insert(out.end(), pattern.begin(), pattern.end());
    }
    if (request.formFeed()) {
        Append(out, kFF);
    }
    for (const Bytes* b : {&INITIALLIZE, &kRemoteStart, &kIREnd, &kLD, &kRemoteEnd, &INITIALLIZE,
                           &kRemoteStart, &kLD, &kJE, &kRemoteEnd}) {
        Append(out, *b);
    }
    return out;
}

PdCode CCreatePrnFile::SetPrnFileFotter(const JobRequest& request, const char* resourceFolder,
                                        int job) {
    try {
        std::span<const uint8_t> pattern;
        if (request.nozzleCheck()) {
            const uint8_t* data = nullptr;
            std::size_t length = 0;
            if (const PdCode code = GetNozzlePtrnData(&data, &length, resourceFolder);
                code != kPdOk) {
                return code;
            }
            pattern = {data, length};
        }
        const PdCode code = WriteTo(job, FooterBytes(request, pattern));
        // The span points into m_pattern, so the pattern may be released only after FooterBytes
        // has copied it.
        FreeNozzlePtrnData();
        return code;
    } catch (...) {
        FreeNozzlePtrnData();
        return kPdFailure;
    }
}

} // namespace hl::genB

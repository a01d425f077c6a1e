// The chart-image side of a chart job.

#include "chart/ChartJob.h"

#include "chart/MHLMakeTiff.h"
#include "foundation/DateTime.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "interfaces/HTMWProtocol.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace hl {

// Turns an instrument's chart description, a chain of binary records in one block, into a chart
// image file. MakeChartImage runs the steps in order: output path into the header, replacement
// entry chosen inside the block, logo and comment records built as a second block, both blocks
// joined and relinked, composer run. The first step that yields a code other than kJobOK ends the
// run. The block is edited in place and freed at the end, so the header must already hold a
// malloc'd copy, as CopyChartBlock makes.
int GetHTMWErrorCode(int32_t pluginResult) {
    switch (pluginResult) {
    case kHTMWOK:
        return kJobOK;
    case kHTMWMissingResource:
        return kJobNoPlugIn;
    case kHTMWNoMemory:
        return kJobNoMemory;
    case kHTMWAborted:
        return kJobPlugInOther;
    case kHTMWFlushFailed:
    case kHTMWWriteFailed:
        return kJobPlugInWrite;
    case kHTMWReadFailed:
    case kHTMWOpenFailed:
        return kJobPlugInFile;
    case kHTMWDiskFull:
        return kJobDiskFull;
    case kHTMWInvalid:
        return kJobRefusedRecord;
    default:
        return kJobFailure;
    }
}

// Only a handful of codes have a key of their own; the others, such as kJobPlugInWrite and
// kJobRefusedRecord, share ERR0018. A plain cancel yields no key, while a cancel at the printer
// does.
std::optional<std::string> GetMakeTiffErrorCodeKey(int code) {
    switch (code) {
    case kJobOK:
    case kJobCancelled:
        return std::nullopt;
    case kJobNoPlugIn:
        return "ERR0000";
    case kJobNoMemory:
        return "ERR0002";
    case kJobDiskFull:
        return "ERR0030";
    case kJobCancelledAtPrinter:
        return "ERR0038";
    default:
        return "ERR0018";
    }
}

std::filesystem::path ChartImagePath(std::error_code& ec) {
    const std::filesystem::path folder = PrivateTempFolder(ec);
    if (ec) {
        return {};
    }
    return folder / kChartImageName;
}

// Clearing the pointer makes a second call harmless, since free accepts null. The block must come
// from malloc or calloc.
void ReleaseChartBlock(SDataHeader& header) {
    std::free(header.m_pucData);
    header.m_pucData = nullptr;
    header.m_ulDataSize = 0;
}

// The old pointer is overwritten without being freed because the block belongs to the plug-in. On
// failure the header still points at that foreign block, so it must not be passed to
// ReleaseChartBlock then.
int CopyChartBlock(SDataHeader& header) {
    const uint32_t size = header.m_ulDataSize;
    if (size == 0 || header.m_pucData == nullptr) {
        return kJobFailure;
    }
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy == nullptr) {
        return kJobNoMemory;
    }
    std::memcpy(copy, header.m_pucData, size);
    header.m_pucData = copy;
    return kJobOK;
}

int SetChartOutputPath(SDataHeader& header, const std::filesystem::path& path) {
    const std::string& text = path.native();
    // A zero byte inside the path would end the text early for whoever reads the field as a C
    // string, so such a path is refused just like an empty or too long one.
    if (text.empty() || text.find('\0') != std::string::npos ||
        !CopyWholeTextField(header.m_szOutTiffPath, text)) {
        return kJobFailure;
    }
    return kJobOK;
}

namespace {

// Visits every record head of the chain from `first` (offsets relative to `base`); each next
// record must start after the current one and inside the block. False for a malformed chain.
template <typename Visit>
bool WalkChain(std::span<uint8_t> block, std::size_t first, Visit&& visit) {
    // Links count from `first`, not from the record that holds them: with `first` 0, a link of 40
    // leads to offset 40, and a link of 100 found there leads to offset 100, not 140. A link of 0
    // ends the chain.
    std::size_t offset = first;
    for (;;) {
        const std::optional<SRecordHead> head = ParseRecordHead(block, offset);
        if (!head) {
            return false;
        }
        bool stop = false;
        // The visitor has two ways to end the walk: returning false marks the chain as malformed,
        // setting `stop` ends it with success. `head` was read before the visit, so a visitor that
        // rewrites the record's link does not redirect the walk.
        if (!visit(offset, *head, stop)) {
            return false;
        }
        if (stop || head->m_ulNext == 0) {
            return true;
        }
        // Demanding a strictly larger link guarantees that the loop ends, even for a chain that
        // points back at itself. In a block of 200 bytes, a record at 40 may link to 41 up to 199;
        // 40, 24 and 200 are refused.
        if (head->m_ulNext <= offset - first || first + head->m_ulNext >= block.size()) {
            return false;
        }
        offset = first + head->m_ulNext;
    }
}

// The text of a value, numbers written out; empty for anything else or no value.
std::string NumberText(const Value* v) {
    if (v == nullptr) {
        return {};
    }
    if (const std::string* text = v->asText()) {
        return *text;
    }
    if (const int64_t* i = v->asInteger()) {
        return std::to_string(*i);
    }
    if (const double* d = v->asReal()) {
        char buffer[64];
        // Fifteen significant digits keep decimal fractions readable: 0.1 is written as 0.1, where
        // seventeen digits would give 0.10000000000000001. Trailing zeros are dropped, so 23.50
        // becomes 23.5.
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return {};
}

// A malloc'd copy of the bytes, padded with zero bytes to `size`.
void* MallocPadded(const void* bytes, std::size_t length, std::size_t size) {
    // At least one byte is requested, so a null result means lack of memory and not an empty size.
    // The caller must keep `length` within `size`, as the copy is not cut.
    void* p = std::calloc(size == 0 ? 1 : size, 1);
    if (p != nullptr && length > 0) {
        std::memcpy(p, bytes, length);
    }
    return p;
}

} // namespace

// The choice is recorded by writing an index into the block itself, which is why the header must
// not point at the plug-in's memory here.
int SelectReplacementEntry(SDataHeader& header, uint32_t resH, uint32_t resV) {
    if (header.m_pucData == nullptr || header.m_ulDataSize == 0) {
        return kJobFailure;
    }
    const std::span<uint8_t> block(header.m_pucData, header.m_ulDataSize);
    bool selected = false;
    const bool wellFormed =
        WalkChain(block, 0, [&](std::size_t offset, const SRecordHead& head, bool& stop) {
            if (head.m_usType != kRecordRepTable) {
                return true;
            }
            SRepInfoTable table;
            // A replacement table that cannot be parsed fails the whole selection; the walk does
            // not go on to look for a later table.
            if (!ParseRepTable(block, offset, table)) {
                return false;
            }
            for (std::size_t i = 0; i < table.entries.size(); ++i) {
                if (table.entries[i].m_usResolutionX == resH &&
                    table.entries[i].m_usResolutionY == resV) {
                    // The index is zero-based: if a table lists 600 x 600 and then 1200 x 1200, a
                    // job at 1200 x 1200 stores 1. Both resolutions must match exactly, there is
                    // no nearest choice.
                    StoreLE16(block.data() + offset + chartrec::reptable::kIndex,
                              static_cast<uint16_t>(i));
                    selected = true;
                    // Ending the walk here leaves the index of later tables as it was. Records
                    // behind the match are not checked by this walk.
                    stop = true;
                    return true;
                }
            }
            return true;
        });
    // A well-formed chain without a matching entry is a failure too, so composing does not go
    // ahead with an index that was never chosen for the job.
    return wellFormed && selected ? kJobOK : kJobFailure;
}

// Each record is prepared as a head and a body in its own allocation; CreateTiffParam then builds
// the block from these pieces. The pieces are temporary and are given up on success as well as on
// failure.
int MakeTiffFileAddString(int32_t commentMode, const ChartAdditions& additions,
                          SDataHeader& extra) {
    // Zeroing comes before every check, so an early return leaves a header with a null block and
    // size 0.
    std::memset(&extra, 0, sizeof extra);
    const int records = commentMode < 0 ? 1 : 2;
    const std::string logoPath = additions.logoPath.native();
    if (!additions.logoPosition || !additions.textRect || logoPath.empty()) {
        return kJobFailure;
    }
    if (records == 2 && !additions.commentText) {
        return kJobFailure;
    }
    if (logoPath.size() > UINT16_MAX) {
        return kJobFailure;
    }

    // Zeroed memory matters for the error paths: pieces not yet filled when the work stops reach
    // FreeObjectAddress with null pointers and zero sizes.
    auto* pieces = static_cast<SObjectAddr*>(std::calloc(records, sizeof(SObjectAddr)));
    if (pieces == nullptr) {
        return kJobNoMemory;
    }
    int result = kJobOK;
    uint64_t total = 0;

    // The logo.
    SImageInfo image;
    image.m_stPoint = {kUnitMillimetre, additions.logoPosition->left, additions.logoPosition->top};
    image.m_ulPathSize = static_cast<uint32_t>(logoPath.size());
    const uint32_t paddedPath = GetSizeByPackingSize(image.m_ulPathSize, 2);
    // The logo's link is the offset of the comment record, which follows the logo's head and
    // padded path. With a padded path of 32 bytes it is kImageInfoSize + 32; without a comment it
    // is 0 and the chain ends at the logo.
    image.m_ulNext = records == 1 ? 0 : static_cast<uint32_t>(kImageInfoSize + paddedPath);
    // The encoders return vectors and may throw when memory runs out. Catching that here keeps
    // control on the path that frees the pieces.
    try {
        const std::vector<uint8_t> head = EncodeImageHead(image);
        pieces[0].m_pvHead = MallocPadded(head.data(), head.size(), head.size());
        pieces[0].m_ulHeadSize = static_cast<uint32_t>(head.size());
        pieces[0].m_pvBody = MallocPadded(logoPath.data(), logoPath.size(), paddedPath);
        pieces[0].m_ulBodySize = paddedPath;
        if (pieces[0].m_pvHead == nullptr || pieces[0].m_pvBody == nullptr) {
            result = kJobNoMemory;
        }
        total += head.size() + paddedPath;

        // The comment line.
        if (result == kJobOK && records == 2) {
            const std::string& comment = *additions.commentText;
            const MRDRect& box = *additions.textRect;
            if (comment.size() > UINT16_MAX) {
                result = kJobFailure;
            } else {
                STextInfo text;
                text.m_ulNext = 0;
                text.m_usFontSize = kChartCommentFontSize;
                text.m_usArrangeX = 0;
                text.m_usRotation = 0;
                text.m_stPoint = {kUnitMillimetre, box.left, box.top};
                // The record wants a size, not a second corner: a box from left 10 to right 110
                // becomes 100 mm wide.
                text.m_stSize = {kUnitMillimetre, box.right - box.left, box.bottom - box.top};
                text.m_usColorNum = additions.colorNum;
                std::memcpy(text.m_lColor, CHART_COMMENT_COLOR, sizeof text.m_lColor);
                // The stored string size includes the zero padding, so a reader must end the text
                // at its first zero byte, as the drawing code does through c_str().
                text.m_ulStringSize =
                    GetSizeByPackingSize(static_cast<uint32_t>(comment.size()), 2);
                const std::vector<uint8_t> textHead = EncodeTextHead(text);
                pieces[1].m_pvHead =
                    MallocPadded(textHead.data(), textHead.size(), textHead.size());
                pieces[1].m_ulHeadSize = static_cast<uint32_t>(textHead.size());
                // MallocPadded would hand out one byte even for size 0, so the body is skipped and
                // its pointer stays null. The check below therefore asks for a body only when the
                // size is above 0.
                if (text.m_ulStringSize > 0) {
                    pieces[1].m_pvBody =
                        MallocPadded(comment.data(), comment.size(), text.m_ulStringSize);
                    pieces[1].m_ulBodySize = text.m_ulStringSize;
                }
                if (pieces[1].m_pvHead == nullptr ||
                    (text.m_ulStringSize > 0 && pieces[1].m_pvBody == nullptr)) {
                    result = kJobNoMemory;
                }
                total += textHead.size() + text.m_ulStringSize;
            }
        }
    } catch (const std::bad_alloc&) {
        result = kJobNoMemory;
    }

    if (result == kJobOK) {
        // The header carries the expected size into CreateTiffParam, so `total` must equal the sum
        // of all head and body sizes. It fits 32 bits because both texts are limited to UINT16_MAX
        // bytes before padding.
        extra.m_ulDataSize = static_cast<uint32_t>(total);
        const int created = CreateTiffParam(&extra, pieces, records);
        if (created == kMRDNoMemory) {
            result = kJobNoMemory;
        } else if (created != kMRDOk) {
            result = kJobFailure;
        }
    }
    FreeObjectAddress(pieces, records);
    if (result != kJobOK) {
        // A failed call leaves nothing to release; MakeChartImage relies on this and sets up its
        // guard for `extra` only after success.
        extra.m_pucData = nullptr;
        extra.m_ulDataSize = 0;
    }
    return result;
}

int ComposeTiffData(SDataHeader& main, const SDataHeader& extra) {
    const uint32_t mainSize = main.m_ulDataSize;
    const uint32_t extraSize = extra.m_ulDataSize;
    if (main.m_pucData == nullptr || mainSize == 0) {
        return kJobFailure;
    }
    if (extra.m_pucData == nullptr) {
        // Nothing to add counts as success. Main then keeps its block and also its magnification
        // and extend fields, which are set only after a real join.
        return extraSize == 0 ? kJobOK : kJobFailure;
    }
    if (extraSize == 0) {
        return kJobFailure;
    }
    // The sum is taken in 64 bits because two 32-bit sizes can wrap around, which would make the
    // buffer too small for the copies below.
    const uint64_t total = uint64_t{mainSize} + extraSize;
    if (total > UINT32_MAX) {
        return kJobFailure;
    }
    // Joining happens in a fresh buffer and main is touched only after both walks succeed, so a
    // malformed chain on either side leaves main as it was.
    auto* joined = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(total)));
    if (joined == nullptr) {
        return kJobNoMemory;
    }
    std::memcpy(joined, main.m_pucData, mainSize);
    std::memcpy(joined + mainSize, extra.m_pucData, extraSize);

    // Relink: the main part's last record points at the extra part, whose offsets move by the
    // main part's size.
    const std::span<uint8_t> mainPart(joined, mainSize);
    const std::span<uint8_t> all(joined, static_cast<std::size_t>(total));
    // The walk is limited to the main part, but the new link is written through `all`. With a main
    // part of 200 bytes, the last record's 0 becomes 200, the offset of the first added record.
    bool ok = WalkChain(mainPart, 0, [&](std::size_t offset, const SRecordHead& head, bool&) {
        if (head.m_ulNext == 0) {
            return SetRecordNext(all, offset, mainSize);
        }
        return true;
    });
    if (ok) {
        const std::span<uint8_t> extraPart(joined + mainSize, extraSize);
        std::vector<std::size_t> heads;
        ok = WalkChain(extraPart, 0, [&](std::size_t offset, const SRecordHead& head, bool&) {
            if (head.m_ulNext != 0) {
                heads.push_back(offset);
            }
            return true;
        });
        for (std::size_t offset : heads) {
            // An added link of 60 becomes 260 behind a main part of 200 bytes. The last added
            // record is not in `heads`, so its 0 survives and ends the joined chain.
            const uint32_t next = LoadLE32(joined + mainSize + offset + chartrec::kNextOffset);
            SetRecordNext(all, mainSize + offset, next + mainSize);
        }
    }
    if (!ok) {
        std::free(joined);
        return kJobFailure;
    }
    // Main must own a malloc'd block at this point, because it is freed and replaced by the joined
    // one.
    std::free(main.m_pucData);
    main.m_pucData = joined;
    main.m_ulDataSize = static_cast<uint32_t>(total);
    main.m_usMagnifyX = 1;
    main.m_usMagnifyY = 1;
    main.m_usExtend = 1;
    return kJobOK;
}

int DoMakeTiff(const SDataHeader& header) {
    std::unique_ptr<CMHLMakeTiff> composer(new (std::nothrow) CMHLMakeTiff);
    if (!composer) {
        return kJobFailure;
    }
    try {
        // Whatever the composer throws, bad_alloc included, comes back as kJobFailure, so callers
        // deal with codes alone.
        return JobCodeOf(composer->MakeTiff(header));
    } catch (...) {
        return kJobFailure;
    }
}

int MakeChartImage(SDataHeader& main, int32_t commentMode, const ChartAdditions& additions,
                   uint32_t resH, uint32_t resV,
                   const std::optional<std::filesystem::path>& outputPath) {
    struct Release {
        SDataHeader& header;
        ~Release() { ReleaseChartBlock(header); }
    };
    // The guard refers to the header, not to a saved pointer. It therefore frees the block that
    // main holds on leaving, which after ComposeTiffData is the joined one.
    Release releaseMain{main};
    std::filesystem::path output;
    if (outputPath) {
        output = *outputPath;
    } else {
        std::error_code ec;
        output = ChartImagePath(ec);
        if (ec) {
            return kJobFailure;
        }
    }
    if (const int code = SetChartOutputPath(main, output); code != kJobOK) {
        return code;
    }
    if (const int code = SelectReplacementEntry(main, resH, resV); code != kJobOK) {
        return code;
    }
    SDataHeader extra;
    if (const int code = MakeTiffFileAddString(commentMode, additions, extra); code != kJobOK) {
        return code;
    }
    // The added block has been copied into main by ComposeTiffData, yet it must still be freed
    // here, whether or not joining succeeds.
    Release releaseExtra{extra};
    if (const int code = ComposeTiffData(main, extra); code != kJobOK) {
        return code;
    }
    return DoMakeTiff(main);
}

// --- Comment line -------------------------------------------------------------------------------

std::string FormatTiffComment(bool calibrationChart, const std::array<CommentItem, 10>& items) {
    // The cut at eight depends on the array order: temperature and humidity must stay at indexes 8
    // and 9, the same two that get a unit.
    const std::size_t count = calibrationChart ? 10 : 8;
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            line += ", ";
        }
        // Label, value and unit are joined without a space, so spacing has to be part of the
        // texts: "Temp: ", "23" and " C" give "Temp: 23 C".
        line += items[i].label;
        line += items[i].value;
        if (i >= 8) {
            line += items[i].unit;
        }
    }
    return line;
}

std::optional<std::string> MakeTiffCommentString(const Value& job, int32_t temperatureMode,
                                                 const ChartCommentSource& source) {
    const auto localize = [&](std::string_view key) {
        // Without a localize function the key itself stands in as the text, so the line can still
        // be made.
        return source.localize ? source.localize(key) : std::string(key);
    };
    const Value* inkInfo = job.find("ink_info");
    const Value* temperature = job.find("temperature");
    const Value* humidity = job.find("humidity");
    // The temperature must be a number because it may be converted, whereas the humidity may be
    // text. Both are required even if the chart is not a calibration chart and the line leaves
    // them out.
    if (inkInfo == nullptr || !inkInfo->isNumber() || temperature == nullptr ||
        !temperature->isNumber() || humidity == nullptr || humidity->isNull()) {
        return std::nullopt;
    }
    const int64_t ink = inkInfo->toInt(-1);
    if (ink != 0 && ink != 1) {
        return std::nullopt;
    }

    std::string temperatureText;
    if (temperatureMode != 0) {
        // The Fahrenheit value is a whole number, 25 giving 77, while mode 0 keeps the job's own
        // digits. A value that cannot be converted means no comment line at all.
        const std::optional<int32_t> f = ConvertTemperatureCtoF(temperature->toReal());
        if (!f) {
            return std::nullopt;
        }
        temperatureText = std::to_string(*f);
    } else {
        temperatureText = NumberText(temperature);
    }
    // A missing print date does not prevent the line; the empty optional is passed on to the date
    // formatter.
    std::optional<Date> printDate;
    if (const Value* date = job.find("print_date"); date != nullptr && date->asDate() != nullptr) {
        printDate = *date->asDate();
    }

    const std::array<CommentItem, 10> items = {{
        {localize("Tiff_Info_Ver"), source.appVersion, {}},
        {localize("Tiff_Info_Model"), source.modelName, {}},
        {localize("Tiff_Info_SN"), NumberText(job.find("serial_no")), {}},
        {localize("Tiff_Info_BKInk"), localize(ink == 0 ? "BInk_Photo" : "BInk_Mat"), {}},
        {localize("Tiff_Info_PrintTime"), ConvertDateStringFromDate(printDate), {}},
        {localize("Tiff_Info_Spectrometer"), NumberText(job.find("mes_machine")), {}},
        {localize("Tiff_Info_MediaType"), NumberText(job.find("media_name")), {}},
        {localize("Tiff_Info_Quality"), NumberText(job.find("quality")), {}},
        {localize("Tiff_Info_Temperature"), temperatureText,
         localize(temperatureMode != 0 ? "Print_Temperature_Unit_F" : "Print_Temperature_Unit_C")},
        {localize("Tiff_Info_Humidity"), NumberText(humidity), localize("Print_Humidity_Unit")},
    }};
    const Value* status = job.find("status");
    // A job without a status is treated as a calibration chart and gets all ten items.
    const bool calibration = status == nullptr || status->toInt() == 0;
    return FormatTiffComment(calibration, items);
}

} // namespace hl

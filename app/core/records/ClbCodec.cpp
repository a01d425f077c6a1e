#include "records/ClbCodec.h"

#include "calib/Gencal.h"
#include "foundation/ByteOrder.h"
#include "foundation/DateTime.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl {

namespace clb {

namespace {

// "dN_" and the offset in four lower-case hex digits; every key fits the
// string's own buffer, so making one allocates nothing.
std::string OffsetKey(char group, size_t offset) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char key[] = {'d',
                        group,
                        '_',
                        kHex[(offset >> 12) & 0xf],
                        kHex[(offset >> 8) & 0xf],
                        kHex[(offset >> 4) & 0xf],
                        kHex[offset & 0xf]};
    return std::string(key, sizeof key);
}

} // namespace

std::string HeaderKey(size_t offset) {
    return OffsetKey('1', offset);
}

std::string BlockKey(size_t offset) {
    return OffsetKey('2', offset);
}

} // namespace clb

namespace {

using Bytes = ClbCodec::Bytes;
using namespace clb;

// --- Text fields --------------------------------------------------------------
// Texts are UTF-8 on both sides. A text longer than its field is cut at a
// character boundary, so no half character is ever stored. A field that is no
// valid UTF-8 (written elsewhere in an 8-bit encoding) is read as Latin-1, so
// the dictionary always holds valid text.

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

// The text of a field: its bytes up to the first zero byte (or the whole
// field). The caller has checked that the field lies within the bytes.
std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    std::string_view field(begin, width);
    field = field.substr(0, field.find('\0'));
    if (IsValidUtf8(field)) {
        return std::string(field);
    }
    return Latin1ToUtf8(field);
}

// Writes the text into the field, at most its width, the rest zero.
void PutText(Bytes& bytes, size_t offset, size_t width, std::string_view text) {
    CopyTextField(std::span<uint8_t>(bytes).subspan(offset, width), text, FieldEnd::MayBeFull);
}

// --- Dictionary access ----------------------------------------------------------

int64_t Number(const Value& record, size_t offset) {
    return record.intAt(BlockKey(offset));
}

std::string_view Text(const Value& record, size_t offset) {
    return record.textAt(BlockKey(offset));
}

void PutU16(Bytes& bytes, size_t offset, const Value& record) {
    StoreLE16(bytes.data() + offset, static_cast<uint16_t>(Number(record, offset)));
}

void PutU32(Bytes& bytes, size_t offset, const Value& record) {
    StoreLE32(bytes.data() + offset, static_cast<uint32_t>(Number(record, offset)));
}

// The six GMT words of the dictionary's local date at the group; six zeros when
// its year, month or day is 0.
void PutDate(Bytes& bytes, size_t group, const Value& record) {
    DateNumbers local{};
    for (size_t k = 0; k < 6; ++k) {
        local[k] = static_cast<int32_t>(Number(record, group + 2 * k));
    }
    DateNumbers gmt{};
    if (local[0] != 0 && local[1] != 0 && local[2] != 0) {
        gmt = ConvertAndDividingDateLocalToGMT(local);
    }
    // A moment whose numbers do not fit the 16-bit words (fields out of range
    // carry over, so a damaged file can hold month 65535) is stored as no
    // date rather than as cut-off numbers naming another day.
    if (std::any_of(gmt.begin(), gmt.end(), [](int32_t v) { return v < 0 || v > 0xffff; })) {
        gmt = DateNumbers{};
    }
    for (size_t k = 0; k < 6; ++k) {
        StoreLE16(bytes.data() + group + 2 * k, static_cast<uint16_t>(gmt[k]));
    }
}

// Information block steps shared by the two full builders (version, texts,
// status, apply flag, print and measurement dates, index, climate, comment).
void PutCommonBlock(Bytes& bytes, const Value& record) {
    StoreLE16(bytes.data() + kVersion, kBlockVersion);
    PutText(bytes, kModelName, kModelNameWidth, Text(record, kModelName));
    PutText(bytes, kSerialNo, kSerialNoWidth, Text(record, kSerialNo));
    PutText(bytes, kInstrument, kInstrumentWidth, Text(record, kInstrument));
    PutU16(bytes, kStatus, record);
    PutU32(bytes, kApply, record);
    PutDate(bytes, kPrintDate, record);
    PutDate(bytes, kMeasureDate, record);
    PutU32(bytes, kCalibIndex, record);
    PutU16(bytes, kTemperature, record);
    PutU16(bytes, kHumidity, record);
    PutText(bytes, kComment, kCommentWidth, Text(record, kComment));
}

// The stored bytes ready for a patch: a record, in the current layout, with a
// whole information block.
std::optional<Bytes> Patchable(std::span<const uint8_t> stored) {
    if (stored.size() <= kMinRejectedSize) {
        return std::nullopt;
    }
    Bytes bytes = ClbCodec::isOlderVersion(stored, kBlockVersion);
    if (bytes.size() < kRecordSize) {
        return std::nullopt;
    }
    return bytes;
}

template <typename Patch>
std::optional<Bytes> PatchFile(const std::filesystem::path& path, Patch patch) {
    auto stored = ReadRegularFile(path, kRecordFileReadLimit);
    if (!stored) {
        return std::nullopt;
    }
    return patch(*stored);
}

} // namespace

// --- Reader ----------------------------------------------------------------------

namespace {

// The fields of the information block in the dictionary, in the order of
// their offsets, which is the order of their keys: a date group stands for its
// six words.
struct BlockField {
    size_t offset;
    enum Kind { U16, U32, Text, Date } kind;
    size_t width;
};
constexpr BlockField kBlockFields[] = {
    {kVersion, BlockField::U16, 2},
    {kModelName, BlockField::Text, kModelNameWidth},
    {kSerialNo, BlockField::Text, kSerialNoWidth},
    {kStatus, BlockField::U16, 2},
    {kApply, BlockField::U32, 4},
    {kInstrument, BlockField::Text, kInstrumentWidth},
    {kPrintDate, BlockField::Date, 12},
    {kMeasureDate, BlockField::Date, 12},
    {kCalibIndex, BlockField::U32, 4},
    {kTemperature, BlockField::U16, 2},
    {kHumidity, BlockField::U16, 2},
    {kComment, BlockField::Text, kCommentWidth},
    {kReserved, BlockField::U16, 2},
    {kPatchCount, BlockField::U32, 4},
    {kMeasFilter, BlockField::U16, 2},
    {kConfirmStatus, BlockField::U16, 2},
    {kConfirmPrecision, BlockField::U16, 2},
    {kConfirmPrintDate, BlockField::Date, 12},
    {kConfirmMeasureDate, BlockField::Date, 12},
    {kReservedText, BlockField::Text, kReservedTextWidth},
};
constexpr bool FieldsInKeyOrder() {
    for (size_t i = 1; i < std::size(kBlockFields); ++i) {
        if (kBlockFields[i - 1].offset + kBlockFields[i - 1].width > kBlockFields[i].offset) {
            return false;
        }
    }
    return kBlockFields[0].offset >= kCalibHeaderSize;
}
static_assert(FieldsInKeyOrder(), "the block fields are listed by offset and do not overlap");

// The current-layout bytes of a record: `input` itself, or `upgraded` filled
// by isOlderVersion when the input is of an older layout.
std::span<const uint8_t> CurrentLayout(std::span<const uint8_t> input, Bytes& upgraded) {
    if (!ClbCodec::isOlderLayout(input)) {
        return input;
    }
    upgraded = ClbCodec::isOlderVersion(input, kBlockVersion);
    return upgraded;
}

// Hands every entry of the record dictionary of the block `b` to `put`, in
// ascending key order: put(key, value), where key() makes the entry's key.
// Dates are converted in `zone`.
template <typename Put>
void ForEachEntry(std::span<const uint8_t> b, const LocalZone& zone, Put&& put) {
    for (size_t off = 0; off < kCalibHeaderSize; off += 4) {
        put([off] { return HeaderKey(off); }, LoadLE32(b.data() + off));
    }
    for (const BlockField& f : kBlockFields) {
        auto key = [offset = f.offset] { return BlockKey(offset); };
        switch (f.kind) {
        case BlockField::U16:
            put(key, LoadLE16(b.data() + f.offset));
            break;
        case BlockField::U32:
            put(key, LoadLE32(b.data() + f.offset));
            break;
        case BlockField::Text:
            put(key, GetText(b, f.offset, f.width));
            break;
        case BlockField::Date: {
            DateNumbers date{};
            for (size_t k = 0; k < 6; ++k) {
                date[k] = LoadLE16(b.data() + f.offset + 2 * k);
            }
            if (date[0] != 0 && date[1] != 0 && date[2] != 0) {
                date = zone.gmtToLocal(date);
            }
            for (size_t k = 0; k < 6; ++k) {
                put([offset = f.offset + 2 * k] { return BlockKey(offset); }, date[k]);
            }
            break;
        }
        }
    }
}

// The record dictionary of the block `b` (at least kRecordSize bytes).
//
// Every record has the same keys. The dictionary of an all-zero block is made
// once, entry by entry; each record's dictionary is a copy of it with the
// values replaced in key order. The copy takes one block for every entry,
// with no key comparison, and no key is made again.
Value RecordDictionary(std::span<const uint8_t> b, const LocalZone& zone) {
    static const Dictionary kZeroRecord = [&zone] {
        const Bytes zeros(kRecordSize, 0);
        Dictionary d;
        ForEachEntry(zeros, zone, [&d](auto key, Value value) {
            d.emplace_hint(d.end(), key(), std::move(value));
        });
        return d;
    }();
    Value record(kZeroRecord);
    auto entry = record.asDictionary()->begin();
    ForEachEntry(b, zone, [&entry](auto, Value value) {
        entry->second = std::move(value);
        ++entry;
    });
    return record;
}

// clbBinToXml with the dates converted in `zone`; `fields`, when given, gets
// the launch scan's fields of a record decoded, and `upgradedOut` the bytes
// brought up to date of a file of an older layout.
Value DecodeRecord(std::span<const uint8_t> input, const std::optional<std::filesystem::path>& path,
                   const LocalZone& zone, ClbCodec::LaunchFields* fields,
                   Bytes* upgradedOut = nullptr) {
    if (input.size() <= kMinRejectedSize) {
        return Value();
    }
    Bytes upgraded;
    const std::span<const uint8_t> b = CurrentLayout(input, upgraded);
    // A current block cut short is refused rather than read as zeros: the
    // system never writes one, so it is damage.
    if (b.size() < kRecordSize) {
        return Value();
    }
    // A measured record shorter than its header says is damaged: the tables
    // that the printer driver and the plug-ins would read are not all there.
    if (!ClbCodec::isComplete(b)) {
        return Value();
    }
    if (path && b.data() != input.data()) {
        (void)WriteFileAtomically(*path, b, kSharedFileMode);
    }

    Value record = RecordDictionary(b, zone);
    if (fields != nullptr) {
        fields->headerVersion = LoadLE32(b.data() + 4 * CALIB_DATA::kVersion);
        fields->status = LoadLE16(b.data() + kStatus);
        fields->apply = LoadLE32(b.data() + kApply);
        fields->calibIndex = LoadLE32(b.data() + kCalibIndex);
        fields->confirmStatus = LoadLE16(b.data() + kConfirmStatus);
        fields->modelName = GetText(b, kModelName, kModelNameWidth);
        fields->serialNo = GetText(b, kSerialNo, kSerialNoWidth);
        fields->instrument = GetText(b, kInstrument, kInstrumentWidth);
    }
    if (upgradedOut != nullptr) {
        *upgradedOut = std::move(upgraded);
    }
    return record;
}

// The record file of the bytes read; none when nothing was read or they hold no record.
std::optional<ClbCodec::RecordFile> DecodedFile(std::optional<std::span<const uint8_t>> bytes,
                                                const LocalZone& zone) {
    if (!bytes || bytes->size() <= kMinRejectedSize) {
        return std::nullopt;
    }
    ClbCodec::RecordFile file;
    file.record = DecodeRecord(*bytes, std::nullopt, zone, &file.fields, &file.upgraded);
    if (file.record.isNull()) {
        return std::nullopt;
    }
    return file;
}

} // namespace

Value ClbCodec::clbBinToXml(std::span<const uint8_t> input,
                            const std::optional<std::filesystem::path>& path) {
    return DecodeRecord(input, path, LocalZone(), nullptr);
}

std::optional<ClbCodec::RecordFile> ClbCodec::readClbFile(const std::filesystem::path& file) {
    const auto bytes = ReadRegularFile(file, kRecordFileReadLimit);
    if (!bytes) {
        return std::nullopt;
    }
    return DecodedFile(std::span<const uint8_t>(*bytes), LocalZone());
}

std::optional<ClbCodec::RecordFile> ClbCodec::readClbFileAt(int folderFd,
                                                            const std::filesystem::path& name,
                                                            const LocalZone& zone, Bytes& buffer) {
    std::error_code ec;
    return DecodedFile(ReadRegularFileAt(folderFd, name, kRecordFileReadLimit, buffer, ec), zone);
}

// --- Upgrade ---------------------------------------------------------------------

bool ClbCodec::isOlderLayout(std::span<const uint8_t> bytes) {
    return bytes.size() >= kOldRecordSize && LoadLE16(bytes.data() + kVersion) < kBlockVersion;
}

Bytes ClbCodec::isOlderVersion(std::span<const uint8_t> bytes, uint16_t targetVersion) {
    Bytes in(bytes.begin(), bytes.end());
    if (in.size() < kOldRecordSize) {
        return in; // too short to hold even the old block: not ours to mend
    }
    const uint16_t version = LoadLE16(in.data() + kVersion);
    if (version >= targetVersion || version >= kBlockVersion) {
        return in;
    }

    Bytes out(kRecordSize, 0);
    std::copy_n(in.begin(), kOldRecordSize, out.begin());
    if (LoadLE16(in.data() + kStatus) > kStatusDry) {
        out.insert(out.end(), in.begin() + kOldRecordSize, in.end());
        StoreLE32(out.data() + 4 * CALIB_DATA::kFileSize, static_cast<uint32_t>(out.size()));
        // The offset words lie in the header: never more than its 16 ink slots,
        // whatever a damaged ink count says.
        const uint32_t inks = std::min<uint32_t>(LoadLE32(in.data() + 4 * CALIB_DATA::kInkCount),
                                                 CALIB_DATA::kMaxInks);
        for (uint32_t i = 0; i < inks; ++i) {
            uint8_t* word = out.data() + 4 * (CALIB_DATA::kFirstInk + 2 * i);
            StoreLE32(word, LoadLE32(word) + kBlockGrowth);
        }
    }
    if (GetText(out, kInstrument, kInstrumentWidth) == "i1") {
        PutText(out, kInstrument, kInstrumentWidth, "Eye-One");
    }
    StoreLE16(out.data() + kVersion, kBlockVersion);
    return out;
}

// --- Builders --------------------------------------------------------------------

Bytes ClbCodec::xmlToClbBin(const Value& record) {
    Bytes bytes(kRecordSize, 0);
    PutCommonBlock(bytes, record);
    PutDate(bytes, kConfirmPrintDate, record);
    PutDate(bytes, kConfirmMeasureDate, record);
    StoreLE16(bytes.data() + kReserved, 0);
    StoreLE32(bytes.data() + kPatchCount, 0);
    PutU16(bytes, kMeasFilter, record);
    PutU16(bytes, kConfirmStatus, record);
    PutU16(bytes, kConfirmPrecision, record);
    PutText(bytes, kReservedText, kReservedTextWidth, Text(record, kReservedText));
    return bytes;
}

std::optional<Bytes> ClbCodec::generateDataOfMeasurement(const Value& record,
                                                         const ClbMeasurement& m) {
    if (m.numOfSets < 0) {
        return std::nullopt;
    }
    const auto patches = static_cast<size_t>(m.numOfSets);
    const auto inks = static_cast<size_t>(CGencal::InkNumFromInkType(m.inkType));
    if (m.sampleLab.size() < 3 * patches || m.tables.size() < 256 * inks) {
        return std::nullopt;
    }
    const size_t total = kRecordSize + kLabBytesPerPatch * patches + kTableBytes * inks;
    // The header must describe the file it heads: a record shorter or longer
    // than its header says would mislead every reader of the tables.
    if (m.header.words[CALIB_DATA::kFileSize] != total) {
        return std::nullopt;
    }

    Bytes bytes(total, 0);
    const auto header = SerializeCalibHeader(m.header);
    std::copy(header.begin(), header.end(), bytes.begin());
    PutCommonBlock(bytes, record);
    StoreLE16(bytes.data() + kReserved, 0);
    StoreLE32(bytes.data() + kPatchCount, static_cast<uint32_t>(m.numOfSets));
    StoreLE16(bytes.data() + kMeasFilter, m.measFilter);

    uint8_t* p = bytes.data() + kRecordSize;
    for (size_t k = 0; k < 3 * patches; ++k, p += 8) {
        StoreLEF64(p, m.sampleLab[k]);
    }
    for (size_t k = 0; k < 256 * inks; ++k, p += 2) {
        StoreLE16(p, m.tables[k]);
    }
    return bytes;
}

std::optional<Bytes> ClbCodec::patchApply(std::span<const uint8_t> stored, const Value& record) {
    auto bytes = Patchable(stored);
    if (bytes) {
        // The whole 32-bit word, so the flag reads 1 or 0 whatever the upper
        // half held before.
        PutU32(*bytes, kApply, record);
    }
    return bytes;
}

std::optional<Bytes> ClbCodec::patchComment(std::span<const uint8_t> stored, const Value& record) {
    auto bytes = Patchable(stored);
    if (bytes) {
        PutText(*bytes, kComment, kCommentWidth, Text(record, kComment));
    }
    return bytes;
}

std::optional<Bytes> ClbCodec::patchPrintConfirm(std::span<const uint8_t> stored,
                                                 const Value& record) {
    auto bytes = Patchable(stored);
    if (bytes) {
        PutDate(*bytes, kConfirmPrintDate, record);
        PutU16(*bytes, kConfirmStatus, record);
    }
    return bytes;
}

std::optional<Bytes> ClbCodec::patchMeasurementConfirm(std::span<const uint8_t> stored,
                                                       const Value& record) {
    auto bytes = Patchable(stored);
    if (bytes) {
        PutU16(*bytes, kConfirmStatus, record);
        PutU16(*bytes, kConfirmPrecision, record);
        PutDate(*bytes, kConfirmMeasureDate, record);
    }
    return bytes;
}

std::optional<Bytes> ClbCodec::generateDataOfApply(const Value& record,
                                                   const std::filesystem::path& filePath) {
    return PatchFile(filePath, [&](const Bytes& b) { return patchApply(b, record); });
}

std::optional<Bytes> ClbCodec::generateDataOfComment(const Value& record,
                                                     const std::filesystem::path& filePath) {
    return PatchFile(filePath, [&](const Bytes& b) { return patchComment(b, record); });
}

std::optional<Bytes> ClbCodec::generateDataOfPrintConfirm(const Value& record,
                                                          const std::filesystem::path& filePath) {
    return PatchFile(filePath, [&](const Bytes& b) { return patchPrintConfirm(b, record); });
}

std::optional<Bytes>
ClbCodec::generateDataOfMeasurementConfirm(const Value& record,
                                           const std::filesystem::path& filePath) {
    return PatchFile(filePath, [&](const Bytes& b) { return patchMeasurementConfirm(b, record); });
}

// --- Completeness ----------------------------------------------------------------

bool ClbCodec::isComplete(std::span<const uint8_t> bytes) {
    if (bytes.size() < kRecordSize) {
        return false;
    }
    if (LoadLE16(bytes.data() + kStatus) < kStatusMeasured) {
        return true;
    }
    const uint64_t size = bytes.size();
    if (LoadLE32(bytes.data() + 4 * CALIB_DATA::kFileSize) > size) {
        return false;
    }
    const uint32_t inks = LoadLE32(bytes.data() + 4 * CALIB_DATA::kInkCount);
    if (inks > static_cast<uint32_t>(CALIB_DATA::kMaxInks)) {
        return false;
    }
    for (uint32_t i = 0; i < inks; ++i) {
        const uint64_t offset = LoadLE32(bytes.data() + 4 * (CALIB_DATA::kFirstInk + 2 * i));
        if (offset < kRecordSize || offset + kTableBytes > size) {
            return false;
        }
    }
    return true;
}

} // namespace hl

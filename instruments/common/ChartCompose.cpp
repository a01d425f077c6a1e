/*
 * Builds the block of drawing records in two steps. MakeTiffParameter walks the objects in order
 * and lets one builder per object kind put malloc'd pieces into that object's table entry; it then
 * links the pieces by offset and has CreateTiffParam make the block for the header. The builders
 * share a CompositionState: its running size limits the whole chart, and its map of replacement
 * groups lets later members find the table that the group's first member made. Members of a group
 * must therefore be built in ascending object order. The table is working storage and is released
 * whether the composition succeeds or not.
 */
#include "ChartCompose.h"

#include "InstrumentCodes.h"
#include "InstrumentError.h"
#include "PlugInSettings.h"
#include "TargetParam.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace hl::instr {
namespace {

// A null dictionary, an absent key and a value that is not a number all give nullopt, so callers
// can pass the result of an earlier lookup without testing it first.
std::optional<double> Number(const Value* dic, std::string_view key) {
    const Value* v = dic != nullptr ? dic->find(key) : nullptr;
    if (v == nullptr || !v->isNumber()) {
        return std::nullopt;
    }
    return v->toReal();
}

std::optional<int64_t> Integer(const Value* dic, std::string_view key) {
    const Value* v = dic != nullptr ? dic->find(key) : nullptr;
    if (v == nullptr || !v->isNumber()) {
        return std::nullopt;
    }
    return v->toInt();
}

// Object fields as record fields: every one required.
struct Fields {
    const Value* object;
    // Goes false at the first missing field and stays false. A builder can thus read a whole
    // record and test once, but it must test before it uses the values, because a missing field
    // reads as 0.
    bool ok = true;
    uint16_t u16(std::string_view key) {
        const auto v = Integer(object, key);
        ok = ok && v.has_value();
        return static_cast<uint16_t>(v.value_or(0));
    }
    uint32_t u32(std::string_view key) {
        const auto v = Integer(object, key);
        ok = ok && v.has_value();
        return static_cast<uint32_t>(v.value_or(0));
    }
    double real(std::string_view key) {
        const auto v = Number(object, key);
        ok = ok && v.has_value();
        return v.value_or(0.0);
    }
};

// A piece of malloc'd memory holding the bytes (the table's pieces are released with free()).
void* Piece(const std::vector<uint8_t>& bytes) {
    // malloc(0) may return null, so at least one byte is requested; a null result then means only
    // that memory ran out.
    void* p = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (p != nullptr && !bytes.empty()) {
        std::memcpy(p, bytes.data(), bytes.size());
    }
    return p;
}

// Adds a record's pieces to the table entry and the running size. The block stays below 64 KiB.
InstrumentCode AddPieces(CompositionState& state, SObjectAddr& entry,
                         const std::vector<uint8_t>& head, const std::vector<uint8_t>& body) {
    // Added in 64 bits so the sum cannot wrap before the comparison. A total of 65535 bytes still
    // passes, 65536 is refused, and a refusal leaves both the entry and the running size
    // untouched.
    const uint64_t size = uint64_t{state.runningSize} + head.size() + body.size();
    if (size > kMaxChartBlockSize) {
        return kInstrNoMemory;
    }
    // Each piece goes into the entry before the null check below, so when the second allocation
    // fails the first one still belongs to the table and is released with it.
    entry.m_pvHead = Piece(head);
    entry.m_ulHeadSize = static_cast<uint32_t>(head.size());
    // A record without a body keeps the null pointer and zero size its entry started with.
    if (!body.empty()) {
        entry.m_pvBody = Piece(body);
        entry.m_ulBodySize = static_cast<uint32_t>(body.size());
    }
    if (entry.m_pvHead == nullptr || (!body.empty() && entry.m_pvBody == nullptr)) {
        return kInstrNoMemory;
    }
    state.runningSize = static_cast<uint32_t>(size);
    return kInstrOk;
}

// UTF-8 text padded with one zero byte to an even length.
std::vector<uint8_t> PaddedText(std::string_view text) {
    std::vector<uint8_t> bytes(GetSizeByPackingSize(static_cast<uint32_t>(text.size()), 2), 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// The colour block's rows as values (rows x inks); nothing when they do not fit `count` values.
std::optional<std::vector<int32_t>> BlockValues(const Value* block, std::size_t count) {
    std::vector<int32_t> values(count, 0);
    if (GetGradationParam(block, values) != kInstrOk) {
        return std::nullopt;
    }
    return values;
}

// Object numbers start at 1 and the table has state.objects entries, so this check is what makes
// table[n - 1] a valid access in the builders.
bool ValidObject(const CompositionState& state, int32_t n, const SObjectAddr* table) {
    return table != nullptr && n >= 1 && n <= state.objects;
}

// A block without OBJECT_INFO gives nullopt, which equals no number, so it is refused just like a
// block that belongs to another object.
bool BlockIsFor(const Value* block, int32_t n) {
    return Integer(block, "OBJECT_INFO") == int64_t{n};
}

} // namespace

// The QHID decides where the patch values come from: the gradation description as it stands, the
// object's own colour rows in order, or those rows picked by the digits of the target's UserDefine
// text. All three end in one flat list of values, one row of inks per patch, which becomes the
// body behind the encoded head.
InstrumentCode MakeRectInfo(CompositionState& state, int32_t n, const Value* object,
                            const Value* colorSource, const Value* target, SObjectAddr* table) {
    if (object == nullptr || colorSource == nullptr || target == nullptr ||
        !ValidObject(state, n, table) || state.inks < 1) {
        return kInstrParameter;
    }
    Fields f{object};
    SRectInfo rect;
    rect.m_stStart = {f.u16("UnitNO"), f.real("StartPointX"), f.real("StartPointY")};
    rect.m_usPatchUnit = f.u16("PatchUnit");
    rect.m_dPatchWidth = f.real("PatchWidth");
    rect.m_dPatchHeight = f.real("PatchHeight");
    rect.m_usGapRight = f.u16("GapRight");
    rect.m_usGapBottom = f.u16("GapBottom");
    rect.m_usFillType = f.u16("FillType");
    rect.m_usOrderX = f.u16("OrderX");
    rect.m_usOrderY = f.u16("OrderY");
    rect.m_usStartDirection = f.u16("StartDirection");
    rect.m_usColorNum = static_cast<uint16_t>(state.inks);
    const auto qhid = Integer(object, "QHInfoID");
    if (!f.ok || !qhid) {
        return kInstrParameter;
    }
    const auto inks = static_cast<std::size_t>(state.inks);
    int64_t patches = 0;
    int64_t lineLength = 0;
    std::vector<int32_t> values;
    try {
        if (*qhid == kQhGradationPatches) {
            patches = Integer(target, "NUMBER_OF_SETS").value_or(-1);
            // A missing LGOROWLENGTH becomes -1 and is refused by the common line length check
            // further down.
            lineLength = Integer(target, "LGOROWLENGTH").value_or(-1);
            // Checked before patches * inks sizes the vector, so a negative count never turns into
            // a huge unsigned one.
            if (patches < 0 || patches > kMaxChartBlockSize) {
                return kInstrParameter;
            }
            values.assign(static_cast<std::size_t>(patches) * inks, 0);
            if (GetGradationParam(colorSource, values) != kInstrOk) {
                return kInstrParameter;
            }
        } else if (*qhid == kQhIdStrip || *qhid == kQhColorRow) {
            const auto colors = Integer(colorSource, "COLOR_NUM").value_or(-1);
            if (!BlockIsFor(colorSource, n) || colors < 1 || colors > kMaxChartBlockSize) {
                return kInstrParameter;
            }
            const auto palette = BlockValues(colorSource, static_cast<std::size_t>(colors) * inks);
            if (!palette) {
                return kInstrParameter;
            }
            if (*qhid == kQhColorRow) {
                patches = colors;
                // Read only for this kind, after the first test of f.ok; that is why f.ok is
                // tested again below.
                rect.m_ulFrameSize = f.u32("FrameSize");
                values = *palette;
            } else {
                const Value* user = target->find("UserDefine");
                // Without UserDefine there are no digits, which gives 0 patches and a line length
                // of 0; both pass the checks below.
                const std::string_view digits = user != nullptr ? user->toText() : "";
                patches = static_cast<int64_t>(digits.size());
                for (const char ch : digits) {
                    // A character that is not a digit selects colour row 0.
                    const int64_t d = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
                    if (d >= colors) {
                        return kInstrParameter; // no colour row for this digit
                    }
                    // Appends one palette row per digit. With 4 inks, digit 2 copies values 8 to
                    // 11, and the text "102" gives rows 1, 0 and 2: 3 patches, 12 values.
                    values.insert(values.end(), palette->begin() + d * state.inks,
                                  palette->begin() + (d + 1) * state.inks);
                }
            }
            // Both kinds that use an object's own block draw their patches as a single line.
            lineLength = patches;
        } else {
            return kInstrParameter;
        }
        // The line length is stored in 16 bits, so anything above 65535 has to be refused before
        // the cast.
        if (!f.ok || lineLength < 0 || lineLength > 0xFFFF) {
            return kInstrParameter;
        }
        rect.m_ulPatchCount = static_cast<uint32_t>(patches);
        rect.m_usLineLength = static_cast<uint16_t>(lineLength);
        rect.m_ulColorSize = static_cast<uint32_t>(values.size() * 4);
        // Each value takes 4 bytes: 16383 values (65532 bytes) pass here, 16384 do not. AddPieces
        // tests again with the head and the earlier records included.
        if (values.size() * 4 > kMaxChartBlockSize) {
            return kInstrNoMemory;
        }
        return AddPieces(state, table[n - 1], EncodeRectHead(rect), EncodeColorValues(values));
    } catch (const std::bad_alloc&) {
        return kInstrNoMemory;
    }
}

// The head carries the position, size and colour values, the body the text itself. Unlike a grid,
// the colours are stored inside the head, so their number is limited by the record and not only by
// the block size.
InstrumentCode MakeTextInfo(CompositionState& state, int32_t n, const Value* object,
                            const Value* colorBlock, SObjectAddr* table) {
    if (object == nullptr || colorBlock == nullptr || !ValidObject(state, n, table) ||
        state.inks < 1) {
        return kInstrParameter;
    }
    const auto qhid = Integer(object, "QHInfoID");
    // The optional is compared directly: a missing QHInfoID differs from both constants and is
    // refused.
    if ((qhid != kQhChartIdText && qhid != kQhFixedText) || !BlockIsFor(colorBlock, n)) {
        return kInstrParameter;
    }
    Fields f{object};
    STextInfo text;
    // The record holds the font size less 2: a FontSize of 12 is stored as 10.
    text.m_usFontSize = static_cast<uint16_t>(f.u16("FontSize") - 2);
    text.m_usArrangeX = f.u16("ArrangeX");
    text.m_usRotation = f.u16("Rotation");
    text.m_stPoint = {f.u16("UnitNO"), f.real("PointX"), f.real("PointY")};
    text.m_stSize = {f.u16("WriteUnit"), f.real("WriteWidth"), f.real("WriteHeight")};
    text.m_usColorNum = static_cast<uint16_t>(state.inks);
    const Value* drawString = object->find("DrawString");
    if (!f.ok || drawString == nullptr || !drawString->isText()) {
        return kInstrParameter;
    }
    // Zero colours are accepted; a missing COLOR_NUM becomes -1 and is refused.
    const int64_t colors = Integer(colorBlock, "COLOR_NUM").value_or(-1);
    if (colors < 0) {
        return kInstrParameter;
    }
    // Must come before GetGradationParam, which fills the record's own colour field.
    if (static_cast<uint64_t>(colors) * static_cast<uint64_t>(state.inks) > kMaxRecordColors) {
        return kInstrNoMemory;
    }
    if (GetGradationParam(colorBlock, text.m_lColor) != kInstrOk) {
        return kInstrParameter;
    }
    const std::string_view line = *drawString->asText();
    if (line.size() > kMaxChartBlockSize) {
        return kInstrNoMemory;
    }
    // The length without padding: a text of 5 bytes stores 5 here while its body takes 6 bytes,
    // and m_ulBodySize holds the 6.
    text.m_ulStringSize = static_cast<uint32_t>(line.size());
    try {
        return AddPieces(state, table[n - 1], EncodeTextHead(text), PaddedText(line));
    } catch (const std::bad_alloc&) {
        return kInstrNoMemory;
    }
}

// Needs no colour block and no ink count, so a chart made of images alone composes even when
// NUMBER_OF_INK is missing. The body is the padded path of the image file; the picture itself is
// not opened here.
InstrumentCode MakeImageInfo(CompositionState& state, int32_t n, const Value* object,
                             SObjectAddr* table) {
    if (object == nullptr || !ValidObject(state, n, table) ||
        Integer(object, "QHInfoID") != kQhImage) {
        return kInstrParameter;
    }
    Fields f{object};
    SImageInfo image;
    image.m_stPoint = {f.u16("UnitNO"), f.real("WriteStartX"), f.real("WriteStartY")};
    const Value* path = object->find("ImageFilePath");
    if (!f.ok || path == nullptr || !path->isText()) {
        return kInstrParameter;
    }
    const std::string_view bytes = *path->asText();
    if (bytes.size() > kMaxChartBlockSize) {
        return kInstrNoMemory;
    }
    // Length of the path without the padding byte that PaddedText may add.
    image.m_ulPathSize = static_cast<uint32_t>(bytes.size());
    try {
        return AddPieces(state, table[n - 1], EncodeImageHead(image), PaddedText(bytes));
    } catch (const std::bad_alloc&) {
        return kInstrNoMemory;
    }
}

// The first member of a group allocates a table with room for all members and records itself as
// the owner; each member, the first included, then writes its entry into that table. Later members
// leave their own table entry empty. repCount gives the group under its QHID: for group 10, "10"
// is the number of members and "10_1", "10_2" and so on are their object numbers.
InstrumentCode MakeReplaceInfo(CompositionState& state, int32_t n, const Value* object,
                               const Value* colorBlock, const Value* repCount, SObjectAddr* table) {
    if (object == nullptr || colorBlock == nullptr || repCount == nullptr ||
        !ValidObject(state, n, table) || state.inks < 1) {
        return kInstrParameter;
    }
    const auto qhid = Integer(object, "QHInfoID");
    // The upper limit keeps the cast to the 32-bit key of repTables exact.
    if (!qhid || *qhid < kQhFirstReplaceGroup || *qhid > INT32_MAX || !BlockIsFor(colorBlock, n)) {
        return kInstrParameter;
    }
    const std::string group = std::to_string(*qhid);
    const int64_t members = Integer(repCount, group).value_or(0);
    if (members < 1 || members > state.objects) {
        return kInstrParameter;
    }
    // The members must be consecutive objects, member 1 first: the table stands for them all.
    const auto first = Integer(repCount, group + "_1");
    int64_t member = 0;
    for (int64_t j = 1; j <= members; ++j) {
        const auto number = Integer(repCount, group + "_" + std::to_string(j));
        // With "10" = 3 and "10_1" = 4, the next two must be 5 and 6; object 5 is then member 2. A
        // missing number compares unequal and is refused too.
        if (!first || number != *first + j - 1) {
            return kInstrParameter;
        }
        if (number == n) {
            member = j;
        }
    }
    // Refuses an object that its group does not list, and a group that runs past the last object.
    if (member == 0 || *first + members - 1 > state.objects) {
        return kInstrParameter;
    }
    const auto groupId = static_cast<int32_t>(*qhid);
    try {
        if (member == 1) {
            // A group gets one table only; a second first member would replace the owner that the
            // others write to.
            if (state.repTables.contains(groupId)) {
                return kInstrParameter;
            }
            SRepInfoTable head;
            head.m_usCount = static_cast<uint16_t>(members);
            head.entries.assign(static_cast<std::size_t>(members), SRepInfo{});
            if (kRepInfoTableSize + kRepInfoSize * static_cast<uint64_t>(members) >
                kMaxChartBlockSize) {
                return kInstrNoMemory;
            }
            // The whole table is counted in the running size here, with empty entries, so the
            // members that fill it later add nothing to it.
            if (const InstrumentCode rc = AddPieces(state, table[n - 1], EncodeRepTable(head), {});
                rc != kInstrOk) {
                return rc;
            }
            // Recorded only after the pieces are in place, so an owner found in the map has a
            // table to write to.
            state.repTables[groupId] = n;
        }
        const auto at = state.repTables.find(groupId);
        if (at == state.repTables.end()) {
            return kInstrParameter; // a later member before the group's first
        }
        const SObjectAddr& owner = table[at->second - 1];
        // Member 1 starts right behind the table's fixed part, member 3 two entries further on.
        const std::size_t offset =
            kRepInfoTableSize + kRepInfoSize * static_cast<std::size_t>(member - 1);
        // The entry is written through a raw pointer below, so its end must lie within the owner's
        // head.
        if (owner.m_pvHead == nullptr || offset + kRepInfoSize > owner.m_ulHeadSize) {
            return kInstrInternal;
        }

        Fields f{object};
        SRepInfo entry;
        entry.m_usResolutionX = f.u16("ResolusionX");
        entry.m_usResolutionY = f.u16("ResolusionY");
        entry.m_stPoint = {f.u16("UnitNO"), f.real("WriteStartX"), f.real("WriteStartY")};
        entry.m_stSize = {f.u16("WriteUnit"), f.real("WriteWidth"), f.real("WriteHeight")};
        entry.m_usColorNum = static_cast<uint16_t>(state.inks);
        if (!f.ok) {
            return kInstrParameter;
        }
        const int64_t colors = Integer(colorBlock, "COLOR_NUM").value_or(-1);
        if (colors < 2) {
            return kInstrParameter; // a colour to replace and its replacement
        }
        if (static_cast<uint64_t>(colors) * static_cast<uint64_t>(state.inks) >
            2 * kMaxRecordColors) {
            return kInstrNoMemory;
        }
        const auto values = BlockValues(colorBlock, static_cast<std::size_t>(colors) *
                                                        static_cast<std::size_t>(state.inks));
        // At least 2 colours and the limit above already imply the ink limit; it is tested
        // directly here because it bounds the two copies into the entry.
        if (!values || static_cast<std::size_t>(state.inks) > kMaxRecordColors) {
            return kInstrParameter;
        }
        // Row 0 is the colour to replace and row 1 its replacement; further rows are read but not
        // used.
        std::copy_n(values->begin(), state.inks, entry.m_lFromColor);
        std::copy_n(values->begin() + state.inks, state.inks, entry.m_lToColor);
        chartrec::EncodeRepInfo(static_cast<uint8_t*>(owner.m_pvHead) + offset, entry);
        return kInstrOk;
    } catch (const std::bad_alloc&) {
        return kInstrNoMemory;
    }
}

// Checks the input, builds every object's pieces, links them and creates the block. The first
// object that fails ends the composition with its code.
InstrumentCode MakeTiffParameter(SDataHeader* header, const Value* input) {
    if (header == nullptr || input == nullptr) {
        return kInstrParameter;
    }
    CompositionState state;
    const Value* target = input->find("TargetDic");
    const Value* grad = input->find("GradDic");
    const Value* tiffGrad = input->find("TiffGradDic");
    const Value* settings = input->find("TiffSettingDic");
    const Value* infos = settings != nullptr ? settings->find("InfoDicArray") : nullptr;
    const Value* repCount = settings != nullptr ? settings->find("RepCountDic") : nullptr;
    const Value* path = input->find("TiffInFilePath");
    if (target == nullptr || grad == nullptr || tiffGrad == nullptr || infos == nullptr ||
        !infos->isArray() || repCount == nullptr || path == nullptr || !path->isText()) {
        return kInstrParameter;
    }
    // The path must fit the header's field with its terminator: a cut path names another file.
    const std::string& picture = *path->asText();
    // Filled here but copied to the header only at the end, so a failure in between leaves the
    // header's path as it was.
    char pathField[sizeof header->m_szInTiffPath] = {};
    // A zero byte inside the path would end it early for a reader of the field, so it is refused
    // like a path that is too long.
    if (picture.empty() || picture.find('\0') != std::string::npos ||
        !CopyWholeTextField(pathField, picture)) {
        return kInstrParameter;
    }
    const auto count = Integer(settings, "NoObjectInfo");
    // The stated count must equal the array's length; the loop below relies on this when it
    // fetches object n at index n - 1.
    if (!count || *count < 0 || static_cast<std::size_t>(*count) != infos->size()) {
        return kInstrParameter;
    }
    state.objects = static_cast<int32_t>(*count);
    // A missing count becomes 0, which the grid, text and replacement builders refuse and the
    // image builder does not look at.
    state.inks = static_cast<int32_t>(Integer(tiffGrad, "NUMBER_OF_INK").value_or(0));

    // Zeroed entries mean "no piece yet", which the linking step relies on. At least one entry is
    // requested because calloc of 0 may return null and would look like a lack of memory.
    auto* table = static_cast<SObjectAddr*>(
        std::calloc(static_cast<std::size_t>(std::max(state.objects, 1)), sizeof(SObjectAddr)));
    if (table == nullptr) {
        return kInstrNoMemory;
    }
    // Wrapped in a lambda so that each return inside it still reaches the release of the table
    // below.
    const auto result = [&]() -> InstrumentCode {
        for (int32_t n = 1; n <= state.objects; ++n) {
            const Value* object = infos->at(static_cast<std::size_t>(n - 1));
            const auto kind = Integer(object, "objInfoID");
            const auto qhid = Integer(object, "QHInfoID");
            if (!kind || !qhid) {
                return kInstrParameter;
            }
            // Colour blocks are numbered like the objects, from 1. A missing block is an error
            // only for the kinds that need one.
            const Value* block = tiffGrad->find("OBJSET_DIC" + std::to_string(n));
            // Stands as the answer for an unknown kind and for a missing colour block, since
            // neither calls a builder.
            InstrumentCode rc = kInstrParameter;
            switch (*kind) {
            case static_cast<int64_t>(TiffObjectKind::RectGrid):
                if (*qhid == kQhGradationPatches) {
                    rc = MakeRectInfo(state, n, object, grad, target, table);
                } else if (block != nullptr) {
                    rc = MakeRectInfo(state, n, object, block, target, table);
                }
                break;
            case static_cast<int64_t>(TiffObjectKind::Text):
                if (block != nullptr) {
                    rc = MakeTextInfo(state, n, object, block, table);
                }
                break;
            case static_cast<int64_t>(TiffObjectKind::Replace):
                if (block != nullptr) {
                    rc = MakeReplaceInfo(state, n, object, block, repCount, table);
                }
                break;
            case static_cast<int64_t>(TiffObjectKind::Image):
                rc = MakeImageInfo(state, n, object, table);
                break;
            default:
                break;
            }
            if (rc != kInstrOk) {
                return rc;
            }
        }
        // Chain the records: each next field is the offset after its record, 0 in the last.
        uint32_t offset = 0;
        SObjectAddr* previous = nullptr;
        for (int32_t i = 0; i < state.objects; ++i) {
            SObjectAddr& entry = table[i];
            // Later members of a replacement group have no record of their own; their data is in
            // the first member's table.
            if (entry.m_pvHead == nullptr) {
                continue;
            }
            if (previous != nullptr) {
                StoreLE32(static_cast<uint8_t*>(previous->m_pvHead) + chartrec::kNextOffset,
                          offset);
            }
            // Records of 100, 60 and 40 bytes get the next fields 100, 160 and 0. The sum equals
            // the running size at the end, so it stays within 65535.
            offset += entry.m_ulHeadSize + entry.m_ulBodySize;
            // Marks the record as the last one for now; the next record found overwrites this with
            // its own offset.
            StoreLE32(static_cast<uint8_t*>(entry.m_pvHead) + chartrec::kNextOffset, 0);
            previous = &entry;
        }
        header->m_ulDataSize = state.runningSize;
        header->m_pucData = nullptr;
        // A chart without objects ends here with size 0 and a null block, which counts as success.
        if (state.runningSize != 0) {
            // The block helper of the chart records answers the protocol's integer.
            if (const int32_t rc = CreateTiffParam(header, table, state.objects); rc != kMRDOk) {
                return InstrumentCodeOf(rc);
            }
        }
        // Written only once nothing can fail any more, so these fields change together or not at
        // all.
        std::memcpy(header->m_szInTiffPath, pathField, sizeof pathField);
        header->m_usMagnifyX = 1;
        header->m_usMagnifyY = 1;
        header->m_usExtend = 0;
        return kInstrOk;
    }();
    FreeObjectAddress(table, state.objects);
    return result;
}

} // namespace hl::instr

/*
 * Converts between property-list bytes and Value trees through libplist, and reads and writes such
 * files. On the way in, raw bytes first pass a nesting check that needs no recursion, then the
 * library parses them, and a recursive walk copies the nodes into a Value. On the way out, a Value
 * is turned into library nodes, serialised to XML or binary and handed to the atomic file writer.
 * Both recursive walks count depth the same way, so the nesting limit is equal in both directions.
 * Failure travels as an empty result; when reading, a reason text goes with it.
 */
#include "foundation/PropertyList.h"

#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <memory>
#include <plist/plist.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace hl {
namespace {

// libplist counts dates from 2001-01-01; Date counts from 1970-01-01.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Frees the node together with everything beneath it, so a PlistPtr may own a root but not a node
// already attached to a parent.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// libplist reads and writes reals with the C library's locale-dependent
// number functions; under a locale with a decimal comma "1.5" would read as 1.
// Every call into the library runs under the "C" locale of this thread.
class CNumericLocale {
public:
    CNumericLocale() {
        // Created once, on first use, and kept for the life of the process. uselocale affects the
        // calling thread alone, so other threads keep their own number format.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (cLocale != locale_t(0)) {
            m_previous = uselocale(cLocale);
        }
    }
    ~CNumericLocale() {
        // uselocale answers a non-zero handle even when the thread was on the global locale, so
        // zero here means the constructor switched nothing and there is nothing to restore.
        if (m_previous != locale_t(0)) {
            uselocale(m_previous);
        }
    }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_previous = locale_t(0);
};

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Joins `size` bytes, most significant first: 0x01 0x02 gives 1 * 256 + 2 = 258. It checks no
// bounds, so callers must have proved that p[0..size) is readable, and size may be at most 8 for
// the value to fit.
std::uint64_t ReadBigEndian(const std::uint8_t* p, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// ---- Nesting checks before the library parses -----------------------------
// The library parses binary lists recursively, and frees every tree
// recursively, so deeply nested input would exhaust the stack. The depth is
// measured here first: the number of arrays and dictionaries on the deepest
// path.

bool XmlNestingWithinLimit(std::string_view text) {
    std::size_t depth = 0;
    std::size_t i = 0;
    // Moves i behind the end mark, or to the end of the text when the mark is missing, which ends
    // the scan. Tags quoted inside comments and CDATA sections therefore do not count as nesting.
    auto skipPast = [&](std::string_view end) {
        std::size_t j = text.find(end, i);
        i = j == std::string_view::npos ? text.size() : j + end.size();
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
            continue;
        }
        std::size_t close = text.find('>', i);
        if (close == std::string_view::npos) {
            break;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool closing = tag.starts_with('/');
        if (closing) {
            tag.remove_prefix(1);
        }
        // The name ends at white space or a slash, so "array/" and "array x" both yield "array",
        // while "arrays" stays a different name.
        std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        if (name != "array" && name != "dict") {
            continue;
        }
        if (closing) {
            // A stray closing tag at depth 0 is ignored; decrementing would wrap the unsigned
            // counter to a huge value.
            if (depth > 0) {
                --depth;
            }
        } else if (!tag.ends_with('/')) {
            // The 512th open container passes and the 513th is refused. A self-closing one adds no
            // level here; FromNode counts it later.
            if (++depth > kMaxPropertyListDepth) {
                return false;
            }
        }
    }
    return true;
}

// Walks the object graph of a binary list without recursion. Answers false,
// with the reason, for a graph too deep, a cycle, or references that point
// outside the list.
bool BinaryStructureAcceptable(std::span<const std::uint8_t> bytes, std::string& reason) {
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kTrailer = 32;
    // The smallest input let through has 41 bytes: 8 of header, one of content and 32 of trailer.
    if (bytes.size() < kHeader + 1 + kTrailer) {
        reason = "binary property list truncated";
        return false;
    }
    const std::uint8_t* trailer = bytes.data() + bytes.size() - kTrailer;
    const std::size_t offsetSize = trailer[6];
    const std::size_t refSize = trailer[7];
    const std::uint64_t count = ReadBigEndian(trailer + 8, 8);
    const std::uint64_t top = ReadBigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = ReadBigEndian(trailer + 24, 8);
    const std::size_t end = bytes.size() - kTrailer;
    // The order matters: the sizes are checked before one serves as divisor, and tableOffset < end
    // before the subtraction. Dividing instead of multiplying keeps a huge count from overflowing.
    // With end 68, tableOffset 60 and offsetSize 1, at most 8 objects pass. This also bounds the
    // vectors sized by count below.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 ||
        top >= count || tableOffset < kHeader || tableOffset >= end ||
        count > (end - tableOffset) / offsetSize) {
        reason = "binary property list trailer invalid";
        return false;
    }
    // Needs index < count; the trailer check has then shown that the table entry lies inside the
    // input.
    auto objectOffset = [&](std::uint64_t index) {
        return ReadBigEndian(bytes.data() + tableOffset + index * offsetSize, offsetSize);
    };
    // The references of a container object; false when the object is no
    // container. Sets `bad` when its layout leaves the object area.
    struct Refs {
        // Index from the start of the input of the first reference, not an offset within the
        // object.
        std::size_t position = 0;
        std::uint64_t count = 0;
    };
    // Tells the two false answers of containerRefs apart: a plain value leaves it unset, a
    // malformed object sets it.
    bool bad = false;
    auto containerRefs = [&](std::uint64_t index, Refs& refs) {
        const std::uint64_t offset = objectOffset(index);
        // Objects live between the header and the offset table; an offset outside that area would
        // make header or table bytes pass for an object.
        if (offset < kHeader || offset >= tableOffset) {
            bad = true;
            return false;
        }
        const std::uint8_t marker = bytes[offset];
        const int type = marker >> 4;
        // The high four bits of the marker give the kind: 0xA array, 0xC set, 0xD dictionary.
        // Other kinds hold no references and are leaves of this walk.
        if (type != 0xA && type != 0xC && type != 0xD) {
            return false;
        }
        std::uint64_t entries = marker & 0x0F;
        std::size_t position = offset + 1;
        // A low half of 15 means that the count follows as an integer object, marker 0x1n with 2^n
        // bytes. For AF 10 14, size is 1 and entries is 0x14 = 20, and position moves on by 2 to
        // the first reference.
        if (entries == 0x0F) {
            if (position >= tableOffset || (bytes[position] & 0xF0) != 0x10 ||
                (bytes[position] & 0x0F) > 3) {
                bad = true;
                return false;
            }
            const std::size_t size = std::size_t{1} << (bytes[position] & 0x0F);
            if (position + 1 + size > tableOffset) {
                bad = true;
                return false;
            }
            entries = ReadBigEndian(bytes.data() + position + 1, size);
            position += 1 + size;
        }
        if (type == 0xD) {
            // Checked before the doubling below, which could otherwise wrap to a small count and
            // slip through the size check.
            if (entries > (std::numeric_limits<std::uint64_t>::max() >> 1)) {
                bad = true;
                return false;
            }
            // A dictionary stores its key references and then as many value references, so three
            // pairs mean six references to follow.
            entries *= 2;
        }
        // Once this holds, the walk can read each of the references without checking bounds again.
        if (entries > (tableOffset - position) / refSize) {
            bad = true;
            return false;
        }
        refs.position = position;
        refs.count = entries;
        return true;
    };

    // kActive marks a container that is on the stack right now, so a reference to it closes a
    // cycle. kDone marks an object whose depth is final.
    enum : std::uint8_t { kNew, kActive, kDone };
    std::vector<std::uint8_t> state(count, kNew);
    // Sixteen bits suffice because the checks below keep every stored depth within
    // kMaxPropertyListDepth.
    std::vector<std::uint16_t> depth(count, 0); // containers on the deepest path below
    struct Frame {
        std::uint64_t index;
        Refs refs;
        std::uint64_t next;
        std::size_t deepest;
    };
    std::vector<Frame> stack;
    // Starts an object: a leaf is done at once with depth 0, a container is pushed. On refusal,
    // reason is filled in for excess depth alone; the callers supply the general text when it is
    // still empty.
    auto enter = [&](std::uint64_t index) {
        Refs refs;
        if (!containerRefs(index, refs)) {
            state[index] = kDone;
            return !bad;
        }
        if (stack.size() + 1 > kMaxPropertyListDepth) {
            reason = "property list nested too deeply";
            return false;
        }
        state[index] = kActive;
        stack.push_back({index, refs, 0, 0});
        return true;
    };
    if (!enter(top)) {
        if (reason.empty()) {
            reason = "binary property list object invalid";
        }
        return false;
    }
    while (!stack.empty()) {
        // This reference dies when enter() pushes onto the stack, since the vector may reallocate.
        // Everything needed from the frame is therefore read or updated before that call.
        Frame& frame = stack.back();
        // All references are followed, so the depth is final and passes to the parent. For an
        // array holding one empty array, the inner one reports 1 and the outer one becomes 2.
        if (frame.next == frame.refs.count) {
            const std::size_t own = frame.deepest + 1;
            state[frame.index] = kDone;
            depth[frame.index] = static_cast<std::uint16_t>(own);
            stack.pop_back();
            if (!stack.empty() && own > stack.back().deepest) {
                stack.back().deepest = own;
            }
            continue;
        }
        const std::uint64_t child =
            ReadBigEndian(bytes.data() + frame.refs.position + frame.next * refSize, refSize);
        // Advanced before the child is entered, so that the walk resumes at the following
        // reference when it returns to this frame.
        ++frame.next;
        if (child >= count) {
            reason = "binary property list reference invalid";
            return false;
        }
        if (state[child] == kActive) {
            reason = "binary property list holds a cycle";
            return false;
        }
        if (state[child] == kDone) {
            // A finished object may be reached again by a longer path, so its depth is added to
            // the current one: 500 open containers plus a child of depth 13 make 513 and are
            // refused.
            if (stack.size() + depth[child] > kMaxPropertyListDepth) {
                reason = "property list nested too deeply";
                return false;
            }
            if (depth[child] > frame.deepest) {
                frame.deepest = depth[child];
            }
            continue;
        }
        if (!enter(child)) {
            if (reason.empty()) {
                reason = "binary property list object invalid";
            }
            return false;
        }
    }
    return true;
}

// ---- Nodes to values --------------------------------------------------------

// Serialises a copy of one node on its own (a small, fixed amount of work) to
// learn what the public interface of the library does not tell.
std::vector<std::uint8_t> NodeAlone(plist_t node, PlistFormat format) {
    PlistPtr copy(plist_copy(node));
    char* out = nullptr;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> bytes;
    if (format == PlistFormat::Binary) {
        plist_to_bin(copy.get(), &out, &length);
        if (out != nullptr) {
            bytes.assign(out, out + length);
        }
        plist_to_bin_free(out);
    } else {
        plist_to_xml(copy.get(), &out, &length);
        if (out != nullptr) {
            bytes.assign(out, out + length);
        }
        plist_to_xml_free(out);
    }
    return bytes;
}

// An integer node holds 64 bits with no sign: a negative integer and one above
// the signed range look alike. The library writes the former with a minus.
bool IntegerNodeIsNegative(plist_t node) {
    std::vector<std::uint8_t> xml = NodeAlone(node, PlistFormat::Xml);
    std::string_view text(reinterpret_cast<const char*>(xml.data()), xml.size());
    return text.find("<integer>-") != std::string_view::npos;
}

// Seconds since 2001 of a date node, exactly. The library's date query cuts
// the fraction to whole microseconds and drops the sign of dates less than a
// second before 2001, so the stored number is read from the node's binary form
// (marker 0x33, then a big-endian double, right after the header).
double DateNodeSeconds(plist_t node) {
    std::vector<std::uint8_t> bin = NodeAlone(node, PlistFormat::Binary);
    // 17 bytes are the 8 of the header, the marker and the 8 of the double. The bits are copied
    // with memcpy because ReadBigEndian has already put them in the machine's own byte order.
    if (bin.size() >= 17 && bin[8] == 0x33) {
        std::uint64_t raw = ReadBigEndian(bin.data() + 9, 8);
        double seconds;
        std::memcpy(&seconds, &raw, sizeof seconds);
        return seconds;
    }
    std::int32_t sec = 0;
    std::int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // Both parts carry the sign of the date, so the fraction is applied away from zero: sec -1 and
    // usec -500000 give -1.5.
    const double fraction = std::abs(usec) / 1e6;
    return sec < 0 ? sec - fraction : sec + fraction;
}

// `depth` is the number of containers above the node, 0 for the root. A container is refused at
// depth 512, so 512 nested ones pass. The result copies what it needs from the node, which stays
// owned by the caller's tree; `reason` is set whenever nullopt is returned.
std::optional<Value> FromNode(plist_t node, std::size_t depth, std::string& reason) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The costly look at the written form happens just for values with the top bit set. A
        // stored -1 reads as 18446744073709551615, is recognised by its minus, and the cast below
        // turns it back into -1.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
            !IntegerNodeIsNegative(node)) {
            reason = "integer beyond the signed 64-bit range";
            return std::nullopt;
        }
        return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // The length is passed along, so the text is not cut at a NUL; a null pointer becomes the
        // empty text.
        return Value(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
        // With a null pointer both ends are equal, which gives empty data without any pointer
        // arithmetic.
        return Value(Data(begin, data != nullptr ? begin + length : begin));
    }
    case PLIST_DATE:
        return Value(Date{DateNodeSeconds(node) + kSecondsFrom1970To2001});
    case PLIST_ARRAY: {
        if (depth >= kMaxPropertyListDepth) {
            reason = "property list nested too deeply";
            return std::nullopt;
        }
        Array array;
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        // The iterator is the caller's to free, and this also covers the early return when an item
        // is refused. The items remain part of the array and must not be freed.
        std::unique_ptr<void, decltype(&std::free)> owner(it, &std::free);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (item == nullptr) {
                break;
            }
            std::optional<Value> v = FromNode(item, depth + 1, reason);
            if (!v) {
                return std::nullopt;
            }
            array.push_back(std::move(*v));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        if (depth >= kMaxPropertyListDepth) {
            reason = "property list nested too deeply";
            return std::nullopt;
        }
        Dictionary dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::unique_ptr<void, decltype(&std::free)> owner(it, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // Unlike the item, the key is a fresh copy at each step that the caller must free.
            std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
            if (item == nullptr || key == nullptr) {
                break;
            }
            std::optional<Value> v = FromNode(item, depth + 1, reason);
            if (!v) {
                return std::nullopt;
            }
            // Should a key come up twice, the later value replaces the earlier one.
            dictionary.insert_or_assign(std::string(key), std::move(*v));
        }
        return Value(std::move(dictionary));
    }
    default:
        reason = "property list holds a value of an unsupported kind";
        return std::nullopt;
    }
}

// ---- Values to nodes --------------------------------------------------------

PlistPtr ToNode(const Value& value, std::size_t depth) {
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return PlistPtr(plist_new_bool(*value.asBool() ? 1 : 0));
    case Value::Type::Integer:
        // Stored as the same 64 bits; the library writes it back signed.
        return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
    case Value::Type::Real:
        return PlistPtr(plist_new_real(*value.asReal()));
    case Value::Type::Text: {
        const std::string& text = *value.asText();
        // The library takes the text as a C string, so a NUL inside would silently cut it short.
        if (text.find('\0') != std::string_view::npos || !IsValidUtf8(text)) {
            return nullptr;
        }
        return PlistPtr(plist_new_string(text.c_str()));
    }
    case Value::Type::Data: {
        const Data& data = *value.asData();
        static const char kNothing = 0;
        // Empty data may have a null pointer; the library is given a valid address along with the
        // size 0 instead.
        const char* bytes = data.empty() ? &kNothing : reinterpret_cast<const char*>(data.data());
        return PlistPtr(plist_new_data(bytes, data.size()));
    }
    case Value::Type::Date: {
        const double seconds = value.asDate()->secondsSince1970 - kSecondsFrom1970To2001;
        // A coarse bound, a little above the 32-bit limit of about 2.147e9, that keeps the product
        // in llround far inside the range of long long. It also turns away NaN and infinities.
        if (!std::isfinite(seconds) || std::abs(seconds) > 2.2e9) {
            return nullptr;
        }
        // Rounded to whole microseconds before splitting, so that a fraction just below one second
        // carries over into sec. For -1.5 seconds, micro is -1500000, sec is -1 and usec is
        // -500000.
        const long long micro = std::llround(seconds * 1e6);
        const long long sec = micro / 1000000;
        const long long usec = micro % 1000000; // same sign as sec
        // The exact limit, tested after rounding because rounding can still move a value into the
        // next second.
        if (sec < INT32_MIN || sec > INT32_MAX) {
            return nullptr;
        }
        return PlistPtr(
            plist_new_date(static_cast<std::int32_t>(sec), static_cast<std::int32_t>(usec)));
    }
    case Value::Type::Array: {
        if (depth >= kMaxPropertyListDepth) {
            return nullptr;
        }
        PlistPtr array(plist_new_array());
        for (const Value& item : *value.asArray()) {
            PlistPtr node = ToNode(item, depth + 1);
            if (!node) {
                return nullptr;
            }
            // The array takes over the node, hence release(); keeping ownership here would free it
            // twice.
            plist_array_append_item(array.get(), node.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        if (depth >= kMaxPropertyListDepth) {
            return nullptr;
        }
        PlistPtr dictionary(plist_new_dict());
        for (const auto& [key, item] : *value.asDictionary()) {
            // Keys follow the same rule as texts, and a refused key fails the whole tree rather
            // than dropping one entry.
            if (key.find('\0') != std::string_view::npos || !IsValidUtf8(key)) {
                return nullptr;
            }
            PlistPtr node = ToNode(item, depth + 1);
            if (!node) {
                return nullptr;
            }
            plist_dict_set_item(dictionary.get(), key.c_str(), node.release());
        }
        return dictionary;
    }
    }
    return nullptr;
}

} // namespace

// The structure checks must come before plist_from_memory, whose recursion they bound. *error is
// written on failure alone and keeps its old content on success.
std::optional<Value> ParsePropertyList(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        SetError(error, "empty input");
        return std::nullopt;
    }
    // The library takes the length as 32 bits; a larger size would be cut by the cast below.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        SetError(error, "input larger than 4 GiB");
        return std::nullopt;
    }
    std::string reason;
    constexpr std::string_view kBinaryMagic = "bplist00";
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with(kBinaryMagic)) {
        if (!BinaryStructureAcceptable(bytes, reason)) {
            SetError(error, reason);
            return std::nullopt;
        }
    } else if (!XmlNestingWithinLimit(text)) {
        SetError(error, "property list nested too deeply");
        return std::nullopt;
    }

    // Declared before the tree's owner, so the locale is still in force during parsing, during the
    // conversion and when the tree is freed.
    CNumericLocale cLocale;
    plist_t root = nullptr;
    plist_from_memory(text.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    PlistPtr owner(root);
    // Success is judged by whether a tree came back, not by the call's return value.
    if (root == nullptr) {
        SetError(error, "not a property list");
        return std::nullopt;
    }
    std::optional<Value> value = FromNode(root, 0, reason);
    if (!value) {
        SetError(error, reason);
    }
    return value;
}

std::optional<Value> ReadPropertyList(const std::filesystem::path& path, std::string* error) {
    // The parser takes at most 4 GiB.
    std::error_code ec;
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadRegularFile(path, std::numeric_limits<std::uint32_t>::max(), ec);
    if (!bytes) {
        // ReadRegularFile reports a folder, pipe or device as invalid_argument, which as a plain
        // system message would tell the user little.
        if (ec == std::errc::invalid_argument) {
            SetError(error, "not a regular file");
        } else if (ec == std::errc::file_too_large) {
            SetError(error, "input larger than 4 GiB");
        } else {
            SetError(error, ec.message());
        }
        return std::nullopt;
    }
    return ParsePropertyList(*bytes, error);
}

std::optional<std::vector<std::uint8_t>> SerializePropertyList(const Value& value,
                                                               PlistFormat format) {
    // Refusals come from ToNode, before any bytes are produced; the checks on `out` further down
    // cover a failure of the library itself.
    PlistPtr root = ToNode(value, 0);
    if (!root) {
        return std::nullopt;
    }
    CNumericLocale cLocale;
    char* out = nullptr;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> bytes;
    if (format == PlistFormat::Binary) {
        plist_to_bin(root.get(), &out, &length);
        if (out == nullptr) {
            return std::nullopt;
        }
        bytes.assign(out, out + length);
        // The bytes were copied above because the buffer is the library's and has to go back
        // through the free function of the same format.
        plist_to_bin_free(out);
    } else {
        plist_to_xml(root.get(), &out, &length);
        if (out == nullptr) {
            return std::nullopt;
        }
        bytes.assign(out, out + length);
        plist_to_xml_free(out);
    }
    return bytes;
}

std::error_code WritePropertyList(const std::filesystem::path& path, const Value& value,
                                  PlistFormat format) {
    // Serialised in full before the file is touched, so a tree that cannot be stored leaves an
    // existing file as it was.
    std::optional<std::vector<std::uint8_t>> bytes = SerializePropertyList(value, format);
    if (!bytes) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return WriteFileAtomically(path, *bytes, kSharedFileMode);
}

} // namespace hl

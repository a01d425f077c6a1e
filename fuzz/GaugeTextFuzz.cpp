// GaugeLib reads numbers out of texts that come from the chart reader and from files (the number
// parser of its text type), and reads chart descriptions line by line (its file layer). Whatever
// the bytes, the parser answers the value a plain reading gives or refuses with its own
// exception, and the line reader ends, giving back every byte of the file but the LFs and one CR
// at the start of each line.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "gaugelib/Utilities/Exception.h"
#include "gaugelib/Utilities/File.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::filesystem::path g_file;

// The unsigned reading of the text up to its first NUL: blanks and tabs, one '+' or a digit,
// the digits that follow; none when it is not a number or is above 32 bits.
std::optional<std::uint64_t> PlainUnsigned(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    if (text[i] == '+') {
        ++i;
    } else if (text[i] < '0' || text[i] > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const std::string_view digits = text.substr(i);
    const std::size_t end = std::min(digits.find_first_not_of("0123456789"), digits.size());
    if (end == 0) {
        return 0;
    }
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + end, value);
    if (error != std::errc() || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return value;
}

template <typename Parse>
std::optional<std::int64_t> Parsed(Parse parse) {
    try {
        return static_cast<std::int64_t>(parse());
    } catch (const Utilities::ExceptionOutOfBound&) {
        return std::nullopt;
    }
}

void CheckNumbers(const std::string& bytes) {
    const Utilities::String text(bytes);
    const auto plain = PlainUnsigned(bytes);
    const auto value =
        Parsed([&] { return text.CharPointerToUnsignedLong(text.GetCharPointer()); });
    hl::fuzz::Check(value.has_value() == plain.has_value());
    hl::fuzz::Check(!value || static_cast<std::uint64_t>(*value) == *plain);
    // The narrower readers answer within their ranges or refuse.
    if (const auto s = Parsed([&] { return text.GetShort(); })) {
        hl::fuzz::Check(*s >= -32768 && *s <= 32767);
    }
    if (const auto u = Parsed([&] { return text.GetUnsignedShort(); })) {
        hl::fuzz::Check(value && *u == *value && *u <= 65535);
    }
    (void)Parsed([&] { return text.GetLong(); });
    (void)text.GetDouble();
}

void CheckLines(const std::string& bytes) {
    hl::fuzz::WriteScratchFile(g_file,
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    // What the lines must be: the pieces between LFs, each without one leading CR.
    std::vector<std::string> expected;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = bytes.find('\n', start);
        std::string piece =
            bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!piece.empty() && piece[0] == '\r') {
            piece.erase(0, 1);
        }
        expected.push_back(piece);
        if (lf == std::string::npos) {
            break;
        }
        start = lf + 1;
    }
    Utilities::File_POSIX file(Utilities::String(g_file.string()));
    file.Open(Utilities::File::FileModeText);
    std::size_t read = 0;
    while (!file.EndOfFile()) {
        // More lines than the file has LFs, plus one, would be a reader that does not end.
        hl::fuzz::Check(read < expected.size());
        const Utilities::String line = file.GetLine();
        hl::fuzz::Check(std::string_view(line.GetCharPointer(), line.Length()) == expected[read]);
        ++read;
    }
    hl::fuzz::Check(read == expected.size());
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = hl::fuzz::MakeScratchFolder("fuzz-gaugetext") / "lines.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckNumbers(bytes);
    CheckLines(bytes);
    return 0;
}

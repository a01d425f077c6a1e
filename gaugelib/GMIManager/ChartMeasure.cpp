// Chart measurement: the chart description download, the channel, arming and polling, the IT8
// result in blocks and its conversion from the binary form, and values picked out of it.
#include "gaugelib/GMIManager/ICColorDriver.h"
#include "gaugelib/Utilities/File.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GMIManager::ICColorDriver {

namespace {

constexpr char kDone[] = "Measurement done";
constexpr char kWhere[] = "ChartMeasure_V1_Impl::GetTriStimulus";

Utilities::String Line(const std::string& body) {
    return Utilities::String(body + "\r\n");
}

Utilities::String S(const char* text) {
    return Utilities::String(text);
}

[[noreturn]] void WrongBinary() {
    throw Utilities::ExceptionOutOfBound("Wrong number of binary data in ChartMeasure_V1_Impl::GetIT8");
}

// The unsigned 16-bit number of a header text, refused (not wrapped) when it is none or too big.
std::uint16_t HeaderNumber(const std::string& text) {
    try {
        return Utilities::String(text).GetUnsignedShort();
    } catch (const Utilities::ExceptionOutOfBound&) {
        WrongBinary();
    }
}

// Every LF that is not already the end of a CR LF becomes CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// What a result file may take: its header and the data's end within kHeadBytes, and kFieldBytes
// for each field of each patch the header declares (NUMBER_OF_SETS x NUMBER_OF_FIELDS). The
// device counts a result's values in 16 bits (the binary form's PATCH_ARRAY total) and every
// patch has one value or more beside its number and name, so no chart has more than kMostFields.
class ResultBound {
public:
    static constexpr std::size_t kHeadBytes = 16384;
    // A field as text: a number with sign, point, exponent and its tab, or a sample name.
    static constexpr std::size_t kFieldBytes = 32;
    static constexpr std::uint64_t kMostFields = 3 * 65535;

    // The file bytes a result may take, given what has arrived of it (hex digits unless raw).
    std::size_t limit(const std::string& collected, bool raw) {
        if (!m_fields) {
            const std::string head = raw ? collected.substr(0, kHeadBytes)
                                         : BytesOf(GMIHelper::StringFromHex(Utilities::String(
                                               collected.substr(0, 2 * kHeadBytes))));
            const auto sets = Declared(head, "NUMBER_OF_SETS");
            const auto fields = Declared(head, "NUMBER_OF_FIELDS");
            if (sets && fields) {
                m_fields = std::min(std::min(*sets, kMostFields) * std::min(*fields, kMostFields),
                                    kMostFields);
            }
        }
        return kHeadBytes + static_cast<std::size_t>(m_fields.value_or(0)) * kFieldBytes;
    }

private:
    // The number after the keyword and its blanks, once a character after it has arrived (so that
    // the number is whole); empty when there is none yet.
    static std::optional<std::uint64_t> Declared(std::string_view head, std::string_view keyword) {
        std::size_t at = head.find(keyword);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        at = head.find_first_not_of(" \t", at + keyword.size());
        const std::size_t end =
            at == std::string_view::npos ? at : head.find_first_not_of("0123456789", at);
        if (end == std::string_view::npos || end == at) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        if (std::from_chars(head.data() + at, head.data() + end, value).ec != std::errc()) {
            value = kMostFields; // too many digits for any chart
        }
        return value;
    }

    std::optional<std::uint64_t> m_fields;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

} // namespace

Utilities::String& ChartMeasure_V1_Impl::IT8Content() {
    static Utilities::String asmIT8Content;
    return asmIT8Content;
}

bool& ChartMeasure_V1_Impl::SetChartMeasureWindowDone() {
    static bool asmSetChartMeasureWindowDone = false;
    return asmSetChartMeasureWindowDone;
}

std::uint16_t ChartMeasure_V1_Impl::CalculateChecksum(const std::string& chunk) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < chunk.size() && i < 512; ++i) {
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(chunk[i])));
    }
    const auto low = static_cast<std::uint16_t>(sum & 0xFFFFu);
    return low == 0 ? 1 : low;
}

bool ChartMeasure_V1_Impl::ChartPresent() const {
    return GMIHelper::SendAndReceive(m_transport, Line(";901B"), S(":911B20000000"), 500) ||
           GMIHelper::SendAndReceive(m_transport, Line(";9081"), S(":918140000000"), 500);
}

void ChartMeasure_V1_Impl::SetCSV(const Utilities::String& path) {
    SetChartMeasureWindowDone() = false;
    if (ChartPresent()) {
        throw ExceptionGMIModule("Remove chart from device");
    }
    // ":D91084" says the device holds the file or the channel already: the next step still runs,
    // so that the channel is always selected when this succeeds.
    auto alreadyStored = [] { return BytesOf(GMIHelper::GetLastReply()) == ":D91084"; };
    try {
        DownloadCSVFile(path);
    } catch (const ExceptionGMIModule&) {
        if (!alreadyStored()) {
            throw;
        }
    }
    try {
        CreateChannel(path);
    } catch (const ExceptionGMIModule&) {
        if (!alreadyStored()) {
            throw;
        }
    }
    SelectChannel(path);
}

void ChartMeasure_V1_Impl::DownloadCSVFile(const Utilities::String& path) {
    const std::string name = BytesOf(ICColorHelper::Get8CharsFileNameHex(path));
    constexpr char kWhereDownload[] = "ChartMeasure_V1_Impl::DownloadCSVFile";
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D80100" + name), S(":D90000"), 500)) {
        throw ExceptionGMIModule(DeviceErrorText("CSVFileAccessStart", kWhereDownload));
    }
    Utilities::SmartPointer<Utilities::File> file = Utilities::File::NewInstance(path);
    if (!file->Accessable(false)) {
        throw Utilities::ExceptionResourceNotAvailable(
            "File not found in ChartMeasure_V1_Impl::DownloadCSVFile");
    }
    std::string text;
    file->Open(Utilities::File::FileModeText);
    while (!file->EndOfFile()) {
        text += BytesOf(file->GetLine()) + "\r\n";
    }
    file->Close();
    for (std::size_t offset = 0; offset < text.size(); offset += 512) {
        const std::string chunk = text.substr(offset, 512);
        std::string data = BytesOf(GMIHelper::ToHex(Utilities::String(chunk)));
        data.resize(1024, '0');
        const std::string command =
            ";D80200" + name + BytesOf(GMIHelper::ToHex(static_cast<std::uint32_t>(offset))) + data +
            BytesOf(GMIHelper::ToHex(CalculateChecksum(chunk)));
        if (!GMIHelper::SendAndReceive(m_transport, Line(command), S(":D90000"), 10000)) {
            throw ExceptionGMIModule(DeviceErrorText("CSVFileWriteBlock", kWhereDownload));
        }
    }
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D80300" + name), S(":D90000"), 60000)) {
        throw ExceptionGMIModule(DeviceErrorText("CSVFileAccessEnd", kWhereDownload));
    }
}

void ChartMeasure_V1_Impl::CreateChannel(const Utilities::String& path) {
    const std::string name = BytesOf(ICColorHelper::Get8CharsFileNameHex(path));
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D831" + name + name + "01004142434445464748"),
                                   S(":D91000"), 1000)) {
        throw ExceptionGMIModule(DeviceErrorText("", "ChartMeasure_V1_Impl::CreateChannel"));
    }
}

void ChartMeasure_V1_Impl::SelectChannel(const Utilities::String& path) {
    const std::string name = BytesOf(ICColorHelper::Get8CharsFileNameHex(path));
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D834" + name), S(":D91000"), 20000)) {
        throw ExceptionGMIModule(DeviceErrorText("", "ChartMeasure_V1_Impl::SelectChannel"));
    }
}

void ChartMeasure_V1_Impl::TriggerMeasurement() {
    if (!SetChartMeasureWindowDone()) {
        GMIHelper::SendAndReceive(m_transport, Line(";07"), 7, 6000);
        if (!GMIHelper::SendAndReceive(m_transport, Line(";DA0001"), S(":DB000100"), 10000)) {
            throw ExceptionGMIModule("Error in SetWindow in ChartMeasure_V1_Impl::TriggerMeasurement");
        }
        SetChartMeasureWindowDone() = true;
        IT8Content() = Utilities::String();
    }
    if (!ChartPresent()) {
        throw ExceptionGMIModule("No chart in device");
    }
}

bool ChartMeasure_V1_Impl::CancelMeasurement() {
    return GMIHelper::SendAndReceive(m_transport, Line(";D840"), S(":D91000"), 2000);
}

bool ChartMeasure_V1_Impl::NewMeasurementDone() const {
    if (BytesOf(IT8Content()) == kDone) {
        return true;
    }
    const std::string reply = BytesOf(GMIHelper::SendAndReceive(m_transport, Line(";07"), 2000, 1000));
    if (reply.find(":120109") != std::string::npos) {
        IT8Content() = S(kDone);
        return true;
    }
    return false;
}

Utilities::String ChartMeasure_V1_Impl::GetIT8() const {
    const bool raw = GMIHelper::SendAndReceive(m_transport, Line("; 146 30 1"), S(": 31 0"), 1000);
    const std::uint32_t size =
        GMIHelper::SendAndReceive(m_transport, Line("; 146 31 1"), S(": 31 0"), 1000) ? 10240 : 1024;
    const std::uint32_t perBlock = raw ? size / 2 : size;
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D807"), S(":D90000"), 120000) &&
        BytesOf(GMIHelper::GetLastReply()).find(":120009") == std::string::npos) {
        throw ExceptionGMIModule(DeviceErrorText("LastIT8FileAccessStart", "ChartMeasure_V1_Impl::GetIT8"));
    }
    std::string collected;
    std::uint32_t offset = 0;
    ResultBound bound;
    for (int tries = 5;;) {
        std::string block;
        try {
            block = BytesOf(GMIHelper::SendAndReceive(
                m_transport, Line(";D808" + BytesOf(GMIHelper::ToHex(offset))),
                static_cast<std::int32_t>(perBlock + 13), 5000));
        } catch (const Utilities::Exception&) {
            block.clear();
        }
        if (block.size() != perBlock + 13) {
            if (--tries == 0) {
                throw ExceptionGMIModule("Tried 5 times in ChartMeasure_V1_Impl::GetIT8");
            }
            continue;
        }
        collected += block.substr(5, perBlock);
        offset += size / 2;
        tries = 5;
        if (GMIHelper::ShortFromHex(Utilities::String(block.substr(perBlock + 9, 4))) != 0) {
            break;
        }
        // More to come: the file goes on past what its chart can hold only on a broken device.
        if (offset >= bound.limit(collected, raw)) {
            throw Utilities::ExceptionOutOfBound(
                "Result longer than its chart in ChartMeasure_V1_Impl::GetIT8");
        }
    }
    if (!GMIHelper::SendAndReceive(m_transport, Line(";D809"), S(":D90000"), 10000)) {
        throw ExceptionGMIModule(DeviceErrorText("LastIT8FileAccessEnd", "ChartMeasure_V1_Impl::GetIT8"));
    }
    if (collected.find("BEGIN_BIN_DATA") == std::string::npos) {
        std::string text = BytesOf(GMIHelper::StringFromHex(Utilities::String(collected)));
        // The last block is padded with zero bytes: they are no part of the text.
        text.erase(text.find_last_not_of('\0') + 1);
        IT8Content() = Utilities::String(text);
    } else {
        IT8Content() = Utilities::String(ConvertBinaryResult(collected));
    }
    return IT8Content();
}

std::string ChartMeasure_V1_Impl::ConvertBinaryResult(const std::string& data) {
    const std::size_t binary = data.find("BEGIN_BIN_DATA");
    const std::size_t fieldsAt = data.find("NUMBER_OF_FIELDS");
    const std::size_t array = data.find("PATCH_ARRAY");
    if (binary == std::string::npos || fieldsAt == std::string::npos || array == std::string::npos) {
        WrongBinary();
    }
    const std::size_t fieldsStart = fieldsAt + std::strlen("NUMBER_OF_FIELDS");
    const std::size_t keyword = data.find("KEYWORD", fieldsStart);
    if (keyword == std::string::npos || keyword < fieldsStart + 1) {
        WrongBinary();
    }
    const std::uint16_t fields = HeaderNumber(data.substr(fieldsStart, keyword - 1 - fieldsStart));
    const std::size_t rowsStart = array + std::strlen("PATCH_ARRAY");
    const std::size_t x = data.find('x', rowsStart);
    const std::size_t y = x == std::string::npos ? x : data.find('y', x);
    if (y == std::string::npos || y + 1 > binary - 1) {
        WrongBinary();
    }
    const std::uint16_t rows = HeaderNumber(data.substr(rowsStart, x - rowsStart));
    const std::uint16_t total = HeaderNumber(data.substr(y + 1, binary - 1 - (y + 1)));
    // SAMPLE_ID and SAMPLE_NAME are not in the binary data: fewer than 2 fields is no header.
    if (fields < 2 || fields == 2 || rows == 0) {
        WrongBinary();
    }
    const std::uint32_t perPatch = fields - 2u;
    const std::size_t values = binary + std::strlen("BEGIN_BIN_DATA");
    if (data.size() - values < 4u * total) {
        WrongBinary();
    }
    const std::uint32_t patches = total / perPatch;
    const std::uint32_t columns = patches / rows;
    std::string out = WithCrLf(data.substr(0, array)) + "BEGIN_DATA\r\n";
    std::uint32_t sample = 0;
    std::size_t at = values;
    for (std::uint32_t row = 0; row < rows && sample < patches; ++row) {
        const std::uint32_t inRow = columns + (row < patches % rows ? 1 : 0);
        for (std::uint32_t column = 0; column < inRow && sample < patches; ++column) {
            char name[32];
            std::snprintf(name, sizeof name, "%u\t\"%c%u\"\t", sample + 1,
                          static_cast<char>('A' + row), column + 1);
            out += name;
            for (std::uint32_t v = 0; v < perPatch; ++v, at += 4) {
                std::uint32_t bits = 0;
                for (int b = 0; b < 4; ++b) {
                    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + b])) << (8 * b);
                }
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                char number[32];
                std::snprintf(number, sizeof number, "%g\t", static_cast<double>(value));
                out += number;
            }
            out += "\r\n";
            ++sample;
        }
    }
    return out + "END_DATA\r\n";
}

std::uint32_t ChartMeasure_V1_Impl::GetTokenNumber(const Utilities::String& name) const {
    const std::string text = BytesOf(IT8Content());
    const std::size_t start = text.find("SAMPLE_ID");
    const std::string line =
        start == std::string::npos ? std::string() : text.substr(start, text.find('\n', start) - start);
    if (line.empty()) {
        throw Utilities::ExceptionResourceNotAvailable(std::string("SAMPLE_ID not found in IT8 file in ") + kWhere);
    }
    const std::vector<std::string> fields = SplitTabs(line);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == BytesOf(name)) {
            return static_cast<std::uint32_t>(i);
        }
    }
    throw Utilities::ExceptionResourceNotAvailable(BytesOf(name) + " not found in IT8 file in " + kWhere);
}

std::vector<std::vector<float>> ChartMeasure_V1_Impl::GetVectors(std::uint32_t first,
                                                                 std::uint32_t count) const {
    const std::string text = BytesOf(IT8Content());
    const std::size_t sets = text.find("NUMBER_OF_SETS");
    const std::size_t begin = text.find("BEGIN_DATA", sets == std::string::npos ? 0 : sets);
    if (sets == std::string::npos || begin == std::string::npos) {
        throw Utilities::ExceptionResourceNotAvailable(std::string("BEGIN_DATA not found in IT8 file in ") + kWhere);
    }
    std::vector<std::vector<float>> rows;
    std::size_t at = text.find('\n', begin);
    while (at != std::string::npos && at + 1 < text.size()) {
        ++at;
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.find("END_DATA") != std::string::npos) {
            break;
        }
        const std::vector<std::string> fields = SplitTabs(line);
        std::vector<float> row;
        for (std::uint32_t f = first; f < first + count; ++f) {
            row.push_back(f < fields.size()
                              ? static_cast<float>(Utilities::String(fields[f]).GetDouble())
                              : 0.0f);
        }
        rows.push_back(row);
        at = end;
    }
    return rows;
}

Utilities::Vector<CMetry::GMSpectrum> ChartMeasure_V1_Impl::GetSpectras() const {
    const auto rows = GetVectors(GetTokenNumber(S("SPECTRAL_380")), CMetry::GMSpectrum::kPoints);
    Utilities::Vector<CMetry::GMSpectrum> spectra(static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        Utilities::Vector<float> values(CMetry::GMSpectrum::kPoints);
        for (std::uint32_t v = 0; v < CMetry::GMSpectrum::kPoints; ++v) {
            values[v] = rows[i][v];
        }
        spectra[i] = CMetry::GMSpectrum(values, CMetry::GMMeasureConditions());
    }
    return spectra;
}

Utilities::Vector<CMetry::GMColorVector> ChartMeasure_V1_Impl::GetTriStimulus() const {
    const auto rows = GetVectors(GetTokenNumber(S("LAB_L")), 3);
    Utilities::Vector<CMetry::GMColorVector> colours(static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        colours[i] = CMetry::GMColorVector(rows[i][0], rows[i][1], rows[i][2], CMetry::GMMeasureConditions());
    }
    return colours;
}

Utilities::Vector<Utilities::Vector<float>> ChartMeasure_V1_Impl::GetDensities() const {
    const auto rows = GetVectors(GetTokenNumber(S("D_RED")), 4);
    Utilities::Vector<Utilities::Vector<float>> densities(static_cast<std::uint32_t>(rows.size()));
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        Utilities::Vector<float> row(4);
        for (std::uint32_t v = 0; v < 4; ++v) {
            row[v] = rows[i][v];
        }
        densities[i] = row;
    }
    return densities;
}

} // namespace GMIManager::ICColorDriver

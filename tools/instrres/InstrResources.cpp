#include "InstrResources.h"

#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"
#include "interfaces/MRDEntryProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <tiffio.h>

namespace hl::instrres {
namespace {

namespace fs = std::filesystem;
using Lab = std::array<double, 3>;

constexpr int32_t kSteps = 16;        // levels per ink after the white patch
constexpr int32_t kRowLength = 17;    // a white patch and the 16 levels of one ink
constexpr double kResolution = 180.0; // the print-data plug-ins print a chart pixel as 1/180 inch

// --- Text helpers -------------------------------------------------------------------------------

std::string Format(const char* pattern, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// Lines joined with CR LF, the line end every instrument resource file uses.
struct Lines {
    std::string text;
    Lines& operator<<(std::string_view line) {
        text.append(line);
        text.append("\r\n");
        return *this;
    }
};

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadText(const fs::path& path) {
    std::error_code ec;
    const auto bytes = ReadRegularFile(path, kAnyFileSize, ec);
    if (!bytes) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(bytes->begin(), bytes->end());
}

// --- The colour model of the sample charts ---------------------------------------------------

// Media 1 to 8 of the printer definitions: paper white and how much of the inks' gamut it holds.
struct Media {
    const char* mrdi;
    Lab paper;
    double gamut;
};
constexpr Media kMedia[] = {
    {"MRGL01", {95.5, 0.3, -3.5}, 1.00}, {"MRSG01", {95.0, 0.2, -3.0}, 0.97},
    {"MRLU01", {94.5, 0.4, -2.5}, 0.95}, {"MRMT01", {94.0, 0.6, -4.0}, 0.80},
    {"MRVF01", {93.0, 0.8, -1.0}, 0.78}, {"MRWC01", {92.5, 1.0, 0.5}, 0.72},
    {"MRPL01", {92.0, 1.2, -6.0}, 0.60}, {"MRPS01", {95.2, 0.0, -1.5}, 0.92},
};

// Solid ink colours by engine ink code on the reference medium; code 0 with photo black.
// The imaging engines' code of light-light black (their eight inks are 0 to 5, 7 and 11); the
// older definitions name it 8.
constexpr int32_t kEngineLightLightBlack = 11;
// The codes of the two planes that generation A's ten-ink output adds to those eight, which a
// ten-ink model of that generation fills with dark yellow and red (codes 6 and 9 elsewhere).
constexpr int32_t kEngineFurtherInks[2] = {14, 15};

// The ink of the common code table an engine code stands for.
int32_t CommonInkCode(int32_t code) {
    if (code == kEngineLightLightBlack) {
        return 8;
    }
    if (code == kEngineFurtherInks[0]) {
        return 6;
    }
    if (code == kEngineFurtherInks[1]) {
        return 9;
    }
    return code;
}

Lab InkSolid(int32_t code, int32_t blackInk) {
    static constexpr Lab kSolids[] = {
        {16.0, 0.5, 0.5},     {55.0, -37.0, -50.0}, {48.0, 74.0, -3.0},  {89.0, -5.0, 93.0},
        {70.0, -20.0, -28.0}, {65.0, 40.0, -10.0},  {80.0, 5.0, 80.0},   {55.0, 0.0, 0.5},
        {75.0, 0.0, 0.0},     {50.0, 65.0, 50.0},   {55.0, -60.0, 20.0},
    };
    if (code == 0 && blackInk == 1) {
        return {22.0, 1.0, 1.5}; // matte black
    }
    return kSolids[static_cast<std::size_t>(CommonInkCode(code)) % std::size(kSolids)];
}

struct IndexParts {
    int32_t media = 1; // 1 .. 8
    int32_t mode = 1;  // 1 .. 4
    int32_t blackInk = 0;
};

IndexParts PartsOf(const std::string& index) {
    const int32_t v = std::stoi(index);
    return {v / 100 % 100, v / 10 % 10, v % 10};
}

// The colour a chart asks for: an even progression from the paper to the medium's solid; with
// the UV-cut filter the paper's brightener no longer lifts the blue.
Lab PatchColour(const IndexParts& parts, int32_t code, int32_t level, bool uv) {
    const Media& media = kMedia[std::clamp(parts.media, 1, 8) - 1];
    const double density = 1.0 + 0.01 * std::min(parts.mode - 1, 2);
    const double f = std::min(1.0, media.gamut * density);
    Lab paper = media.paper;
    if (uv) {
        paper[2] += 2.5;
    }
    const Lab solid = InkSolid(code, parts.blackInk);
    const double s = std::pow(level / 255.0, 0.95);
    Lab out;
    for (int c = 0; c < 3; ++c) {
        const double mediaSolid = media.paper[c] + (solid[c] - media.paper[c]) * f;
        out[c] = paper[c] + (mediaSolid - paper[c]) * s;
    }
    return out;
}

// The eight colours of the strip reader's ID digits, as levels of the black, cyan, magenta and
// yellow inks (ink codes 0 to 3): white, cyan, magenta, yellow, black, green, red, blue. They are
// placed by ink code, so they keep their colour whatever order a model lists its inks in.
constexpr std::array<std::array<int32_t, 4>, 8> kDigitInks = {{
    {0, 0, 0, 0},
    {0, 255, 0, 0},
    {0, 0, 255, 0},
    {0, 0, 0, 255},
    {255, 0, 0, 0},
    {0, 255, 0, 255},
    {0, 0, 255, 255},
    {0, 255, 255, 0},
}};

// Level of the model's ink k in the colour of an ID digit.
int32_t DigitLevel(const Model& model, int32_t digit, std::size_t k) {
    const int32_t code = model.inkCodes[k];
    return code >= 0 && code < 4
               ? kDigitInks[static_cast<std::size_t>(digit)][static_cast<std::size_t>(code)]
               : 0;
}

Lab DigitColour(const IndexParts& parts, const Model& model, int32_t digit, bool uv) {
    const Media& media = kMedia[std::clamp(parts.media, 1, 8) - 1];
    Lab out = media.paper;
    if (uv) {
        out[2] += 2.5;
    }
    for (std::size_t k = 0; k < model.inkCodes.size(); ++k) {
        const int32_t level = DigitLevel(model, digit, k);
        if (level == 0) {
            continue;
        }
        const Lab ink = PatchColour(parts, model.inkCodes[k], level, uv);
        for (int c = 0; c < 3; ++c) {
            out[c] += ink[c] - (c == 2 && uv ? media.paper[c] + 2.5 : media.paper[c]);
        }
    }
    out[0] = std::max(out[0], 5.0);
    return out;
}

std::string InkName(int32_t code) {
    static constexpr const char* kNames[] = {"K",  "C",  "M",   "Y", "LC", "LM",
                                             "DY", "LK", "LLK", "R", "G"};
    const int32_t common = CommonInkCode(code);
    return common >= 0 && common < 11 ? kNames[common] : "INK" + std::to_string(code);
}

std::string FormatLine(const Model& model) {
    std::string line;
    for (std::size_t k = 0; k < model.inkCodes.size(); ++k) {
        line += (k ? " " : "") + InkName(model.inkCodes[k]);
    }
    return line;
}

// Patch p (from 0) of the chart: row p / 17 shows ink p / 17 at level 0 (white) and 16 steps.
int32_t LevelOf(int32_t step) {
    return std::min(step * kSteps, 255);
}

int32_t Patches(const Model& model) {
    return static_cast<int32_t>(model.inkCodes.size()) * kRowLength;
}

std::string InkRow(const Model& model, int32_t ink, int32_t level) {
    std::string row;
    for (std::size_t k = 0; k < model.inkCodes.size(); ++k) {
        row += (k ? " " : "") + std::to_string(static_cast<int32_t>(k) == ink ? level : 0);
    }
    return row;
}

// Position of the black ink (code 0) among the model's inks; the first ink when it has none.
int32_t BlackInk(const Model& model) {
    const auto it = std::find(model.inkCodes.begin(), model.inkCodes.end(), 0);
    return it == model.inkCodes.end() ? 0 : static_cast<int32_t>(it - model.inkCodes.begin());
}

std::string DigitRow(const Model& model, int32_t digit) {
    std::string row;
    for (std::size_t k = 0; k < model.inkCodes.size(); ++k) {
        row += (k ? " " : "") + std::to_string(DigitLevel(model, digit, k));
    }
    return row;
}

// --- The files ----------------------------------------------------------------------------------

std::string GradFile(const Model& model, const std::string& index) {
    Lines l;
    l << "CGATS.17"
      << "ORIGINATOR \"MIRAL HueLedger sample data\""
      << "DESCRIPTOR \"" + model.name + " " + index + " gradations\""
      << "NUMBER_OF_SETS " + std::to_string(Patches(model))
      << "NUMBER_OF_GRAD " + std::to_string(kSteps)
      << "INK_TYPE " + std::to_string(MRDInkTypeOf(static_cast<int32_t>(model.inkCodes.size())))
      << "BEGIN_DATA_FORMAT" << FormatLine(model) << "END_DATA_FORMAT"
      << "BEGIN_DATA";
    for (int32_t ink = 0; ink < static_cast<int32_t>(model.inkCodes.size()); ++ink) {
        for (int32_t step = 0; step <= kSteps; ++step) {
            l << InkRow(model, ink, step == 0 ? 0 : LevelOf(step));
        }
    }
    l << "END_DATA";
    return l.text;
}

std::string Octal(int32_t value, int width) {
    return Format("%0*o", width, static_cast<unsigned>(value));
}

// The fixed digits of the strip reader's target-ID strip around the chart ID.
std::string TidPrefixDigits(const Model& model) {
    return "0" + std::string("7") + Octal(kRowLength, 2) + Octal(Patches(model), 4) + "1" + "0";
}
constexpr std::string_view kTidSuffixDigits = "370";

std::string LabRow(const std::string& id, const Lab& lab) {
    return id + Format(" %.2f %.2f %.2f", lab[0], lab[1], lab[2]);
}

std::string TargetFile(const Model& model, const std::string& index, const PlugIn& plugIn,
                       bool uv) {
    const IndexParts parts = PartsOf(index);
    Lines l;
    l << "CGATS.17"
      << "ORIGINATOR \"MIRAL HueLedger sample data\""
      << "DESCRIPTOR \"" + model.name + " " + index +
             (uv ? " targets, UV-cut filter\"" : " targets\"")
      << "INSTRUMENTATION \"" + plugIn.instrumentation + "\""
      << std::string(
             "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=") +
             (uv ? "UVcut" : "NoUV") + "\""
      << "NUMBER_OF_SETS " + std::to_string(Patches(model))
      << "LGOROWLENGTH " + std::to_string(kRowLength);
    if (plugIn.displayName == "DTP20(Pulse)") {
        l << "BEGIN_COLOR_ID";
        for (int32_t d = 0; d < 8; ++d) {
            l << LabRow(std::to_string(d), DigitColour(parts, model, d, uv));
        }
        l << "END_COLOR_ID";
        l << "TARGET_ID_FORMAT \"Start=7 LineNo=" + Octal(kRowLength, 2) +
                 " NoOfPatch=" + Octal(Patches(model), 4) +
                 " PatchSize=1 Gap=0 UserDefine=0000000000 Quality=3 Stop=7\"";
    }
    if (plugIn.displayName == "DTP20(Pulse)" || plugIn.displayName == "DTP70") {
        l << "SKIP_PATCHS \"Top=0 Left=0\"";
    }
    l << "NUMBER_OF_FIELDS 4"
      << "BEGIN_DATA_FORMAT"
      << "SAMPLE_ID LAB_L LAB_A LAB_B"
      << "END_DATA_FORMAT"
      << "BEGIN_DATA";
    int32_t id = 1;
    for (std::size_t ink = 0; ink < model.inkCodes.size(); ++ink) {
        for (int32_t step = 0; step <= kSteps; ++step) {
            const int32_t level = step == 0 ? 0 : LevelOf(step);
            l << LabRow(std::to_string(id++), PatchColour(parts, model.inkCodes[ink], level, uv));
        }
    }
    l << "END_DATA";
    return l.text;
}

std::string ChartIdFile(const Model& model) {
    Lines l;
    l << "CGATS.17"
      << "DESCRIPTOR \"" + model.name + " chart-ID line\""
      << "NUMBER_OF_GRAD 4"
      << "ADD_LGOROWLENGTH 0"
      << "ADD_ROW_NUM 1"
      << "ID_ROW_POS 1"
      << "ID_COL_POS 0"
      << "ID_THRESHOLD 8"
      << "ID_INTERPOLATION 2"
      << "BEGIN_DATA_FORMAT"
      << InkName(model.inkCodes[0]) + " " + InkName(model.inkCodes[1]) + " " +
             InkName(model.inkCodes[2]) + " " + InkName(model.inkCodes[3])
      << "END_DATA_FORMAT"
      << "BEGIN_DATA";
    // Level g of ink c: step 4g of the chart's row c, patch number c x 17 + 4g + 1.
    for (int32_t g = 1; g <= 4; ++g) {
        std::string row;
        for (int32_t c = 0; c < 4; ++c) {
            row += (c ? " " : "") + std::to_string(c * kRowLength + 4 * g + 1);
        }
        l << row;
    }
    l << "END_DATA";
    return l.text;
}

std::string PrinterModelFile(const Model& model) {
    Lines l;
    l << "// Chart of " + model.name + ": logo and comment area in millimetres."
      << "LogoPos=15,12"
      << "TextRect=60,10,195,20"
      << "CalibRange=10.0"
      << "ConfirmRange=8.0"
      << "BackColor=0"
      << "[Margin]"
      << "Top=0"
      << "Left=0";
    return l.text;
}

// The drawing objects of a chart: their TiffSettings.ini sections and TiffGrad.txt blocks.
struct Objects {
    Lines settings;
    Lines grad;
    int32_t count = 0;
    int32_t blocks = 0;

    void Block(int32_t object, const std::vector<std::string>& rows) {
        ++blocks;
        grad << "OBJECT_INFO " + std::to_string(object)
             << "COLOR_NUM " + std::to_string(rows.size()) << "BEGIN_DATA";
        for (const std::string& row : rows) {
            grad << row;
        }
        grad << "END_DATA";
    }
};

// A grid of patches 6 mm wide at (x, y) millimetres.
std::vector<std::string> Grid(int32_t qhid, double x, double y, double size, int32_t fill) {
    return {"IFNO=0",
            "QHID=" + std::to_string(qhid),
            "UNNO=1",
            Format("PTSX=%.1f", x),
            Format("PTSY=%.1f", y),
            "PTUN=1",
            Format("PATW=%.1f", size),
            Format("PATH=%.1f", size),
            "GAPR=0",
            "GAPB=4",
            "FILL=" + std::to_string(fill),
            "ORDX=0",
            "ORDY=0",
            "DIRS=1"};
}

int32_t AddSection(Objects& o, const std::vector<std::string>& keys) {
    ++o.count;
    o.settings << "[INFO" + std::to_string(o.count) + "]";
    for (const std::string& key : keys) {
        o.settings << key;
    }
    return o.count;
}

std::vector<std::string> DigitRows(const Model& model, std::string_view digits) {
    std::vector<std::string> rows;
    for (char d : digits) {
        rows.push_back(DigitRow(model, d - '0'));
    }
    return rows;
}

void ChartObjects(const Model& model, const PlugIn& plugIn, std::string& settings,
                  std::string& tiffGrad) {
    Objects o;
    const double patch = 7.0;
    const double left = 15.0;
    const double top = 40.0;
    const int32_t rows = static_cast<int32_t>(model.inkCodes.size());
    // The chart's patches, then its identification text.
    AddSection(o, Grid(0, left, top, patch, 1));
    const int32_t text =
        AddSection(o, {"IFNO=1", "QHID=3", "UNNO=1", "LOID=Chart_Calib,Chart_Confirm", "FONS=12",
                       "POSX=0", "STSX=60", "STSY=25", "WRUN=1", "WRTW=135", "WRTH=6", "ROTA=0"});
    o.Block(text, {DigitRow(model, 4)});
    const double below = top + (rows + 1) * (patch + 0.0) + rows * 4 * 25.4 / kResolution + 10.0;
    if (plugIn.displayName == "DTP20(Pulse)") {
        // The target-ID strip: fixed digits, the chart ID, fixed digits; then the line IDs.
        const std::string prefix = TidPrefixDigits(model);
        int32_t n = AddSection(o, [&] {
            auto keys = Grid(2, left, below, 6.0, 1);
            keys.push_back("FRMS=0");
            return keys;
        }());
        o.Block(n, DigitRows(model, prefix));
        n = AddSection(o, Grid(1, left + 6.0 * prefix.size(), below, 6.0, 1));
        o.Block(n, DigitRows(model, "01234567"));
        n = AddSection(o, [&] {
            auto keys = Grid(2, left + 6.0 * (prefix.size() + 10), below, 6.0, 1);
            keys.push_back("FRMS=0");
            return keys;
        }());
        o.Block(n, DigitRows(model, kTidSuffixDigits));
        for (int32_t line = 1; line <= rows; ++line) {
            const std::string lid = std::to_string(line % 8) + std::to_string(line / 8) + "0";
            n = AddSection(o, [&] {
                auto keys = Grid(2, left + kRowLength * patch + 4.0,
                                 top + (line - 1) * (patch + 4 * 25.4 / kResolution), patch / 2, 1);
                keys.push_back("FRMS=0");
                return keys;
            }());
            o.Block(n, DigitRows(model, lid));
        }
    } else {
        const int32_t keep = AddSection(
            o, {"IFNO=1", "QHID=4", "UNNO=1", "LOID=Chart_Keep", "FONS=10", "POSX=0", "STSX=15",
                Format("STSY=%.1f", below), "WRUN=1", "WRTW=-1", "WRTH=-1", "ROTA=0"});
        o.Block(keep, {DigitRow(model, 4)});
    }
    // The print-mode mark: a black square whose colour each resolution replaces by its own.
    const int32_t mark = AddSection(o, [&] {
        auto keys = Grid(2, 195.0, 12.0, 4.0, 1);
        keys.push_back("FRMS=0");
        return keys;
    }());
    o.Block(mark, {DigitRow(model, 4)});
    const struct {
        int32_t x, y, level;
    } modes[] = {{720, 720, 64}, {1440, 720, 128}, {2880, 1440, 192}};
    for (const auto& m : modes) {
        const int32_t n =
            AddSection(o, {"IFNO=2", "QHID=10", "UNNO=1", "RESX=" + std::to_string(m.x),
                           "RESY=" + std::to_string(m.y), "WRSX=190", "WRSY=8", "WRUN=1", "WRTW=15",
                           "WRTH=15"});
        o.Block(n, {DigitRow(model, 4), InkRow(model, BlackInk(model), m.level)});
    }
    Lines head;
    head << "// Drawing objects of the " + plugIn.bundle + " chart of " + model.name + "."
         << "NOIF=" + std::to_string(o.count) << "PMID=" + model.name << "PRID=" + plugIn.code
         << "LANG=EN"
         << "CTRV=R1";
    settings = head.text + o.settings.text;
    Lines g;
    g << "CGATS.17"
      << "NUMBER_OF_OBJECTS " + std::to_string(o.blocks) << "BEGIN_DATA_FORMAT" << FormatLine(model)
      << "END_DATA_FORMAT";
    tiffGrad = g.text + o.grad.text;
}

std::string SettingsFile(const std::vector<Model>& models) {
    Lines l;
    l << "// Printer model: chart paper size (0 A4, 1 Letter, 2 A3, 3 A3 plus) and model folder.";
    for (const Model& m : models) {
        l << "[" + m.name + "]"
          << "PrintSize=" + std::to_string(m.printSize) << "BaseModelName=" + m.name;
    }
    return l.text;
}

// The white base picture of a chart: separated colour, 8 bits per channel, one channel per ink,
// Deflate. Inks beyond the first four are extra samples, which the chart composer stores as
// complements: their white is 255.
void WritePicture(const fs::path& path, std::size_t inks, int32_t printSize) {
    const double widthMm = printSize == 2 ? 297.0 : 210.0;
    const double heightMm = printSize == 2 ? 420.0 : 297.0;
    const auto width = static_cast<uint32_t>(std::lround(widthMm / 25.4 * kResolution));
    const auto length = static_cast<uint32_t>(std::lround(heightMm / 25.4 * kResolution));
    fs::create_directories(path.parent_path());
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) {
        throw std::runtime_error("cannot write " + path.string());
    }
    const std::vector<uint16_t> extras(inks - 4, EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(inks));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (!extras.empty()) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extras.size()),
                     extras.data());
    }
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64U);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(kResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(kResolution));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(width * inks, 0);
    for (std::size_t x = 0; x < width; ++x) {
        std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x * inks + 4), inks - 4, 255);
    }
    for (uint32_t y = 0; y < length; ++y) {
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    TIFFClose(tif);
}

} // namespace

const std::vector<PlugIn>& PlugIns() {
    static const std::vector<PlugIn> kPlugIns = {
        {"MRHLDTP20", "DTP20(Pulse)", "DTP20.tif", "DTP20", "DT20"},
        {"MRHLi1iO", "Eye-One iO", "i1iO.tif", "Eye-One iO", "I1IO"},
        {"MRHLi1", "Eye-One", "i1.tif", "eye-one (i1Pro)", "I1PR"},
        {"MRHLDTP70", "DTP70", "DTP70.tif", "DTP70", "DT70"},
        {"MRHLi1iSis", "Eye-One iSis", "i1iSis.tif", "Eye-One iSis", "ISIS"},
        {"MRHLSpectrolino", "SpectroScan", "Spectrolino.tif", "SpectroScan", "SPSC"},
        {"MRHLiCColor", "iCColor 210/211", "iCColor.tif", "iCColor", "ICCO"},
    };
    return kPlugIns;
}

std::vector<Model> ReadModels(const fs::path& resources) {
    const std::string printers = ReadText(resources / "Printer.ini");
    const auto count = GetTargetString(printers, "PRINTER_NUM", "=");
    std::vector<Model> models;
    for (int32_t i = 1; count && i <= LeadingInt(*count); ++i) {
        const auto file = GetTargetString(printers, "PRINTER" + std::to_string(i), "=");
        if (!file) {
            throw std::runtime_error("Printer.ini lacks PRINTER" + std::to_string(i));
        }
        std::string name = *file;
        if (name.ends_with(".ini")) {
            name.resize(name.size() - 4);
        }
        const std::string text = ReadText(resources / (name + ".ini"));
        Model model;
        model.name = name;
        // "MIRAL QM04": the number follows the last "QM".
        const size_t qm = name.rfind("QM");
        model.number = qm == std::string::npos ? 0 : LeadingInt(name.substr(qm + 2));
        const auto inks =
            GetArrayFromCSV(ViewOf(GetTargetStringInSection(text, "Ink", "InkCode", "=")), ",");
        if (!inks || inks->size() < 4) {
            throw std::runtime_error(name + ": no InkCode");
        }
        for (const std::string& code : *inks) {
            model.inkCodes.push_back(LeadingInt(code));
        }
        // The application counts at most 10 inks for a chart (ink type 5): an eleventh ink is
        // left off the chart.
        if (model.inkCodes.size() > 10) {
            model.inkCodes.resize(10);
        }
        model.printSize = model.number >= 10 ? 2 : 0;
        // Base index: the index of the media's base media with the same mode and black ink.
        std::map<std::string, int32_t> mediaNumber;
        for (int32_t m = 0; m < 8; ++m) {
            mediaNumber[kMedia[m].mrdi] = m + 1;
        }
        std::map<std::string, std::string> baseOf; // media mrdi id -> base media mrdi id
        const auto mediaCount = GetTargetStringInSection(text, "MEDIA TYPE", "MediaTypeNum", "=");
        for (int32_t m = 1; mediaCount && m <= LeadingInt(*mediaCount); ++m) {
            const std::string section = "Media" + std::to_string(m);
            const auto id = GetArrayFromCSV(
                ViewOf(GetTargetStringInSection(text, section, "MediaID", "=")), ",");
            const auto base = GetArrayFromCSV(
                ViewOf(GetTargetStringInSection(text, section, "BaseMediaID", "=")), ",");
            if (id && id->size() >= 3 && base && !base->empty()) {
                baseOf[(*id)[2]] = (*base)[0];
            }
        }
        std::set<std::string> bases;
        const auto indexCount = GetTargetStringInSection(text, "CalibIndex", "CalibIndexNum", "=");
        for (int32_t k = 1; indexCount && k <= LeadingInt(*indexCount); ++k) {
            const auto fields =
                GetArrayFromCSV(ViewOf(GetTargetStringInSection(
                                    text, "CalibIndex", "CalibIndex" + std::to_string(k), "=")),
                                ",");
            if (!fields || fields->size() < 2 || !baseOf.contains((*fields)[1]) ||
                !mediaNumber.contains(baseOf[(*fields)[1]])) {
                throw std::runtime_error(name + ": unreadable CalibIndex" + std::to_string(k));
            }
            const IndexParts parts = PartsOf((*fields)[0]);
            bases.insert(Format("%02d%02d%d%d", model.number, mediaNumber[baseOf[(*fields)[1]]],
                                parts.mode, parts.blackInk));
        }
        model.baseIndexes.assign(bases.begin(), bases.end());
        models.push_back(std::move(model));
    }
    std::sort(models.begin(), models.end(),
              [](const Model& a, const Model& b) { return a.number < b.number; });
    return models;
}

// The DTP70's target definition of a model's chart, sent to the instrument before a scan: the
// chart's strip lines (with the chart-ID row) and patches per line, as keyword lines.
std::string TargetDefinitionFile(const Model& model) {
    return Format("TDL 1\r\nCHART %s\r\nLINES %d\r\nPATCHES_PER_LINE %d\r\nPATCH_SIZE 7\r\n",
                  model.name.c_str(), static_cast<int>(model.inkCodes.size()) + 1, 17);
}

// The i1iSis chart geometry of a model's chart: the reader's rows run along a chart line (17
// patches of 7 mm), its columns are the chart's lines with the chart-ID row.
std::string ChartGeometryFile(const Model& model) {
    return Format("NumberOfRows=%d\r\nNumberOfColumns=%d\r\nChartSizeX=%d\r\nPatchSizeX=7.0\r\n"
                  "PatchSizeY=7.0\r\nBarSizeX=4.0\r\nBarSizeY=120.0\r\n"
                  "DistancePaperEdgeToBar=8.0\r\nMarkersDistance=119.0\r\n"
                  "MarkerPatchDistance=3.0\r\nDistBarToFirstLine=32.0\r\n",
                  17, static_cast<int>(model.inkCodes.size()) + 1,
                  model.printSize == 2 ? 297 : 210);
}

// The iCColor's chart description, downloaded into the reader before a chart is fed: the chart
// name and, per ink line of the largest model, its patch count, as comma-separated lines.
std::string ChartDescriptionFile(const std::vector<Model>& models) {
    std::size_t lines = 0;
    for (const Model& model : models) {
        lines = std::max(lines, model.inkCodes.size() + 1);
    }
    std::string text = "CHART,MRHLiCColor\r\nPATCH_SIZE,7\r\n";
    for (std::size_t line = 0; line < lines; ++line) {
        text += Format("LINE,%d,%d\r\n", static_cast<int>(line + 1), 17);
    }
    return text;
}

void WriteAll(const fs::path& resources, const fs::path& authored, const fs::path& out) {
    const std::vector<Model> models = ReadModels(resources);
    // One white picture per ink count and paper size, copied into every model folder.
    std::map<std::pair<std::size_t, int32_t>, fs::path> pictures;
    for (const PlugIn& plugIn : PlugIns()) {
        const fs::path root = out / plugIn.bundle / "Resources";
        WriteText(root / "Settings" / "Settings.ini", SettingsFile(models));
        WriteText(root / "Settings" / "Localize.ini",
                  ReadText(authored / plugIn.bundle / "Localize.ini"));
        WriteText(root / "Operation.ini", ReadText(authored / "Operation.ini"));
        if (plugIn.bundle == "MRHLiCColor") {
            WriteText(root / "MRHLiCColor.csv", ChartDescriptionFile(models));
        }
        for (const Model& model : models) {
            const fs::path folder = root / model.name;
            WriteText(folder / "PrinterModel.ini", PrinterModelFile(model));
            WriteText(folder / "ChartID.txt", ChartIdFile(model));
            std::string settings;
            std::string tiffGrad;
            ChartObjects(model, plugIn, settings, tiffGrad);
            WriteText(folder / "TiffSettings.ini", settings);
            WriteText(folder / "TiffGrad.txt", tiffGrad);
            if (plugIn.bundle == "MRHLDTP70") {
                WriteText(folder / "MRHLDTP70.tdl", TargetDefinitionFile(model));
            }
            if (plugIn.bundle == "MRHLi1iSis") {
                WriteText(folder / "MRHLi1iSis.ini", ChartGeometryFile(model));
            }
            const auto key = std::make_pair(model.inkCodes.size(), model.printSize);
            const fs::path picture = folder / plugIn.picture;
            if (const auto it = pictures.find(key); it != pictures.end()) {
                fs::copy_file(it->second, picture, fs::copy_options::overwrite_existing);
            } else {
                WritePicture(picture, model.inkCodes.size(), model.printSize);
                pictures[key] = picture;
            }
            for (const std::string& index : model.baseIndexes) {
                WriteText(folder / index / "Grad.txt", GradFile(model, index));
                WriteText(folder / index / "Target.txt", TargetFile(model, index, plugIn, false));
                WriteText(folder / index / "Target_UV.txt", TargetFile(model, index, plugIn, true));
            }
        }
    }
}

} // namespace hl::instrres

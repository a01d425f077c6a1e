// Writes the seed corpora of the fuzz targets whose inputs the project's own writers make:
// TIFF templates and logos (libtiff and the chart writer), record files (the record codec),
// settings files (the texts in resources/), plug-in executables' ELF headers (the linker's, as
// this very program has one), packed resources and colour-resource pulls (the resource
// writer), front end A's charts (the tests' chart writer) and generation-C job picks. Run once
// after a format changes: hl_fuzz_seeds <fuzz/corpus folder>.
#include "ChartTiff.h"
#include "FuzzChunks.h"
#include "FuzzColourJob.h"
#include "chart/MakeTiffFile.h"
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "foundation/SafeFiles.h"
#include "htgen/QM17HalftoneSet.h"
#include "records/ClbCodec.h"
#include "reswriter/ColourJobWriter.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/LutWriter.h"
#include "reswriter/OmvoWriter.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <map>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path g_corpus;

void Seed(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
    const fs::path folder = g_corpus / target;
    fs::create_directories(folder);
    if (bytes.size() > 4096) {
        std::fprintf(stderr, "%s/%s: %zu bytes, more than a fuzz input holds\n", target.c_str(),
                     name.c_str(), bytes.size());
        std::exit(1);
    }
    if (hl::WriteFileAtomically(folder / name, bytes, 0644)) {
        std::exit(1);
    }
}

Bytes ReadAll(const fs::path& file) {
    auto bytes = hl::ReadRegularFile(file, hl::kAnyFileSize);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        std::exit(1);
    }
    return std::move(*bytes);
}

// ---- TIFF ----

struct TiffForm {
    const char* name;
    const char* mode; // "w" native, "wb" big-endian
    uint16_t photometric, samples, bits, compression;
    uint32_t width, length, rowsPerStrip;
    float resolution;
    bool extraSample;
};

Bytes WriteTiff(const fs::path& scratch, const TiffForm& f) {
    const fs::path file = scratch / "seed.tif";
    TIFF* tif = TIFFOpen(file.c_str(), f.mode);
    if (tif == nullptr) {
        std::exit(1);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, f.resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, f.resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (f.extraSample) {
        const uint16_t kinds[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    const size_t rowBytes = size_t{f.width} * f.samples * f.bits / 8;
    Bytes row(rowBytes);
    for (uint32_t y = 0; y < f.length; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            row[i] = static_cast<uint8_t>(i * 7 + y * 13);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return ReadAll(file);
}

void TiffSeeds(const fs::path& scratch) {
    const TiffForm forms[] = {
        {"rgb8", "w", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 12, 10, 10, 72.0F, false},
        {"cmyk8-strips", "w", PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_NONE, 9, 8, 3, 360.0F,
         false},
        {"cmyk8-alpha-lzw", "w", PHOTOMETRIC_SEPARATED, 5, 8, COMPRESSION_LZW, 10, 10, 4, 720.0F,
         true},
        {"rgb16-deflate", "w", PHOTOMETRIC_RGB, 3, 16, COMPRESSION_ADOBE_DEFLATE, 8, 8, 8, 360.0F,
         false},
        {"rgb16-bigendian", "wb", PHOTOMETRIC_RGB, 3, 16, COMPRESSION_NONE, 6, 6, 2, 180.0F, false},
        {"rgb8-logo", "w", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 5, 4, 4, 240.0F, false},
        {"gray8", "w", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, 8, 8, 8, 72.0F, false},
    };
    for (const TiffForm& f : forms) {
        Seed("tiff", f.name, WriteTiff(scratch, f));
    }
    // A chart the chart writer made from a template: magnified and LZW-compressed.
    hl::CMakeTiffFile canvas;
    const fs::path input = scratch / "template.tif";
    const fs::path output = scratch / "chart.tif";
    const Bytes rgb = WriteTiff(scratch, forms[0]);
    if (hl::WriteFileAtomically(input, rgb) || canvas.TiffOpen(input.c_str()) != hl::kCoreOK ||
        canvas.ExpandImage(2, 1) != hl::kCoreOK || canvas.SetCompression(1) != hl::kCoreOK ||
        canvas.TiffWrite(output.c_str()) != hl::kCoreOK) {
        std::exit(1);
    }
    Seed("tiff", "chart-writer-lzw", ReadAll(output));
}

// ---- Front end A's charts and the generation-C job ----

// Charts for front end A's check and input chain, each after its resolution pick (the first
// byte): charts the check passes at every expansion, in strips, LZW-compressed and big-endian,
// and charts it refuses, read by the line source alone.
void ChartInputSeeds(const fs::path& scratch) {
    using hl::test::ChartForm;
    struct Form {
        const char* name;
        uint8_t pick;
        ChartForm chart;
        uint32_t rowsPerStrip = 0;
        bool bigEndian = false;
    };
    const auto form = [](uint32_t width, uint32_t length, float xRes, float yRes) {
        ChartForm f;
        f.width = width;
        f.length = length;
        f.xRes = xRes;
        f.yRes = yRes;
        return f;
    };
    ChartForm lzw = form(6, 4, 720, 720);
    lzw.compression = COMPRESSION_LZW;
    ChartForm fourInks = form(5, 3, 360, 360);
    fourInks.samples = 4;
    fourInks.extraSamples = 0;
    ChartForm noUnit = form(4, 3, 360, 360);
    noUnit.unit.reset();
    const Form forms[] = {
        {"chart-360-at-720", 0, form(8, 6, 360, 360)},
        {"chart-720-lzw-at-1440x720", 1, lzw},
        {"chart-180-at-2880x1440", 6, form(4, 3, 180, 180)},
        {"chart-720x360-at-1440", 5, form(5, 4, 720, 360)},
        {"chart-360-strips-at-2880x720", 2, form(7, 5, 360, 360), 2},
        {"chart-360-bigendian-at-1440", 5, form(6, 3, 360, 360), 0, true},
        {"four-inks-refused", 0x53, fourInks},
        {"no-unit-refused", 0x24, noUnit},
    };
    for (const Form& f : forms) {
        hl::genB::test::TiffForm tiff = hl::test::TiffFormOf(f.chart);
        tiff.rowsPerStrip = f.rowsPerStrip;
        tiff.bigEndian = f.bigEndian;
        const fs::path file = scratch / "chart.tif";
        if (!hl::genB::test::WriteWithLibTiff(file, tiff, hl::test::ChartPixels(f.chart))) {
            std::exit(1);
        }
        Bytes bytes{f.pick};
        const Bytes chart = ReadAll(file);
        bytes.insert(bytes.end(), chart.begin(), chart.end());
        Seed("chartinput", f.name, bytes);
    }
}

// Generation-C jobs (GenCJobFuzz.cpp): print-mode rows of every resolution with and without
// the super-mode key on each paper path, a patched word of the record, the option files, and
// patches and cuts of the resource files each row reads.
void GenCJobSeeds() {
    struct Job {
        const char* name;
        Bytes bytes;
    };
    const Job jobs[] = {
        {"row0-720-sheet", {0, 0, 0, 0}},
        {"row1-720-super-roll", {1, 1, 0, 0}},
        {"row2-1440x720-manual", {2, 2, 0, 0}},
        {"row4-2880x1440", {4, 0, 0, 0}},
        {"row16-media137-1440x720", {16, 0, 0, 0}},
        {"row11-bidirectional-2880", {11, 1, 0, 0}},
        {"calibration-record", {2, 4, 0, 0, 7, 0, 0, 0, 'r', 'e', 'c'}},
        {"colour-id", {2, 8, 0, 0, 1, 3, 9, 9, 9}},
    };
    for (const Job& j : jobs) {
        Seed("gencjob", j.name, j.bytes);
    }
    // The top margin (the record's word 8 from h_res) XORed from 3 to 19.
    Bytes margin{14, 0, 0, 33};
    margin.resize(margin.size() + 32, 0);
    margin.push_back(0x10);
    Seed("gencjob", "top-margin-patched", margin);
    // The files each row reads, by their place in the pack (Nob000 first): 000, 159, 501, 600
    // and 701 at row 0, 502 and 702 at row 2, 504 at row 4, 124 at row 16.
    const uint8_t reads[][2] = {{0, 1},  {0, 3},  {0, 10}, {0, 13}, {0, 14},
                                {2, 11}, {2, 15}, {4, 12}, {16, 2}};
    for (const auto& [row, file] : reads) {
        const std::string name = "row" + std::to_string(row) + "-resource" + std::to_string(file);
        Seed("gencjob", name + "-patched", Bytes{row, 0, file, 0, 32, 0, 0xff, 0x00, 0x7f, 0x80});
        Seed("gencjob", name + "-cut", Bytes{row, 0, uint8_t(file | 0x80), 0, 0x00, 0x01});
    }
}

// Generation-A jobs (GenAJobFuzz.cpp): print-mode rows of each resolution and depth on each paper
// path, the selector and calibration flags, a patched word of the record, and patches and cuts of
// every file of the pack (its 20 halftone resources, then "PrintSettings.ini").
void GenAJobSeeds() {
    struct Job {
        const char* name;
        Bytes bytes;
    };
    const Job jobs[] = {
        {"row0-720-sheet", {0, 1, 0, 0}},
        {"row1-1440x720-roll", {1, 2, 0, 0}},
        {"row2-2880x1440-manual", {2, 3, 0, 0}},
        {"row36-media7", {36, 1, 0, 0}},
        {"row43-media61-selector", {43, 5, 0, 0}},
        {"calibration-record", {0, 9, 0, 0, 7, 0, 0, 0, 'r', 'e', 'c'}},
    };
    for (const Job& j : jobs) {
        Seed("genajob", j.name, j.bytes);
    }
    Bytes margin{0, 1, 0, 33};
    margin.resize(margin.size() + 32, 0);
    margin.push_back(0x10);
    Seed("genajob", "top-margin-patched", margin);
    for (uint8_t file = 1; file <= 21; ++file) {
        const std::string name = "row0-file" + std::to_string(file);
        Seed("genajob", name + "-patched", Bytes{0, 1, file, 0, 32, 0, 0xff, 0x00, 0x7f, 0x80});
        Seed("genajob", name + "-cut", Bytes{0, 1, uint8_t(file | 0x80), 0, 0x00, 0x01});
    }
}

// ---- The halftone tool's inputs ----

// Chart images for the tool's own TIFF reader (plain files of both byte orders, strips, 1-bit,
// gray and CMYK) and for its libtiff fallback (LZW, 16 bits); parameter files and a resource 0
// ink-limit text for the tool's keyword and resource readers. A parameter input starts with
// the byte 0, a resource 0 input with the byte 1.
void ToolSeeds(const fs::path& scratch) {
    const TiffForm forms[] = {
        {"rgb8-ii", "wl", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 7, 5, 5, 360.0F, false},
        {"rgb8-mm", "wb", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 7, 5, 5, 360.0F, false},
        {"rgb8-strips", "wl", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_NONE, 6, 9, 2, 720.0F, false},
        {"rgb8-lzw-strips", "wb", PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW, 9, 9, 3, 720.0F, false},
        {"bit1-white", "wl", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_NONE, 16, 4, 4, 720.0F,
         false},
        {"gray8-black", "wb", PHOTOMETRIC_MINISBLACK, 1, 8, COMPRESSION_NONE, 8, 3, 1, 72.0F,
         false},
        {"cmyk8", "wl", PHOTOMETRIC_SEPARATED, 4, 8, COMPRESSION_NONE, 5, 3, 3, 360.0F, false},
        {"gray16", "wl", PHOTOMETRIC_MINISBLACK, 1, 16, COMPRESSION_NONE, 4, 3, 3, 72.0F, false},
    };
    for (const TiffForm& f : forms) {
        Seed("tiffread", f.name, WriteTiff(scratch, f));
    }
    const auto text = [](uint8_t kind, const std::string& body) {
        Bytes bytes(1, kind);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    Seed("toolparams", "parafile",
         text(0, "; a parameter file\nh_res 1440 ; the width\nv_res 720\no_type 9\n"
                 "output_bit 2\nexpand 4x2\nout 'job file.prn'\nmedia \"gp\"\n"
                 "ink_id cmyk:1,2-3:4\ns_rc 3:a.bin,5:/abs/b.bin\nborder_info 0xff:pix:1,2,3,4\n"));
    Seed("toolparams", "parafile-errors",
         text(0, "cnv4n 15263478\nvdotrate 2-4-8\ntone_curve rgb:1,2,3\nmwt_tiff_cnv 1,2,x\n"
                 "iw_id 1,2,3\nduty_factor 95%\nkeyword\n"));
    Seed("toolparams", "rc000",
         text(1, "header //3 ink limits\r\ncolumn names\r\n"
                 "r 1 ht1 gp 1440 720 auto 0 2 x x x x x x x x x 140 90\r\n"
                 "r 2 ht1 gp 720 720 auto 0 2 x x x x x x x x x 120 80\r\n/\r\n"
                 "ht0 ht1\r\npl fine sf ohp gf gp\r\nauto photo x x auto2\r\n"));
}

// ---- Records ----

void RecordSeeds() {
    // A measured record as the record store writes it (the record reader's seed), changed
    // through the codec's writers.
    const Bytes measured = ReadAll(g_corpus / "clbreader" / "measured.clb");
    const hl::Value record = hl::ClbCodec::clbBinToXml(measured, std::nullopt);
    if (!record.isDictionary()) {
        std::exit(1);
    }
    Seed("records", "measured.clb", measured);
    hl::Value changed = record;
    changed[hl::clb::BlockKey(hl::clb::kApply)] = 1;
    changed[hl::clb::BlockKey(hl::clb::kComment)] = "applied";
    const auto applied = hl::ClbCodec::patchApply(measured, changed);
    const auto commented = applied ? hl::ClbCodec::patchComment(*applied, changed) : std::nullopt;
    if (!commented) {
        std::exit(1);
    }
    Seed("records", "applied.clb", *commented);
    hl::Value printed = record;
    printed[hl::clb::BlockKey(hl::clb::kStatus)] = 1;
    Seed("records", "printed.clb", hl::ClbCodec::xmlToClbBin(printed));
}

// ---- Settings ----

void SettingsSeeds() {
    // The pick byte is the file's place in the target's list (SettingsModelFuzz.cpp).
    const std::pair<const char*, uint8_t> files[] = {
        {"L_Const.ini", 0},
        {"Printer.ini", 1},
        {"Operation.ini", 2},
        {"Manual.ini", 3},
        {"English/Settings/Localize.ini", 4},
        {"German/Settings/Localize.ini", 4},
        {"English/Settings/Settings.ini", 5},
        {"MIRAL QM01.ini", 6},
        {"MIRAL QM05.ini", 6},
        {"MIRAL QM10.ini", 6},
        {"MIRAL QM17.ini", 6},
    };
    const fs::path resources = fs::path(HL_SOURCE_DIR) / "resources";
    for (const auto& [name, pick] : files) {
        Bytes text = ReadAll(resources / name);
        // Long tables are cut at a line end so that the seed fits an input.
        if (text.size() > 4000) {
            size_t end = 4000;
            while (end > 0 && text[end - 1] != '\n') {
                --end;
            }
            text.resize(end);
        }
        Bytes seed{pick};
        seed.insert(seed.end(), text.begin(), text.end());
        std::string file = name;
        for (char& c : file) {
            c = c == '/' ? '-' : c;
        }
        Seed("settings", file, seed);
    }
}

// ---- ELF headers ----

void ElfSeeds() {
    const Bytes self = ReadAll("/proc/self/exe");
    const Bytes head(self.begin(), self.begin() + 256);
    Seed("elfcheck", "own", head);
    Bytes other = head;
    const uint16_t arm = EM_AARCH64;
    std::memcpy(other.data() + offsetof(Elf64_Ehdr, e_machine), &arm, 2);
    Seed("elfcheck", "other-machine", other);
    Bytes narrow = head;
    narrow[EI_CLASS] = ELFCLASS32;
    Seed("elfcheck", "32-bit", std::span(narrow).first(sizeof(Elf32_Ehdr)));
    Bytes big = head;
    big[EI_DATA] = ELFDATA2MSB;
    Seed("elfcheck", "big-endian", big);
    Seed("elfcheck", "truncated", std::span(head).first(40));
}

// ---- Colour resources ----

using Resources = std::map<int32_t, Bytes>;

// The colour job set (reswriter/ColourJobWriter.h) at sizes that fit an input.
Resources ColourResources(bool full, bool format1, int32_t grid, int32_t bits = 1) {
    hl::res::ColourJobSpec spec;
    spec.full = full;
    spec.format1 = format1;
    spec.grid = grid;
    spec.outBit = bits;
    return hl::res::ColourJobResources(spec);
}

// The resources in the order the colour engine of the job asks for them.
std::vector<Bytes> PullOrder(const Resources& res, uint8_t pick) {
    using namespace hl::genB;
    hl::pd::Ht2MemchkCL reset;
    const CmDotSizeStage stage = hl::res::AcceptingDotSizeStage();
    CMM_INFO cmm{};
    HT_INFO ht = hl::fuzz::ColourJobOfPick(pick);
    std::vector<Bytes> order;
    CM_STRUCT* cm = nullptr;
    int32_t next = 0;
    int rc = OrgCmNewWith(hl::fuzz::ColourRulesOfPick(pick), stage, &cmm, &ht, &next, &cm);
    while (rc == 0 && next != -1 && res.count(next) != 0) {
        order.push_back(res.at(next));
        rc = OrgCmSetResource(cm, order.back().data(), order.back().size(), &next);
    }
    if (rc != 0 || next != -1) {
        std::fprintf(stderr, "colour pull %u stopped at %d (%d)\n", pick, next, rc);
        std::exit(1);
    }
    OrgCmDelete(cm);
    return order;
}

void ColourSeeds() {
    struct Form {
        const char* name;
        bool full, format1;
        int32_t grid;
        uint8_t pick;
    };
    const Form forms[] = {
        {"rgb-lut2", false, false, 5, 1},          {"rgb-lut2-full", true, false, 4, 1},
        {"rgb-lut1", false, true, 5, 3},           {"gray-lut2", false, false, 5, 0},
        {"rgb-lut2-2bit-full", true, false, 3, 9},
        {"gend-rgb-lut2", false, false, 5, 1 | 0x10},
    };
    for (const Form& f : forms) {
        const std::vector<Bytes> order =
            PullOrder(ColourResources(f.full, f.format1, f.grid, 1 + ((f.pick >> 3) & 1)), f.pick);
        Bytes plain{f.pick};
        Bytes packed{f.pick};
        for (const Bytes& r : order) {
            hl::fuzz::AppendChunk(plain, r);
            hl::fuzz::AppendChunk(packed, hl::res::PackResource(r));
        }
        Seed("colour", f.name, plain);
        Seed("handles", f.name, plain);
        Seed("handles", std::string(f.name) + "-packed", packed);
    }
    // A saved halftone-data block, for the import entry.
    std::vector<uint8_t> inks(27 * 8);
    for (size_t i = 0; i < inks.size(); ++i) {
        inks[i] = static_cast<uint8_t>(i * 5);
    }
    const Bytes block = hl::res::WriteHtData(
        {hl::res::HtGridRecord({0, 128, 255}), hl::res::HtColourTableRecord(3, 1, inks)});
    Bytes import{0x80};
    import.insert(import.end(), block.begin(), block.end());
    Seed("handles", "import-block", import);
}

// ---- Packed resources ----

void DecompressSeeds() {
    const Resources res = ColourResources(true, false, 5);
    Seed("decompress", "lut-id-text", hl::res::PackResource(res.at(0)));
    Seed("decompress", "matrix", hl::res::PackResource(res.at(2300)));
    Seed("decompress", "dot-size", hl::res::PackResource(res.at(2500)));
    Seed("decompress", "main-lut-planes",
         hl::res::PackResource(res.at(2001), hl::res::PackLayout::ColourTablePlanes));
    Bytes ramp(3000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>((i * 3 / 4) % 251);
    }
    Seed("decompress", "ramp", hl::res::PackResource(ramp));
    Seed("decompress", "plain-passes-through", res.at(2300));
}

// ---- Monochrome-photo resources (the first byte picks the reader) ----

void OmvoSeed(const std::string& name, uint8_t pick, const Bytes& res) {
    Bytes b{pick};
    b.insert(b.end(), res.begin(), res.end());
    Seed("omvo", name, b);
}

Bytes TextBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void OmvoSeeds() {
    namespace res = hl::res;
    res::OmvoLutIdText ids;
    ids.rows = {{"20", "60", "30", "40", "HT1", "PHOTO", "720", "720", "MONO", "0", "2", "PK",
                 "M1"}};
    OmvoSeed("lut-id", 0, TextBytes(res::WriteOmvoLutIdText(ids)));
    res::OmvoLut lut;
    lut.rows = res::OmvoRampRows({40, 30, 20, 10, 8, 6, 4, 2}, 16);
    lut.base_gamma = 180;
    OmvoSeed("lut", 1, res::WriteOmvoLut(lut));
    res::OmvoIcText ic;
    ic.std_ids = {{50, 50, 50, 50, 50, 50, 50, 50}};
    ic.modes = {"360 360 dual n 1 a 1 m 1 &", "* * smbrate n 1 100 90 80 &"};
    OmvoSeed("ic-text", 2, TextBytes(res::WriteOmvoIcText(ic)));
    res::DotRateTable t;
    t.rows.resize(512);
    for (size_t r = 0; r < 512; ++r) {
        t.rows[r] = {uint16_t(r * 3 / 4), uint16_t(r / 2), uint16_t(r / 4)};
    }
    t.dot_size = {10, 20, 40};
    t.present = {1, 1, 1};
    OmvoSeed("cm-smb-v3", 3, res::WriteSmbV3(t, 16, 4, 0));
    OmvoSeed("ht-smb-v3", 4 + 0x10, res::WriteSmbV3(t, 16, 1, 1));
    res::SmbV4 v4;
    v4.rows = 512;
    v4.bits = 8;
    v4.shift = 4;
    v4.colours = {{0, 0}, {1, 0}};
    v4.tables = {t};
    OmvoSeed("ht-smb-v4", 4, res::WriteSmbV4(v4));
    res::DitherMaskRes m;
    m.version = 2;
    m.width = m.height = 16;
    for (int16_t i = 0; i < 256; ++i) {
        m.rows.push_back(i);
    }
    m.starts8.assign(8, {1, 2});
    OmvoSeed("dither", 5, res::WriteDitherMask(m));
    OmvoSeed("dsdid", 6,
             res::WriteConfigV1({res::ConfigSizes(2, 1, 3), {1, {2, 0, 1}}, {2, {0, 1, 2}},
                                 res::ConfigInks(9, "", 1, {{1, 0}, {4, 1}}),
                                 res::ConfigModes({{"M1", 0}}), res::ConfigEnd()}));
    res::RateEntry e{1, {}, {{0, 0, 255, 255}, {0, 10, 255, 200}, {5, 0, 250, 255}}};
    OmvoSeed("new-ink-id", 7, res::WriteOmvoNewInkId(1, {e}));
    OmvoSeed("curve", 8, res::WriteOmvoInkIdCurve({0, 30000, 65535}, {{0, 1, 2}, {0, 100, 60000},
                                                                      {5, 6, 7}}));
}

} // namespace

// ---- Generation A's monochrome-photo engine: one resource of the authored set changed ----

void GenAOmvoSeeds() {
    // The set holds fewer than 16 resources; byte 0 counts modulo their number.
    for (uint8_t k = 0; k < 16; ++k) {
        const std::string n = std::to_string(k);
        for (uint8_t flags = 0; flags < 4; ++flags) {
            Seed("genaomvo", "as-authored-" + n + "-" + std::to_string(flags), Bytes{k, flags, 0, 0});
        }
        Seed("genaomvo", "cut-" + n, Bytes{k, 4, 24, 0});
        Seed("genaomvo", "header-" + n, Bytes{k, 0, 4, 0, 0xff, 0xff, 0xff, 0x7f});
        Seed("genaomvo", "grown-" + n, Bytes{k, 1, 0xff, 0xff, 0x00, 0x01, 0x02, 0x03});
    }
}

// ---- Generation E's monochrome-photo tone LUT (the first byte picks the tone record) ----

void GenEOmvoLutSeeds() {
    const Bytes lut = hl::res::QM17ToneLut();
    // A fuzz input holds 4,096 bytes: the authored LUT whole when it fits, else its first part.
    const size_t kept = std::min<size_t>(lut.size(), 4095);
    for (const uint8_t pick : {0x00, 0x05, 0x0A, 0x14, 0x20, 0x3F}) {
        Bytes b{pick};
        b.insert(b.end(), lut.begin(), lut.begin() + ptrdiff_t(kept));
        Seed("geneomvolut", "authored-" + std::to_string(pick), b);
    }
    Bytes head{0x00};
    head.insert(head.end(), lut.begin(), lut.begin() + ptrdiff_t(std::min<size_t>(lut.size(), 64)));
    Seed("geneomvolut", "header-only", head);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
        return 2;
    }
    g_corpus = argv[1];
    TIFFSetWarningHandler(nullptr);
    std::error_code ec;
    const fs::path base = hl::PrivateTempFolder(ec);
    std::string scratch = (base / "seeds-XXXXXX").string();
    if (ec || ::mkdtemp(scratch.data()) == nullptr) {
        return 1;
    }
    TiffSeeds(scratch);
    ToolSeeds(scratch);
    RecordSeeds();
    SettingsSeeds();
    ElfSeeds();
    ColourSeeds();
    DecompressSeeds();
    OmvoSeeds();
    ChartInputSeeds(scratch);
    GenCJobSeeds();
    GenAJobSeeds();
    GenAOmvoSeeds();
    GenEOmvoLutSeeds();
    fs::remove_all(scratch, ec);
    return 0;
}

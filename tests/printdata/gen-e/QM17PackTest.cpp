// The QM17HT bundle's resource pack (htgen/QM17BundleSet.h) against the model's definition
// (resources/MIRAL QM17.ini) and through the library's readers: the inks, every print-settings
// row of every print mode, every print-mode row of resource 0 with its LUT, dot-size tables,
// matrices and correction resources, and the pack the build installs.
#include "htgen/QM17BundleSet.h"
#include "htgen/QM17HalftoneSet.h"
#include "mwgen/QM17Weaves.h"

#include "../CalibrationRecords.h"
#include "library/GenEResources.h"
#include "../models/ModelDefinitions.h"

#include "gen-e/colour/QzvHtCore.h"
#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvPrintMode.h"
#include "gen-e/library/QzvRecords.h"
#include "gen-e/setup/QzvColourSetup.h"
#include "instrres/InstrResources.h"
#include "road/SettingsRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace hl::genE::test {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(HL_SOURCE_DIR) / "resources";

std::vector<int32_t> DefinitionCodes(const std::string& key) {
    return hl::test::DefinitionCodes("QM17", key);
}

// One print mode of the definition as the application's job record carries it: a calibration
// index's resolutions, black ink (the record's ink mode) and super-mode flag, for each paper
// source of the model with the medium's id there (the roll id on paper path 3).
struct DefinitionJob {
    int32_t media;
    int32_t paperPath;
    int32_t inkMode;
    int32_t h, v;
    bool superMode;
    std::string what;
};

std::vector<DefinitionJob> DefinitionJobs() {
    std::vector<DefinitionJob> jobs;
    for (const hl::test::DefinitionMode& m : hl::test::DefinitionModesOf("QM17")) {
        for (const uint32_t path : hl::test::PaperPathsOf("QM17")) {
            jobs.push_back({int32_t(path == hl::test::kRollPath ? m.roll : m.media),
                            int32_t(path), int32_t(m.ink), int32_t(m.h), int32_t(m.v), m.super,
                            m.index + " on paper path " + std::to_string(path)});
        }
    }
    return jobs;
}

// The resolution pairs the job controller's size table takes; any other is refused with -11
// before anything is written.
bool InTheSizeTable(int32_t h, int32_t v) {
    static const std::set<std::pair<int32_t, int32_t>> kPairs = {
        {720, 720}, {720, 1440}, {1440, 720}, {1440, 1440}, {2880, 1440}};
    return kPairs.contains({h, v});
}

// The rows of one section of a print-settings file, read as the job controller reads them
// (road/SettingsRows.h): "Num", then "Table<i>" split into numbers.
std::vector<std::vector<int32_t>> SettingsRows(const fs::path& file, const char* section) {
    std::vector<std::vector<int32_t>> rows;
    EXPECT_EQ(road::ReadSettingsRows(file, section, 0, rows), pd::PdCode::kPdOk) << section;
    return rows;
}

// Numbers of a "PrintMode" row (counted from 1 as the job controller's table counts them).
enum PrintModeNumber : size_t {
    kMedia = 0,
    kInkMode = 1,
    kMediaKey = 2,
    kHRes = 3,
    kVRes = 4,
    kSubType = 5,
    kColourMode = 6,
    kMethod = 7,
    kHtWord1 = 8,
    kBitMode = 9,
    kMatch = 11,
    kWeaveKey = 13,
};

class QM17Pack : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        for (const res::PackFile& f : res::QM17BundleFiles()) {
            fs::create_directories((m_dir / f.path).parent_path());
            std::ofstream out(m_dir / f.path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
        }
        road::SetResourcePath({m_dir / "HT", "Rufe%3.3d.bin"});
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, res::kQM17OutputType, 0, 0), kQzvOk);
    }

    // A new job: fresh memory and resource managers over a reset handle table, as each job of
    // the plug-in has (every set-up keeps its blocks until its managers go).
    void NewJob() {
        ASSERT_EQ(QZVDeleteResMgr(m_resources), kQzvOk);
        ASSERT_EQ(QZVDeleteMemMgr(m_memory), kQzvOk);
        m_resources = nullptr;
        m_memory = nullptr;
        const pd::Ht2MemchkCL reset;
        int32_t error = -1;
        m_memory = QZVCreateMemMgr(&error);
        ASSERT_EQ(error, kQzvOk);
        m_resources = QZVCreateResMgr(m_memory, this, &error);
        ASSERT_EQ(error, kQzvOk);
    }

    std::vector<std::vector<int32_t>> printModes() const {
        return SettingsRows(m_dir / "PrintSettings.ini", "PrintMode");
    }
    std::vector<std::vector<int32_t>> printHeaders() const {
        return SettingsRows(m_dir / "PrintSettings.ini", "PrintHeader");
    }

    // The first print-mode row the job controller picks for the job, or null.
    static const std::vector<int32_t>* PickRow(const std::vector<std::vector<int32_t>>& rows,
                                               const DefinitionJob& job) {
        for (const auto& row : rows) {
            if (row[kMedia] == job.media && row[kInkMode] == job.inkMode && row[kHRes] == job.h &&
                row[kVRes] == job.v &&
                (row[kMatch] == -1 || row[kMatch] == (job.superMode ? 1 : 0))) {
                return &row;
            }
        }
        return nullptr;
    }

    // CMM_INFO and HT_INFO as the job controller fills them from a print-mode row for an RGB
    // chart, band width 16.
    void FillRecords(const std::vector<int32_t>& row, int32_t h, int32_t v) {
        m_cmm = {};
        m_cmm.word[pd::kCmmSubType] = row[kSubType];
        m_cmm.word[pd::kCmmMediaType] = row[kMediaKey];
        m_cmm.word[pd::kCmmColourMode] = row[kColourMode];
        m_cmm.options = &m_list;
        m_ht = {};
        m_ht.word[pd::kHtMethod] = row[kMethod];
        m_ht.word[pd::kHtSubMethod] = row[kHtWord1];
        m_ht.word[pd::kHtInputType] = 1;
        m_ht.word[pd::kHtOutputType] = res::kQM17OutputType;
        m_ht.word[pd::kHtHRes] = h;
        m_ht.word[pd::kHtVRes] = v;
        m_ht.word[pd::kHtBitsPerDot] = row[kBitMode];
        m_ht.word[pd::kHtMaxWidth] = 16;
    }

    // The print-mode row of resource 0 for the records; null with the code in *error.
    const PRINT_MODE_STRUCT* SearchRow(int32_t* error) {
        SEARCH_PRINT_MODE_INFO key{};
        QZVGetSearchPrintModeInfo(&key, &m_cmm, &m_ht);
        const PRINT_MODE_STRUCT* row = QZVPMCreate(m_memory, m_resources, &key, error);
        if (row != nullptr) {
            EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
        }
        return row;
    }

    Color3dInfo* SetUpPath(const PRINT_MODE_STRUCT* row, int32_t* error) {
        return QZVInitColor3d(&m_cmm, nullptr, &m_ht, 0, 0, &m_brs, row, &m_colours, m_memory,
                              m_resources, error);
    }

    void Options(std::vector<pd::CMM_OPTION_ENTRY> entries) {
        m_entries = std::move(entries);
        m_list.count = int32_t(m_entries.size());
        m_list.entries = m_entries.data();
    }

    // The dot counts of the eight planes of one band of two lines of 16 pixels of one grey.
    static std::vector<int32_t> BandDots(Color3dInfo* info, uint8_t grey) {
        std::vector<uint8_t> in(16 * 3, grey);
        const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
        std::vector<uint8_t> out0(8 * 4, 0), out1(8 * 4, 0);
        uint8_t* out[2] = {out0.data(), out1.data()};
        EXPECT_EQ(QZVHtColor3d(info, lines, out, 4, 0, 16, 0, 2, 0, 0, nullptr), kQzvOk);
        std::vector<int32_t> dots(8, 0);
        for (const auto* plane : {&out0, &out1}) {
            for (size_t i = 0; i < plane->size(); ++i) {
                for (int32_t s = 0; s < 8; s += 2) {
                    dots[i / 4] += ((*plane)[i] >> s & 3) != 0 ? 1 : 0;
                }
            }
        }
        return dots;
    }

    // The SML tables of the set-up's dot stage, one per output colour.
    static std::vector<std::vector<int32_t>> IndexTables(const Color3dInfo* info) {
        const BrsInfData* brs = info->halftone->halftone->correct->brs;
        std::vector<std::vector<int32_t>> tables;
        for (int32_t c = 0; c < brs->count; ++c) {
            tables.emplace_back(brs->tables[c], brs->tables[c] + 256);
        }
        return tables;
    }

    QzvColorInfo m_colours{};
    pd::CMM_INFO m_cmm{};
    pd::HT_INFO m_ht{};
    pd::CMM_OPTION_LIST m_list{0, nullptr};
    std::vector<pd::CMM_OPTION_ENTRY> m_entries;
    BrsParam m_brs{};
};

// The library halftones at most ten colours per output type and the job asks for type 9, whose
// colours (black slot filled with the rows' black-ink code 0) are C, M, Y, K, LC, LM, LK, LLK:
// the definition has exactly those eight inks, its chart channels (HTMWChartInks) are the
// colours in that order, the instrument charts have one column per ink (so a record has one
// table per ink, within the record reader's twelve), and a record made of the definition's inks
// reaches every output colour.
TEST_F(QM17Pack, TheDefinitionsInksAreTheEightColoursOfTheJob) {
    std::vector<int32_t> colours;
    for (int32_t i = 0; i < QZVOutputColorNum(&m_colours); ++i) {
        colours.push_back(QZVOutputColorCode(&m_colours, i));
    }
    ASSERT_LE(colours.size(), size_t(kMaxOutputColours));
    EXPECT_EQ(DefinitionCodes("HTMWChartInks"), colours);
    const std::vector<int32_t> inks = DefinitionCodes("InkCode");
    EXPECT_EQ(std::multiset<int32_t>(inks.begin(), inks.end()),
              std::multiset<int32_t>(colours.begin(), colours.end()));
    EXPECT_EQ(std::vector<int32_t>(res::kQM17PlaneCodes.begin(), res::kQM17PlaneCodes.end()),
              colours);

    const auto models = instrres::ReadModels(kResources);
    const auto model = std::find_if(models.begin(), models.end(),
                                    [](const instrres::Model& m) { return m.name == "MIRAL QM17"; });
    ASSERT_NE(model, models.end());
    EXPECT_EQ(model->inkCodes, inks);
    EXPECT_LE(model->inkCodes.size(), 12u);

    std::vector<LutColorCode> recordInks;
    for (const int32_t code : inks) {
        recordInks.push_back(qzv_rc_ink_code_to_color_code(code));
    }
    int32_t feeds[kMaxOutputColours];
    QZVOutputColorIdexArray(feeds, &m_colours, recordInks.data(), int32_t(recordInks.size()));
    for (int32_t i = 0; i < QZVOutputColorNum(&m_colours); ++i) {
        EXPECT_GE(feeds[i], 0) << "colour " << colours[size_t(i)];
    }
}

// Every print mode of the definition (each calibration index on each of its medium's paper
// paths, super mode included) has a print-settings row that the job controller picks, with a
// header row for its medium and paper path; none is one the job controller refuses (a
// resolution pair outside its size table such as 2880 x 720, or colour mode 7, which this
// plug-in cannot serve), and the picked row names a weave of the microweave set.
TEST_F(QM17Pack, EveryPrintModeOfTheDefinitionHasItsRow) {
    const auto modes = printModes();
    const auto headers = printHeaders();
    ASSERT_FALSE(modes.empty());
    for (const auto& row : modes) {
        ASSERT_GE(row.size(), 14u);
        EXPECT_TRUE(InTheSizeTable(row[kHRes], row[kVRes])) << row[kHRes] << "x" << row[kVRes];
        EXPECT_NE(row[kColourMode], pd::kCmmColourModeMonoPhoto);
    }
    for (const auto& row : headers) {
        ASSERT_GE(row.size(), 18u);
    }
    std::set<int32_t> weaveKeys;
    for (const auto& [key, number] : res::QM17WeaveDirectory().modes) {
        weaveKeys.insert(key);
    }
    const auto jobs = DefinitionJobs();
    ASSERT_FALSE(jobs.empty());
    for (const DefinitionJob& job : jobs) {
        SCOPED_TRACE(job.what);
        ASSERT_TRUE(InTheSizeTable(job.h, job.v));
        const auto* row = PickRow(modes, job);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(weaveKeys.contains((*row)[kWeaveKey]));
        // The super mode prints with its own weave, the plain mode of the same resolution not.
        const DefinitionJob plain{job.media, job.paperPath, job.inkMode, job.h, job.v, false, ""};
        EXPECT_EQ(job.superMode, (*row)[kWeaveKey] != (*PickRow(modes, plain))[kWeaveKey]);
        EXPECT_TRUE(std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
            return h[0] == job.media && h[1] == job.paperPath;
        }));
    }
}

// Every print-settings row leads, through the records the job controller fills, to a row of
// resource 0, and the whole colour path sets up on it: its LUT, dot-size table, UBEC matrix and
// offsets load, white prints nothing and a mid grey prints dots.
TEST_F(QM17Pack, EveryPrintSettingsRowSetsUpTheColourPath) {
    for (const auto& row : printModes()) {
        SCOPED_TRACE(testing::Message() << "media " << row[kMedia] << " " << row[kHRes] << "x"
                                        << row[kVRes] << " weave " << row[kWeaveKey]);
        NewJob();
        FillRecords(row, row[kHRes], row[kVRes]);
        int32_t error = -1;
        const PRINT_MODE_STRUCT* found = SearchRow(&error);
        ASSERT_EQ(error, kQzvOk);
        EXPECT_EQ(QZVGetBkInkCodeFromPrintMode(found), 0);
        Color3dInfo* info = SetUpPath(found, &error);
        ASSERT_EQ(error, kQzvOk);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(BandDots(info, 255), std::vector<int32_t>(8, 0));
        const std::vector<int32_t> grey = BandDots(info, 128);
        EXPECT_GT(std::accumulate(grey.begin(), grey.end(), 0), 0);
    }
}

// Every row of resource 0 (each media key, resolution and mode of line C) names resources of
// the set that the library's readers take: the family's LUT (also with the gray table the
// graph adjustments need), the resolution's dot-size table and rate resource, the matrix and
// its offsets.
TEST_F(QM17Pack, EveryRowOfResourceZeroLoadsItsResources) {
    for (const res::QM17Family& family : res::QM17Families()) {
        for (const res::QM17Resolution& r : res::QM17Resolutions()) {
            for (int32_t mode = 0; mode < res::kQM17Modes; ++mode) {
                SCOPED_TRACE(testing::Message() << family.name << " " << r.h << "x" << r.v
                                                << " mode " << mode);
                NewJob();
                const SEARCH_PRINT_MODE_INFO key{res::kQM17SubType, family.key, mode,
                                                 res::kQM17Method, res::kQM17OutputType, r.h,
                                                 r.v, res::kQM17BitsPerDot};
                int32_t error = -1;
                const PRINT_MODE_STRUCT* row = QZVPMCreate(m_memory, m_resources, &key, &error);
                ASSERT_EQ(error, kQzvOk);
                ASSERT_EQ(QZVFreeResource(m_resources), kQzvOk);
                EXPECT_EQ(row->lut, family.lut);
                EXPECT_EQ(row->smb, r.smb);
                EXPECT_EQ(row->rate, r.rate);
                EXPECT_EQ(row->ubec_dither, res::kQM17Ubec);
                EXPECT_EQ(row->ubec_vinfo, res::kQM17Offsets);
                EXPECT_STREQ(row->second_name, family.name);

                // Colour intent 2 (the graph adjustments) needs the LUT's gray table.
                ADJUST_INFO adjust{};
                adjust.gamma = -1;
                adjust.duty_factor = -1;
                adjust.colour_intent = 2;
                const LutInfo* lut = QZVLUTCreate(&adjust, row->lut, res::kQM17OutputType,
                                                  m_memory, m_resources, &error);
                ASSERT_EQ(error, kQzvOk);
                EXPECT_EQ(lut->channels, 8);
                ASSERT_NE(adjust.graph, nullptr);

                const SmbTotalInfo* smb = QZVSMBCreate(row->smb, &m_colours,
                                                       res::kQM17BitsPerDot, m_memory,
                                                       m_resources, &error);
                ASSERT_EQ(error, kQzvOk);
                EXPECT_EQ(smb->tables[0].sizes, res::kQM17IdDotSizes);
                // Each level's dot sizes share at most every pixel, and full ink covers them.
                int32_t last = 0;
                for (int32_t level = 0; level < 256; ++level) {
                    int32_t cover = 0;
                    for (int32_t size = 0; size < smb->tables[0].sizes; ++size) {
                        cover += int32_t(smb->tables[0].rates[level][size]);
                    }
                    ASSERT_LE(cover, smb->tables[0].full_scale) << "level " << level;
                    ASSERT_GE(cover, last) << "level " << level;
                    last = cover;
                }
                EXPECT_EQ(last, smb->tables[0].full_scale);
                auto* set = QZVSetDitherMatrix(row->ubec_dither, 8, ThreshSortMode::RowPair,
                                               m_memory, m_resources, &error);
                ASSERT_EQ(error, kQzvOk);
                ASSERT_EQ(QZVSetDitherOffsetRes(set, row->ubec_vinfo, 8, m_resources), kQzvOk);
            }
        }
    }
}

// The correction resources fit the eight colours: a calibration record of the definition's inks
// with identity tables, and identification data at the nominal ID, leave the dot-size tables as
// they are without either; identification data above it (bigger dots) changes every colour's
// table through the configuration (991) and the resolution's rate resource.
TEST_F(QM17Pack, CorrectionsReachEveryColour) {
    for (const res::QM17Resolution& r : res::QM17Resolutions()) {
        SCOPED_TRACE(testing::Message() << r.h << "x" << r.v);
        const std::vector<int32_t> row = {2,        0, 3, r.h, r.v, res::kQM17SubType, 0,
                                          res::kQM17Method, 0, res::kQM17BitsPerDot};
        FillRecords(row, r.h, r.v);
        auto tables = [&](std::vector<pd::CMM_OPTION_ENTRY> options) {
            NewJob();
            Options(std::move(options));
            int32_t error = -1;
            const PRINT_MODE_STRUCT* found = SearchRow(&error);
            EXPECT_EQ(error, kQzvOk);
            Color3dInfo* info = SetUpPath(found, &error);
            EXPECT_EQ(error, kQzvOk);
            return info == nullptr ? std::vector<std::vector<int32_t>>() : IndexTables(info);
        };
        const auto nominal = tables({});
        ASSERT_EQ(nominal.size(), 8u);

        std::vector<uint8_t> record =
            hl::test::CalibrationRecord(std::vector(8, hl::test::Scaled(1.0)));
        EXPECT_EQ(tables({{kOptionCalibration, record.data(), record.size()}}), nominal);

        // Byte 1: the value count plus 1; the values from byte 3, eight inks x three dot sizes.
        const size_t values = res::kQM17PlaneCodes.size() * res::kQM17IdDotSizes;
        std::vector<uint8_t> ids(3 + values, uint8_t(res::kQM17NominalId));
        ids[0] = 0;
        ids[1] = uint8_t(values + 1);
        ids[2] = 0;
        EXPECT_EQ(tables({{kOptionColourId, ids.data(), ids.size()}}), nominal);
        std::fill(ids.begin() + 3, ids.end(), uint8_t(2 * res::kQM17NominalId));
        const auto bigger = tables({{kOptionColourId, ids.data(), ids.size()}});
        ASSERT_EQ(bigger.size(), 8u);
        for (size_t c = 0; c < 8; ++c) {
            EXPECT_NE(bigger[c], nominal[c]) << "colour " << c;
        }
    }
}

// The build installs the pack as the generator makes it.
TEST(QM17InstalledPack, HoldsTheGeneratedFiles) {
    const fs::path installed = HL_QM17_RESOURCES;
    size_t count = 0;
    for (const res::PackFile& f : res::QM17BundleFiles()) {
        SCOPED_TRACE(f.path.string());
        std::ifstream in(installed / f.path, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, f.bytes);
        ++count;
    }
    size_t present = 0;
    for (const auto& e : fs::recursive_directory_iterator(installed)) {
        present += e.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(present, count);
}

} // namespace
} // namespace hl::genE::test

// The planes seam (road/HalftonePlanes.h) of every print-data bundle: for every print mode of a
// model's definition on every paper source it offers the mode on, the job the host makes with
// HL_HALFTONE_PLANES set is made (no offered mode is refused) and decodes, as a printer of its
// generation reads it, plane by plane and dot by dot, to the planes the seam wrote, every dot on
// the page the job declares. A chart of flat per-ink patches at rising levels prints each ink on
// its own plane, rising with its level, and nothing in a patch without ink. A bundle that joins
// the table is covered.
#include "JobPlanes.h"
#include "ModelRoadFixture.h"
#include "foundation/ByteOrder.h"
#include "road/CCreatePrn.h"
#include "road/HalftonePlanes.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace hl {
namespace {

namespace fs = std::filesystem;

// The raster commands' colour codes of the planes the bundles hand over (C, M, Y, K, c, m, lk,
// ll, and generation A's two further planes); plane 3 is named 0x40 in a job printed with matte
// black.
constexpr int32_t kColour[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};
constexpr int32_t kMatteBlack = 0x40;
// The engines' ink codes of those planes.
constexpr int32_t kPlaneInk[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

struct SeamCase {
    const char* model;
    uint16_t inks;  // channels of the application's chart; 0: front end B's RGB chart
    int32_t planes; // planes of a handed-over line
};
void PrintTo(const SeamCase& c, std::ostream* os) {
    *os << c.model;
}
const SeamCase kCases[] = {
    {"QM01", 8, 10}, {"QM02", 8, 10}, {"QM03", 10, 10}, {"QM04", 0, 8}, {"QM05", 0, 8},
    {"QM06", 0, 8},  {"QM07", 0, 8},  {"QM08", 0, 8},   {"QM09", 6, 8}, {"QM10", 8, 8},
    {"QM11", 8, 8},  {"QM12", 8, 8},  {"QM13", 8, 8},   {"QM14", 8, 8}, {"QM15", 8, 8},
    {"QM16", 8, 8},  {"QM17", 8, 8},
};

// The comma-separated fields of the definition's lines whose key starts with `key` (and goes on
// with a digit).
std::vector<std::vector<std::string>> RowsOf(const std::string& model, const std::string& key) {
    std::ifstream in(fs::path(HL_SOURCE_DIR) / "resources" / ("MIRAL " + model + ".ini"));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.starts_with(key) || line.size() <= key.size() ||
            !std::isdigit(static_cast<unsigned char>(line[key.size()]))) {
            continue;
        }
        std::vector<std::string> f;
        std::stringstream fields(line.substr(line.find('=') + 1));
        for (std::string t; std::getline(fields, t, ',');) {
            f.push_back(t);
        }
        rows.push_back(std::move(f));
    }
    return rows;
}

// Dots of a plane by raster, each row cut after its last dot; rows without dots left out.
using Dots = std::map<int32_t, std::vector<uint8_t>>;

void Keep(Dots& to, int32_t row, std::vector<uint8_t> dots) {
    const auto end = std::find_if(dots.rbegin(), dots.rend(), [](uint8_t v) { return v != 0; });
    if (end != dots.rend()) {
        dots.erase(end.base(), dots.end());
        to[row] = std::move(dots);
    }
}

// A halftone dump: its planes (each line's dots from the top, plane by plane) and the
// resolutions of its header.
struct Dump {
    std::vector<Dots> planes;
    int32_t hres = 0;
    int32_t vres = 0;
    int32_t width = 0;
};

Dump ReadDump(const std::vector<uint8_t>& f) {
    namespace h2o = road::h2o;
    Dump out;
    EXPECT_GE(f.size(), h2o::kHeaderSize + sizeof h2o::kTrailer);
    if (f.size() < h2o::kHeaderSize || !std::equal(h2o::kMagic, h2o::kMagic + 4, f.begin())) {
        ADD_FAILURE() << "not a halftone dump";
        return out;
    }
    const uint32_t planes = LoadBE32(&f[h2o::kPlanes]);
    const uint32_t bits = LoadBE32(&f[h2o::kBits]);
    const uint32_t width = LoadBE32(&f[h2o::kWidth]);
    const uint32_t lineBytes = LoadBE32(&f[h2o::kLineBytes]);
    const uint32_t lines = LoadBE32(&f[h2o::kLines]);
    out.hres = int32_t(LoadBE32(&f[h2o::kHres]));
    out.vres = int32_t(LoadBE32(&f[h2o::kVres]));
    out.width = int32_t(width);
    EXPECT_TRUE(bits == 1 || bits == 2) << bits;
    EXPECT_EQ(f.size(), h2o::kHeaderSize + size_t(lines) * planes * lineBytes + 4);
    out.planes.resize(planes);
    if (f.size() != h2o::kHeaderSize + size_t(lines) * planes * lineBytes + 4 || bits == 0 ||
        bits > 8 || planes > std::size(kColour)) {
        return out;
    }
    const uint8_t* at = f.data() + h2o::kHeaderSize;
    for (uint32_t l = 0; l < lines; ++l) {
        for (uint32_t p = 0; p < planes; ++p, at += lineBytes) {
            std::vector<uint8_t> dots(width);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t bit = x * bits;
                dots[x] = uint8_t((at[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
            }
            Keep(out.planes[p], int32_t(l), std::move(dots));
        }
    }
    return out;
}

// The planes moved so that the first inked raster and the leftmost dot of all of them are at 0:
// where a job places its chart on the page is its own affair, where every dot lies relative to
// the others is what the planes fix.
std::vector<Dots> FromTheirOrigin(const std::vector<Dots>& planes) {
    int32_t top = std::numeric_limits<int32_t>::max();
    size_t left = std::numeric_limits<size_t>::max();
    for (const Dots& p : planes) {
        for (const auto& [row, dots] : p) {
            top = std::min(top, row);
            const auto first = std::find_if(dots.begin(), dots.end(), [](uint8_t v) { return v; });
            left = std::min(left, size_t(first - dots.begin()));
        }
    }
    std::vector<Dots> out(planes.size());
    for (size_t i = 0; i < planes.size(); ++i) {
        for (const auto& [row, dots] : planes[i]) {
            out[i][row - top].assign(dots.begin() + std::ptrdiff_t(left), dots.end());
        }
    }
    return out;
}

// Where two planes differ: the row count and the first row that is not the same ("" when none).
std::string FirstDifference(const Dots& got, const Dots& want) {
    if (got == want) {
        return "";
    }
    std::ostringstream out;
    out << got.size() << " inked rows decoded, " << want.size() << " handed over";
    for (auto g = got.begin(), w = want.begin(); g != got.end() || w != want.end();) {
        if (g == got.end() || (w != want.end() && w->first < g->first)) {
            out << "; row " << w->first << " handed over, not decoded";
            break;
        }
        if (w == want.end() || g->first < w->first) {
            out << "; row " << g->first << " decoded, not handed over";
            break;
        }
        if (g->second != w->second) {
            const auto [gd, wd] = std::mismatch(g->second.begin(), g->second.end(),
                                                w->second.begin(), w->second.end());
            out << "; row " << g->first << " differs from dot " << (gd - g->second.begin());
            break;
        }
        ++g;
        ++w;
    }
    return out.str();
}

// Print modes by media, quality and black ink.
using Mode = std::tuple<std::string, std::string, uint32_t>;

// The hosts' test settings carry a QM04 definition of their own: the walk is over the sample
// definitions the application ships, so the sample one takes its place (once).
void UseTheSampleDefinitions() {
    static const bool loaded = [] {
        const fs::path qm04 = "MIRAL QM04.ini";
        fs::copy_file(fs::path(HL_SOURCE_DIR) / "resources" / qm04,
                      test::HostsSettingsFolder() / qm04, fs::copy_options::overwrite_existing);
        IniFileModel& settings = IniFileModel::defaultIniFileModel();
        std::string missing;
        if (settings.setPrinterDriverIniDic(missing) != kCoreOK) {
            return false;
        }
        const ValuePtr all = settings.getPrinterDriverIniDic(std::nullopt);
        for (const auto& [name, definition] : *all->asDictionary()) {
            settings.updatePrinterDriverIniDic(test::ReportMedia(settings, name));
        }
        return true;
    }();
    ASSERT_TRUE(loaded);
}

class PlanesSeamTest : public ::testing::TestWithParam<SeamCase>, public test::ModelRoadFixture {
protected:
    void SetUp() override {
        UseTheSampleDefinitions();
        const SeamCase& c = GetParam();
        SetUpRoad(c.model, c.inks == 0 ? 8 : c.inks);
        if (c.inks == 0) {
            test::ChartForm form;
            form.width = 24;
            form.length = 12;
            form.xRes = form.yRes = 180.0f;
            form.samples = 3;
            form.extraSamples = 0;
            form.photometric = PHOTOMETRIC_RGB;
            ASSERT_TRUE(test::WriteChart(m_chart, form, test::ChartPixels(form)));
        }
        m_env.Set(road::kHalftonePlanesVariable, m_planesFile.c_str());
    }
    void TearDown() override { TearDownRoad(); }

    std::string printer() const { return std::string("MIRAL ") + GetParam().model; }

    // The job without the nozzle-check pattern a model prints after the chart (one pattern file
    // per dot mode): the pattern's dots come from the bundle's pattern file, not from the
    // halftone planes.
    std::vector<uint8_t> jobWithoutNozzlePattern() const {
        std::vector<uint8_t> job = test::ReadFileBytes(m_job);
        std::vector<fs::path> files = {m_bundle / "Resources" / road::kNozzlePatternName};
        for (const int32_t bits : {1, 2}) {
            files.push_back(m_bundle / "Resources" / road::NozzlePatternName(bits));
        }
        for (const fs::path& file : files) {
            if (!fs::exists(file)) {
                continue;
            }
            std::vector<uint8_t> pattern = test::ReadFileBytes(file);
            pattern.resize(road::NozzlePatternLength(pattern));
            const auto at = std::search(job.begin(), job.end(), pattern.begin(), pattern.end());
            if (!pattern.empty() && at != job.end()) {
                job.erase(at, at + std::ptrdiff_t(pattern.size()));
                break;
            }
        }
        return job;
    }

    // The decoded job's planes (in the raster commands' colour codes, at the dump's horizontal
    // resolution) against the seam's; the seam's planes answered for further checks.
    Dump expectJobHoldsTheSeamsPlanes() {
        jobdecode::DecodedJob d = jobdecode::DecodeJob(jobWithoutNozzlePattern());
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        Dump seam = ReadDump(test::ReadFileBytes(m_planesFile));
        EXPECT_EQ(seam.planes.size(), size_t(GetParam().planes));
        EXPECT_EQ(d.v_res, seam.vres);
        if (d.h_res == 2 * seam.hres) {
            // The page unit across is half a dot (2880 dpi on a 5760 grid): every dot stands
            // on an even place, the places between stay blank.
            EXPECT_EQ(test::KeepEveryOtherPlace(d), 0) << "dots between the dots' places";
        } else {
            EXPECT_EQ(d.h_res, seam.hres);
        }
        const size_t planes = seam.planes.size();
        const bool matte = d.planes.contains(kMatteBlack);
        EXPECT_FALSE(matte && d.planes.contains(kColour[3])) << "two blacks";
        std::vector<Dots> decoded(planes);
        std::set<int32_t> named;
        for (size_t p = 0; p < planes; ++p) {
            const int32_t code = p == 3 && matte ? kMatteBlack : kColour[p];
            named.insert(code);
            if (const auto it = d.planes.find(code); it != d.planes.end()) {
                for (const auto& [row, dots] : it->second.rows) {
                    Keep(decoded[p], row, dots);
                }
            }
        }
        for (const auto& [code, plane] : d.planes) {
            EXPECT_TRUE(named.contains(code)) << "colour code " << code;
        }
        const std::vector<Dots> want = FromTheirOrigin(seam.planes);
        const std::vector<Dots> got = FromTheirOrigin(decoded);
        int32_t inked = 0;
        for (size_t p = 0; p < planes; ++p) {
            EXPECT_EQ(FirstDifference(got[p], want[p]), "") << "plane " << p;
            inked += want[p].empty() ? 0 : 1;
        }
        EXPECT_GE(inked, 4); // the chart inks the planes, so the comparison has dots to see
        EXPECT_EQ(d.overlapping_dots, 0);
        return seam;
    }

    test::ScopedEnv m_env;
    test::ScratchDir m_planes{"hl-planes-seam"};
    fs::path m_planesFile = m_planes / "planes.h2o";
};

// Every print mode the pop-ups offer (media, quality, black ink, paper source) makes a job, and
// each job decodes to the planes its seam wrote.
TEST_P(PlanesSeamTest, EveryOfferedPrintModesJobDecodesToTheSeamsPlanes) {
    std::set<Mode> modes;
    int32_t jobs = 0;
    ForEachOfferedMode(printer(), [&](const Value& job, const HTMW_INFO_EX& info) {
        const Mode mode{job.textAt("media_name"), job.textAt("quality"), info.ink_mode};
        modes.insert(mode);
        std::error_code ec;
        fs::remove(m_planesFile, ec);
        std::string messages;
        const int made = MakeJob(job, printer(), messages);
        EXPECT_EQ(made, kJobOK) << "an offered mode refused\n" << messages;
        if (made != kJobOK) {
            EXPECT_FALSE(fs::exists(m_planesFile)) << "planes of a refused job";
            return;
        }
        ++jobs;
        expectJobHoldsTheSeamsPlanes();
        fs::remove(m_job, ec);
    });
    // The pop-ups reached a mode for every calibration index of the definition.
    EXPECT_GE(modes.size(), RowsOf(GetParam().model, "CalibIndex").size());
    RecordProperty("modes", int(modes.size()));
    RecordProperty("jobs", jobs);
    std::cout << GetParam().model << "HT: " << modes.size() << " print modes, " << jobs
              << " jobs compared with their planes\n";
}

// The chart of flat patches: below a band of every ink at full level (where the planes' top
// and left are found), one row of patches per ink channel at the levels of kLevels, blank
// columns and rows between them.
constexpr uint8_t kLevels[] = {0, 48, 112, 176, 255};
constexpr uint32_t kPatch = 16; // chart pixels a side
constexpr uint32_t kGap = 2;
constexpr uint32_t kBand = 2;

// Each ink channel of the application's chart at rising levels, alone in its patches: in the
// seam's planes (which the job decodes to) each patch of an ink holds dots of that ink's plane
// only, more of them at each higher level, and the patches without ink hold none.
TEST_P(PlanesSeamTest, EachInksPatchesPrintOnItsOwnPlaneRisingWithTheLevel) {
    const SeamCase& c = GetParam();
    if (c.inks == 0) {
        GTEST_SKIP() << "an RGB chart has no ink channels";
    }
    // The engines' ink code of each channel of the application's chart (the definition's order).
    const std::vector<int32_t> codes = [&] {
        std::vector<int32_t> out;
        const Value list = GetInkCodeArray(printer());
        if (const Array* a = list.asArray()) {
            for (const Value& v : *a) {
                out.push_back(int32_t(v.toInt()));
            }
        }
        for (std::size_t i = 0; const Value* v = list.find(std::to_string(i)); ++i) {
            out.push_back(int32_t(v->toInt()));
        }
        return out;
    }();
    ASSERT_EQ(codes.size(), c.inks);
    test::ChartForm form;
    form.width = uint32_t(std::size(kLevels)) * (kPatch + kGap);
    form.length = kBand + kGap + c.inks * (kPatch + kGap);
    form.samples = c.inks;
    form.extraSamples = uint16_t(c.inks - 4);
    std::vector<uint8_t> pixels(size_t(form.width) * form.length * c.inks, 0);
    auto set = [&](uint32_t x, uint32_t y, uint32_t channel, uint8_t ink) {
        // Channels after the fourth are extra samples holding the complement.
        pixels[(size_t(y) * form.width + x) * c.inks + channel] =
            channel < 4 ? ink : uint8_t(255 - ink);
    };
    for (uint32_t y = 0; y < form.length; ++y) {
        for (uint32_t x = 0; x < form.width; ++x) {
            for (uint32_t ch = 0; ch < c.inks; ++ch) {
                const uint32_t row = y < kBand + kGap ? 0 : (y - kBand - kGap) / (kPatch + kGap);
                const uint32_t inRow = y < kBand + kGap ? 0 : (y - kBand - kGap) % (kPatch + kGap);
                const uint32_t level = x / (kPatch + kGap);
                uint8_t ink = 0;
                if (y < kBand) {
                    ink = 255;
                } else if (y >= kBand + kGap && row == ch && inRow < kPatch &&
                           x % (kPatch + kGap) < kPatch) {
                    ink = kLevels[level];
                }
                set(x, y, ch, ink);
            }
        }
    }
    ASSERT_TRUE(test::WriteChart(m_chart, form, pixels));

    // The first print mode on the first source that offers it.
    bool done = false;
    ForEachOfferedMode(printer(), [&](const Value& job, const HTMW_INFO_EX&) {
        if (done) {
            return;
        }
        done = true;
        std::string messages;
        ASSERT_EQ(MakeJob(job, printer(), messages), kJobOK) << messages;
        const Dump seam = expectJobHoldsTheSeamsPlanes();
        ASSERT_EQ(seam.planes.size(), size_t(c.planes));
        // The chart's pixel of the planes' dots: the band's first raster and dot are its origin.
        const std::vector<Dots> planes = FromTheirOrigin(seam.planes);
        const double across = double(seam.hres) / 360.0;
        const double down = double(seam.vres) / 360.0;
        ASSERT_GE(across, 1.0);
        ASSERT_GE(down, 1.0);
        ASSERT_GE(seam.width, int32_t(form.width * across));
        // Dot weight (levels summed) of plane p inside a patch, a chart pixel in from its sides.
        auto weight = [&](size_t p, uint32_t inkRow, uint32_t level) {
            const auto y0 = int32_t((kBand + kGap + inkRow * (kPatch + kGap) + 1) * down);
            const auto y1 = int32_t((kBand + kGap + inkRow * (kPatch + kGap) + kPatch - 1) * down);
            const auto x0 = size_t((level * (kPatch + kGap) + 1) * across);
            const auto x1 = size_t((level * (kPatch + kGap) + kPatch - 1) * across);
            int64_t w = 0;
            for (auto it = planes[p].lower_bound(y0); it != planes[p].end() && it->first < y1;
                 ++it) {
                for (size_t x = x0; x < x1 && x < it->second.size(); ++x) {
                    w += it->second[x];
                }
            }
            return w;
        };
        for (uint32_t ch = 0; ch < c.inks; ++ch) {
            const auto plane = size_t(
                std::find(std::begin(kPlaneInk), std::end(kPlaneInk), codes[ch]) -
                std::begin(kPlaneInk));
            ASSERT_LT(plane, size_t(c.planes)) << "ink code " << codes[ch];
            SCOPED_TRACE("channel " + std::to_string(ch) + " (ink " + std::to_string(codes[ch]) +
                         ", plane " + std::to_string(plane) + ")");
            int64_t below = -1;
            for (uint32_t level = 0; level < std::size(kLevels); ++level) {
                for (size_t p = 0; p < size_t(c.planes); ++p) {
                    if (p != plane || kLevels[level] == 0) {
                        EXPECT_EQ(weight(p, ch, level), 0)
                            << "plane " << p << " in the patch of level " << int(kLevels[level]);
                    }
                }
                const int64_t w = weight(plane, ch, level);
                if (kLevels[level] != 0) {
                    EXPECT_GT(w, below) << "level " << int(kLevels[level]);
                }
                below = w;
            }
        }
    });
    EXPECT_TRUE(done);
}

INSTANTIATE_TEST_SUITE_P(Bundles, PlanesSeamTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.model); });

} // namespace
} // namespace hl

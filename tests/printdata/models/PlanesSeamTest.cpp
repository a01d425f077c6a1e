// The planes seam (road/HalftonePlanes.h) of every print-data bundle: for every print mode of a
// model's definition, the job the host makes with HL_HALFTONE_PLANES set decodes, plane by plane
// and dot by dot, to the planes the seam wrote. A bundle that joins the table is covered.
#include "ModelRoadFixture.h"
#include "foundation/ByteOrder.h"
#include "road/CCreatePrn.h"
#include "road/HalftonePlanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace hl {
namespace {

namespace fs = std::filesystem;

// The raster commands' colour codes of the eight planes every bundle hands over (C, M, Y, K,
// c, m, lk, ll); plane 3 is named 0x40 in a job printed with matte black.
constexpr int32_t kColour[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
constexpr int32_t kMatteBlack = 0x40;

struct SeamCase {
    const char* model;
    uint16_t inks; // channels of the application's chart; 0: front end B's RGB chart
};
void PrintTo(const SeamCase& c, std::ostream* os) {
    *os << c.model;
}
const SeamCase kCases[] = {
    {"QM04", 0}, {"QM05", 0}, {"QM06", 0}, {"QM07", 0}, {"QM08", 0}, {"QM09", 6},
    {"QM10", 8}, {"QM11", 8}, {"QM12", 8}, {"QM13", 8}, {"QM14", 8},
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

// The planes of a halftone dump: each line's dots from the top, plane by plane.
std::vector<Dots> DumpPlanes(const std::vector<uint8_t>& f) {
    namespace h2o = road::h2o;
    EXPECT_GE(f.size(), h2o::kHeaderSize + sizeof h2o::kTrailer);
    if (f.size() < h2o::kHeaderSize || !std::equal(h2o::kMagic, h2o::kMagic + 4, f.begin())) {
        ADD_FAILURE() << "not a halftone dump";
        return {};
    }
    const uint32_t planes = LoadBE32(&f[h2o::kPlanes]);
    const uint32_t bits = LoadBE32(&f[h2o::kBits]);
    const uint32_t width = LoadBE32(&f[h2o::kWidth]);
    const uint32_t lineBytes = LoadBE32(&f[h2o::kLineBytes]);
    const uint32_t lines = LoadBE32(&f[h2o::kLines]);
    EXPECT_TRUE(bits == 1 || bits == 2) << bits;
    EXPECT_EQ(f.size(), h2o::kHeaderSize + size_t(lines) * planes * lineBytes + 4);
    std::vector<Dots> out(planes);
    if (f.size() != h2o::kHeaderSize + size_t(lines) * planes * lineBytes + 4 || bits == 0 ||
        bits > 8) {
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
            Keep(out[p], int32_t(l), std::move(dots));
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

class PlanesSeamTest : public ::testing::TestWithParam<SeamCase>, public test::ModelRoadFixture {
protected:
    void SetUp() override {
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

    // The job without the nozzle-check pattern a model prints after the chart (one pattern file
    // per dot mode): the pattern's dots come from the bundle's pattern file, not from the
    // halftone planes.
    std::vector<uint8_t> jobWithoutNozzlePattern() const {
        std::vector<uint8_t> job = test::ReadFileBytes(m_job);
        for (const int32_t bits : {1, 2}) {
            const fs::path file = m_bundle / "Resources" / road::NozzlePatternName(bits);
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

    // The decoded job's planes against the seam's, in the raster commands' colour codes.
    void expectJobHoldsTheSeamsPlanes() {
        const jobdecode::DecodedJob d = jobdecode::DecodeJob(jobWithoutNozzlePattern());
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        const std::vector<Dots> seam = DumpPlanes(test::ReadFileBytes(m_planesFile));
        ASSERT_EQ(seam.size(), 8u);
        const bool matte = d.planes.contains(kMatteBlack);
        EXPECT_FALSE(matte && d.planes.contains(kColour[3])) << "two blacks";
        std::vector<Dots> decoded(8);
        std::set<int32_t> named;
        for (size_t p = 0; p < 8; ++p) {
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
        const std::vector<Dots> want = FromTheirOrigin(seam);
        const std::vector<Dots> got = FromTheirOrigin(decoded);
        int32_t inked = 0;
        for (size_t p = 0; p < 8; ++p) {
            EXPECT_EQ(got[p], want[p]) << "plane " << p;
            inked += want[p].empty() ? 0 : 1;
        }
        EXPECT_GE(inked, 4); // the chart inks the planes, so the comparison has dots to see
        EXPECT_EQ(d.overlapping_dots, 0);
    }

    test::ScopedEnv m_env;
    test::ScratchDir m_planes{"hl-planes-seam"};
    fs::path m_planesFile = m_planes / "planes.h2o";
};

// Every print mode of the definition (media, resolutions, black ink) on the first paper source
// that prints it.
TEST_P(PlanesSeamTest, EveryPrintModesJobDecodesToTheSeamsPlanes) {
    const std::string model = GetParam().model;
    const std::string printer = "MIRAL " + model;
    std::vector<std::string> media;
    for (const auto& f : RowsOf(model, "CalibIndex")) {
        ASSERT_GE(f.size(), 7u);
        const std::string name = "Media " + f[2];
        if (std::find(media.begin(), media.end(), name) == media.end()) {
            media.push_back(name);
        }
    }
    std::vector<std::string> sources;
    for (const auto& f : RowsOf(model, "PaperSource")) {
        ASSERT_GE(f.size(), 2u);
        sources.push_back(f[1]);
    }
    ASSERT_FALSE(media.empty());
    ASSERT_FALSE(sources.empty());
    std::vector<const char*> mediaNames, sourceIds;
    for (const auto& m : media) {
        mediaNames.push_back(m.c_str());
    }
    for (const auto& s : sources) {
        sourceIds.push_back(s.c_str());
    }
    // Print modes by media (open-API name), resolutions and black ink.
    using Mode = std::tuple<std::string, uint32_t, uint32_t, uint32_t>;
    std::set<Mode> tried, made;
    const auto runOne = [&](const Value& job, const HTMW_INFO_EX& info) {
        const Mode mode{job.textAt("media_name"), info.h_res, info.v_res, info.ink_mode};
        tried.insert(mode);
        if (made.contains(mode)) {
            return;
        }
        std::error_code ec;
        fs::remove(m_planesFile, ec);
        std::string messages;
        if (MakeJob(job, printer, messages) != kJobOK) {
            EXPECT_FALSE(fs::exists(m_planesFile)) << "planes of a refused job";
            return; // refused before writing, or not on this paper source
        }
        made.insert(mode);
        expectJobHoldsTheSeamsPlanes();
        fs::remove(m_job, ec);
    };
    ForEachPrintMode(printer, mediaNames, sourceIds, runOne);
    // The host reached a mode for every row of the definition (a row may serve both black
    // inks); those the plug-in prints were compared.
    EXPECT_GE(tried.size(), RowsOf(model, "CalibIndex").size());
    EXPECT_FALSE(made.empty());
    RecordProperty("modes", int(made.size()));
}

INSTANTIATE_TEST_SUITE_P(Bundles, PlanesSeamTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.model); });

} // namespace
} // namespace hl

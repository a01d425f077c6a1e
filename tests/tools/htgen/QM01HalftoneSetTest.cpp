// The generation-A resource set of QM01HT, as the build wrote it (packed and uncompressed): the
// colour management of printdata/gen-a/colour sets up over it for every colour-table key,
// sub-type, halftone method, resolution and bits per dot its LUT-ID rows serve, with a
// calibration record and with colour-identification data too, and gives every block back.
#include "htgen/QM01HalftoneSet.h"

#include "GenCFixture.h"
#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "engine-b/halftone/HtDataLayout.h"
#include "foundation/SafeFiles.h"
#include "gen-a/colour/ColourManagement.h"
#include "reswriter/DotSizeWriter.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace hl::res {
namespace {

namespace fs = std::filesystem;
using genA::CM_STRUCT;

struct Combination {
    const QM01ColourTable* table;
    int32_t sub, method, bits;
    const QM01Resolution* res;
    std::string describe() const {
        std::ostringstream o;
        o << "key " << table->key << ", sub-type " << sub << ", method " << method << ", "
          << res->res.h << " x " << res->res.v << ", " << bits << " bit";
        return o.str();
    }
};

// Every combination the set's rows serve.
std::vector<Combination> Combinations() {
    std::vector<Combination> all;
    for (const QM01ColourTable& t : QM01ColourTables()) {
        for (const QM01Resolution& r : QM01Resolutions()) {
            if (r.res.h == 2880 && !t.superFine) {
                continue;
            }
            for (const int32_t sub : kQM01SubTypes) {
                if (t.subType != kQM01EverySubType && t.subType != sub) {
                    continue; // the sub-type of the class's other table
                }
                for (const int32_t method : kQM01Methods) {
                    for (const int32_t bits : kQM01BitsPerDot) {
                        all.push_back({&t, sub, method, bits, &r});
                    }
                }
            }
        }
    }
    return all;
}

// A calibration record of the ten outputs: cyan lightened by half, the rest unchanged.
std::vector<uint8_t> CalibrationRecord() {
    std::vector<CalibInk> inks;
    for (const uint8_t code : kQM01InkCodes) {
        inks.push_back({code, IdentityCalibTable()});
    }
    for (int32_t i = 0; i < 256; ++i) {
        inks[0].values[size_t(i)] = uint16_t(i * 8);
    }
    return WriteCalibRecord(inks);
}

// Colour-identification data of the configuration: byte 1 the value count + 1, values from 3.
std::vector<uint8_t> ColourIdData(uint8_t value) {
    const int32_t n = kQM01IdValuesPerBlock * kQM01IdRows * kQM01IdDotSizes;
    std::vector<uint8_t> d = {0, uint8_t(n + 1), 0};
    d.insert(d.end(), size_t(n), value);
    return d;
}

class QM01SetTest : public ::testing::TestWithParam<const char*> {
protected:
    fs::path folder() const {
        return std::string_view(GetParam()) == "packed" ? fs::path(HL_QM01_RESOURCES)
                                                        : fs::path(HL_QM01_RESOURCES_PLAIN);
    }

    std::optional<std::vector<uint8_t>> file(int32_t n) const {
        return ReadRegularFile(folder() / NumberedName(kQM01ResourcePattern, n), kAnyFileSize);
    }

    // Sets up the colour management for `c` with the option `tag` (0: none) and runs the pull
    // over the set's files, expanding each as the engine's pull does; the numbers asked for go
    // to `asked`. The first error, or 0; the object stays in m_cm.
    int32_t setUp(const Combination& c, int32_t tag, std::vector<uint8_t> option,
                  std::vector<int32_t>& asked) {
        // The handle memory manager starts afresh with every job, as on the job road.
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        m_option = std::move(option);
        m_entry = {tag, m_option.data(), m_option.size()};
        m_list = {1, &m_entry};
        genA::CMM_INFO cmm{};
        cmm.word[pd::kCmmSubType] = c.sub;
        cmm.word[pd::kCmmMediaType] = c.table->key;
        cmm.word[pd::kCmmColourMode] = kQM01ColourClass;
        cmm.options = tag != 0 ? &m_list : nullptr;
        genA::HT_INFO ht{};
        ht.word[pd::kHtMethod] = c.method;
        ht.word[pd::kHtInputType] = 10;
        ht.word[pd::kHtOutputType] = kQM01OutputType;
        ht.word[pd::kHtHRes] = c.res->res.h;
        ht.word[pd::kHtVRes] = c.res->res.v;
        ht.word[pd::kHtBitsPerDot] = c.bits;
        int32_t next = -2;
        if (const int32_t r = genA::OrgCmNew(&cmm, &ht, nullptr, &next, &m_cm, 0); r != 0) {
            return r;
        }
        while (next != -1) {
            asked.push_back(next);
            const std::optional<std::vector<uint8_t>> bytes = file(next);
            if (!bytes) {
                return pd::kStatusBadResource;
            }
            const int32_t r = pd::pullExpandedResource(
                bytes->data(), bytes->size(), [&](const uint8_t* data, size_t length) {
                    return genA::OrgCmSetResource(m_cm, data, length, &next);
                });
            if (r != 0) {
                return r;
            }
        }
        return 0;
    }

    void end() {
        EXPECT_EQ(genA::OrgCmDelete(m_cm), 0);
        m_cm = nullptr;
        EXPECT_EQ(genC::test::LiveBlocks(), 0);
    }

    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
    CM_STRUCT* m_cm = nullptr;
    std::vector<uint8_t> m_option;
    genA::CMM_OPTION_ENTRY m_entry{};
    genA::CMM_OPTION_LIST m_list{};
};

TEST_P(QM01SetTest, EveryCombinationSetsUpWithoutAndWithACalibration) {
    for (const Combination& c : Combinations()) {
        SCOPED_TRACE(c.describe());
        const int32_t profile = c.table->profile ? kQM01SourceProfile : -1;
        std::vector<int32_t> expected = {0};
        if (profile != -1) {
            expected.push_back(profile);
        }
        expected.push_back(c.table->lut);
        expected.push_back(c.res->res.smb);

        // No option: the ink-ID conversion has no printer IDs and ends at once.
        std::vector<int32_t> asked;
        ASSERT_EQ(setUp(c, 0, {}, asked), 0);
        EXPECT_EQ(asked, expected);
        const genA::LUT_STRUCT* lut = genA::OrgCmGetLut(m_cm);
        EXPECT_EQ(lut->lut_id, c.table->lut);
        EXPECT_EQ(lut->outputs, 10);
        EXPECT_EQ(lut->ht_id, kQM01HalftoneResource);
        EXPECT_EQ(lut->ubec_ids[2], kQM01DitherOffsets);
        end();

        // The calibration record: no further resource, cyan's levels calibrated.
        asked.clear();
        ASSERT_EQ(setUp(c, genA::kTagCalibRecord, CalibrationRecord(), asked), 0);
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(genA::OrgCmGetLut(m_cm)->calib_applied, 1);
        auto* info = reinterpret_cast<genA::SmbTotalInfo*>(genA::OrgCmGetLut(m_cm)->smb_info);
        ASSERT_NE(genB::GetCC2SmbInfo(info, 1), nullptr);
        EXPECT_EQ(genB::GetCC2SmbInfo(info, 1)->level_code[200], 100 * 256);
        EXPECT_EQ(genB::GetCC2SmbInfo(info, 2)->level_code[200], 200 * 256);
        end();

        // Colour-identification data: the configuration, then the row's dot-rate resource.
        asked.clear();
        ASSERT_EQ(setUp(c, genA::kTagColourId, ColourIdData(60), asked), 0);
        expected.push_back(kQM01Config);
        expected.push_back(c.res->rateResource);
        EXPECT_EQ(asked, expected);
        end();
    }
}

// The packed files expand to the uncompressed ones.
TEST_P(QM01SetTest, BothFormsHoldTheSameResources) {
    for (const PackFile& f : QM01HalftonePack(false)) {
        SCOPED_TRACE(f.path.string());
        const std::optional<std::vector<uint8_t>> bytes =
            ReadRegularFile(folder() / f.path, kAnyFileSize);
        ASSERT_TRUE(bytes.has_value());
        std::vector<uint8_t> expanded;
        ASSERT_EQ(pd::pullExpandedResource(bytes->data(), bytes->size(),
                                           [&](const uint8_t* data, size_t length) {
                                               expanded.assign(data, data + length);
                                               return 0;
                                           }),
                  0);
        EXPECT_EQ(expanded, f.bytes);
    }
    EXPECT_EQ(genC::test::LiveBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, QM01SetTest, ::testing::Values("packed", "uncompressed"),
                         [](const auto& info) { return std::string(info.param); });

TEST(QM01Set, ResourceNamesAndTheDitherOffsets) {
    EXPECT_EQ(NumberedName(kQM01ResourcePattern, 0), "HT/KitE000.bin");
    EXPECT_EQ(NumberedName(kQM01ResourcePattern, 1000), "HT/KitE1000.bin");
    // Packing saves space on the tables; the LUT-ID text stays plain.
    size_t packed = 0, plain = 0;
    for (const PackFile& f : QM01HalftonePack(true)) {
        packed += f.bytes.size();
    }
    std::map<fs::path, std::vector<uint8_t>> uncompressed;
    for (PackFile& f : QM01HalftonePack(false)) {
        plain += f.bytes.size();
        uncompressed[f.path] = std::move(f.bytes);
    }
    EXPECT_LT(packed, plain);
    // The dither masks and offsets are generation A's one dither set, byte for byte.
    for (const auto& [number, bytes] : GenADitherResources()) {
        EXPECT_EQ(uncompressed[NumberedName(kQM01ResourcePattern, number)], bytes) << number;
    }
    // The offsets: ten records, plane 3's first, on the offsets' layout.
    namespace dof = genB::ditheroffset;
    const std::vector<uint8_t>& o =
        uncompressed[NumberedName(kQM01ResourcePattern, kQM01DitherOffsets)];
    ASSERT_EQ(o.size(), dof::kHeaderBytes + 10 * dof::kRecordBytes);
    EXPECT_TRUE(std::equal(std::begin(dof::kTagValue), std::end(dof::kTagValue),
                           o.begin() + dof::kTag));
    EXPECT_EQ(o[dof::kVersion], 1);
    EXPECT_EQ(o[dof::kCount], 10);
    EXPECT_EQ(o[dof::kHeaderBytes + dof::kHNum], 0); // plane 3 (slot 0): from the mask's corner
    EXPECT_EQ(o[dof::kHeaderBytes + dof::kHDen], 8);
    EXPECT_EQ(o[dof::kHeaderBytes + dof::kRecordBytes + dof::kHNum], 3); // plane 0: 3 eighths
}

} // namespace
} // namespace hl::res

// Dot-size calibration and id correction: index tables changed by a calibration record (made by
// the application's record codec) and by identification data through the configuration and
// rate resources, each vector derived by hand from the correction rules.
#include "gen-e/library/QzvCalibration.h"

#include "GenEResources.h"

#include "../../CalibrationRecords.h"

#include "engine-b/halftone/DotSizeLayout.h"
#include "interfaces/CalibRecordLayout.h"
#include "reswriter/DotSizeWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace hl::genE::test {
namespace {

constexpr int32_t kSmbRes = 500;
constexpr int32_t kRateRes = 600;

std::vector<int32_t> Index(const CC2SmbData& c) {
    return {c.index, c.index + kSmbLevels};
}

// Index table v -> f(v).
template <class F>
std::vector<int32_t> Table(F f) {
    std::vector<int32_t> t(kSmbLevels);
    for (int32_t v = 0; v < kSmbLevels; ++v) {
        t[size_t(v)] = f(v);
    }
    return t;
}
const std::vector<int32_t> kIdentity = Table([](int32_t v) { return 256 * v; });
const std::vector<int32_t> kHalf = Table([](int32_t v) { return 128 * v; });

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int32_t i = 0; i < 4; ++i) {
        b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

class Calibration : public GenEResources {
protected:
    // Output type `type`; one dot-size table of one size whose rate at row r is 16 r (weight 1).
    void Prepare(int32_t type, int32_t output_bits = 2) {
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, type, 0, 0), kQzvOk);
        writeResource(kSmbRes, res::WriteSmbV3(res::RampTable({16}, {1}), 16, 4, 0));
        int32_t error = -1;
        m_smb = QZVSMBCreate(kSmbRes, &m_colours, output_bits, m_memory, m_resources, &error);
        ASSERT_EQ(error, kQzvOk);
        m_param = {};
        m_param.rate_resource = kRateRes;
        m_param.first_name = m_first;
        m_param.second_name = m_second;
        m_param.colours = &m_colours;
        m_param.output_type = type;
        m_param.output_bits = output_bits;
    }
    void Calibrate(const std::vector<uint8_t>& record) {
        m_record = record;
        m_param.calibration = m_record.data();
        m_param.calibration_length = m_record.size();
    }
    void Identify(const std::vector<uint8_t>& id) {
        m_id = id;
        m_param.colour_id = m_id.data();
        m_param.colour_id_length = m_id.size();
    }
    int32_t Correct() { return QZVCmCorrectSMB(m_smb, &m_param, m_memory, m_resources); }

    QzvColorInfo m_colours{};
    SmbTotalInfo* m_smb = nullptr;
    SMB_CORRECT_PARAM m_param{};
    std::vector<uint8_t> m_record, m_id;
    char m_first[16] = "FIRST";
    char m_second[16] = "SECOND";
};

// The codec's record of eight inks (C M Y K c m lk ll, the colours of output type 9) with a
// table per ink of new level x 16. Identity tables (16 k) leave every index table alone. Cyan's
// table 8 k (level x 0.5) gives level k the correction value 8 k: i = k / 2, r = 0 or 8, so the
// index is 256 (k / 2) + 16 r = 128 k. A table 16 k + 8 (half a level up) gives 256 k + 128
// below level 255 and the last index at 255.
TEST_F(Calibration, CodecRecordChangesTheIndexTables) {
    Prepare(9);
    const std::array<uint16_t, 256> identity = hl::test::Scaled(1.0);
    Calibrate(hl::test::CalibrationRecord(std::vector(8, identity)));
    ASSERT_EQ(Correct(), kQzvOk);
    for (int32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(Index(m_smb->colours[c]), kIdentity) << c;
    }

    std::vector tables(8, identity);
    tables[0] = hl::test::Scaled(0.5);
    for (int32_t k = 0; k < 256; ++k) {
        tables[2][size_t(k)] = static_cast<uint16_t>(16 * k + 8);
    }
    Calibrate(hl::test::CalibrationRecord(tables));
    ASSERT_EQ(Correct(), kQzvOk);
    EXPECT_EQ(Index(m_smb->colours[0]), kHalf);
    EXPECT_EQ(Index(m_smb->colours[1]), kIdentity);
    EXPECT_EQ(Index(m_smb->colours[2]),
              Table([](int32_t k) { return k < 255 ? 256 * k + 128 : 65280; }));
    EXPECT_EQ(Index(m_smb->colours[7]), kIdentity);
}

// A hand-made record of `inks` inks (codes 1, 2, ...), tables from byte 64 (identity but cyan's,
// which is level x 0.5), whose size word is `size`.
std::vector<uint8_t> SmallRecord(uint32_t inks, uint32_t size) {
    namespace layout = hl::calibrecord;
    std::vector<uint8_t> b(std::max<size_t>(size, 64 + 512 * inks), 0);
    Put32(b, layout::kSize, size);
    Put32(b, layout::kVersion, layout::kVersion400);
    Put32(b, layout::kEntries, layout::kTableEntries);
    Put32(b, layout::kTableType, layout::kTableType12);
    Put32(b, layout::kInkCount, inks);
    for (uint32_t i = 0; i < inks; ++i) {
        const uint32_t table = 64 + 512 * i;
        Put32(b, layout::kInks + 8 * i, table);
        Put32(b, layout::kInks + 8 * i + 4, i + 1);
        for (uint32_t k = 0; k < 256; ++k) {
            const uint32_t v = i == 0 ? 8 * k : 16 * k;
            b[table + 2 * k] = uint8_t(v);
            b[table + 2 * k + 1] = uint8_t(v >> 8);
        }
    }
    return b;
}

// Two inks need at least 2 x 512 + 128 = 1,152 bytes. A record of another kind (version, steps,
// type, ink count, a size too small for its inks) is ignored: the set-up goes on, the tables stay
// as they are, and the id correction does not run in its place. A record cut short or with a
// table outside itself is refused with the bad-parameter code.
TEST_F(Calibration, RecordOfAnotherKindIsIgnoredADamagedOneRefused) {
    Prepare(2); // C M Y
    Calibrate(SmallRecord(2, 1152));
    ASSERT_EQ(Correct(), kQzvOk);
    EXPECT_EQ(Index(m_smb->colours[0]), kHalf);

    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t result;
    } cases[] = {
        {"size 1151", hl::calibrecord::kSize, 1151, kQzvOk},
        {"version 300", hl::calibrecord::kVersion, 300, kQzvOk},
        {"version 401", hl::calibrecord::kVersion, 401, kQzvOk},
        {"128 steps", hl::calibrecord::kEntries, 128, kQzvOk},
        {"type 11", hl::calibrecord::kTableType, 11, kQzvOk},
        {"13 inks", hl::calibrecord::kInkCount, 13, kQzvOk},
        {"size past the bytes", hl::calibrecord::kSize, 2000, kQzvBadParameter},
        {"table past the record", hl::calibrecord::kInks + 8, 1152 - 511, kQzvBadParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(2);
        std::vector<uint8_t> record = SmallRecord(2, 1152);
        Put32(record, c.at, c.value);
        Calibrate(record);
        Identify({0, 2, 0, 77}); // would be corrected, but the record comes first
        EXPECT_EQ(Correct(), c.result);
        EXPECT_EQ(Index(m_smb->colours[0]), kIdentity);
    }
    Prepare(2);
    std::vector<uint8_t> record = SmallRecord(2, 1152);
    record.resize(1000); // the bytes end before the size word's end
    Calibrate(record);
    EXPECT_EQ(Correct(), kQzvBadParameter);
}

TEST_F(Calibration, MergeRefusesAShiftAboveEight) {
    Prepare(0);
    SmbIdxModData mod{};
    mod.shift = 9;
    EXPECT_EQ(merge_smb_correction(m_smb->colours, &mod, 1), -1);
}

// The SML correction record: per colour a copy of the index table and its code, the two
// correction parameters and a zero per colour; the refresh copies the tables in colour order.
TEST_F(Calibration, SmlCorrectionRecordCopiesTheIndexTables) {
    Prepare(1); // C M Y K
    m_smb->colours[2].index[7] = 1234;
    const BrsParam brs{{5, -6}};
    int32_t error = -1;
    SML_CORRECT_INFO* sml = QZVSetSmlCorrectInfo(m_smb, &brs, m_memory, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_NE(sml->brs, nullptr);
    EXPECT_EQ(sml->brs->count, 4);
    EXPECT_EQ(sml->brs->param.value[1], -6);
    EXPECT_EQ(std::vector<int32_t>(sml->brs->codes, sml->brs->codes + 4),
              (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(std::vector<int32_t>(sml->brs->extra, sml->brs->extra + 4),
              std::vector<int32_t>(4, 0));
    m_smb->colours[2].index[7] = 0; // the record holds its own copy
    EXPECT_EQ(QZVGetBrsModifyData(sml->brs, sml->tables, 4), kQzvOk);
    EXPECT_EQ(sml->tables[2][7], 1234);
    EXPECT_EQ(sml->tables[3][255], 65280);
    EXPECT_EQ(QZVGetBrsModifyData(nullptr, sml->tables, 4), kQzvOk);

    EXPECT_EQ(QZVSetSmlCorrectInfo(m_smb, nullptr, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    m_smb->colour_count = 11;
    EXPECT_EQ(QZVSetSmlCorrectInfo(m_smb, &brs, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    m_smb->colour_count = 0;
    EXPECT_EQ(QZVSetSmlCorrectInfo(m_smb, &brs, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVSetSmlCorrectInfo(m_smb, &brs, m_memory, nullptr), nullptr);
}

// ---- Id correction ------------------------------------------------------------------------------

// Configuration for output type `type`: E inks x F = 1 slot x G = 1 size, the type-3 record
// listing `bases` (one base per ink), the second name selecting slot 0 (or `select`).
std::vector<uint8_t> Config(uint8_t type, uint8_t inks, const std::vector<uint8_t>& bases,
                            uint8_t select = 0x00, uint8_t sizes = 1) {
    std::vector<std::vector<uint8_t>> entries;
    for (size_t i = 0; i < bases.size(); ++i) {
        entries.push_back({uint8_t(i + 1), bases[i]});
    }
    return res::WriteConfigV1({res::ConfigSizes(inks, 1, sizes), res::ConfigFixed(),
                               res::ConfigSizeList(sizes), res::ConfigInks(type, "", 1, entries),
                               res::ConfigModes({{"OTHER", 0x00}, {"SECOND", select}}),
                               res::ConfigEnd()});
}

std::vector<uint8_t> SegmentRates(const std::vector<uint16_t>& codes, std::array<uint16_t, 4> s) {
    std::vector<res::RateEntry> entries;
    for (uint16_t code : codes) {
        entries.push_back({code, {}, {s}});
    }
    return res::WriteRateResource(1, 1, entries);
}

// One size, rate 16 p at row p: nominal amount W(p) = 16 p x 256. The segment (0, 0, 255, 0)
// gives every identification value the factor (0 + 128) x 256 = 32,768, so T(k) = W(k) / 2 =
// W(k / 2): even k land on p = k / 2 (value 128 k); odd k between p = (k - 1) / 2 and p + 1,
// half way: 256 p + (N + D / 2) / D with N = D x 128, again 128 k. The merge (shift 8) keeps
// 128 k. The segment (0, 128, 255, 128) is the factor 65,536: nothing changes.
TEST_F(Calibration, SegmentOfHalfFactorHalvesTheAmounts) {
    const struct {
        std::array<uint16_t, 4> segment;
        const std::vector<int32_t>& index;
    } cases[] = {{{0, 0, 255, 0}, kHalf}, {{0, 128, 255, 128}, kIdentity}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment[1]);
        Prepare(0);
        writeResource(kIdConfigResource, Config(0, 1, {0}));
        writeResource(kRateRes, SegmentRates({0}, c.segment));
        Identify({0, 2, 0, 77});
        ASSERT_EQ(Correct(), kQzvOk);
        EXPECT_EQ(Index(m_smb->colours[0]), c.index);
    }
}

// Output type 1 (C M Y K) with a configuration that lists only the first ink: the colours it
// does not cover keep their tables.
TEST_F(Calibration, ColoursTheConfigurationDoesNotCoverStayAlone) {
    Prepare(1);
    writeResource(kIdConfigResource, Config(1, 1, {0}));
    writeResource(kRateRes, SegmentRates({1, 2, 3, 0}, {0, 0, 255, 0}));
    Identify({0, 2, 0, 77});
    ASSERT_EQ(Correct(), kQzvOk);
    EXPECT_EQ(Index(m_smb->colours[0]), kHalf);
    for (int32_t c = 1; c < 4; ++c) {
        EXPECT_EQ(Index(m_smb->colours[c]), kIdentity) << c;
    }
}

// No correction: no identification data, no rate resource, all values 0, the second name
// selecting 255, a configuration for another output type.
TEST_F(Calibration, CasesWithoutCorrection) {
    const struct {
        const char* what;
        int32_t rate;
        std::vector<uint8_t> id;
        std::vector<uint8_t> config;
    } cases[] = {
        {"no id data", kRateRes, {}, Config(0, 1, {0})},
        {"no rate resource", -1, {0, 2, 0, 77}, Config(0, 1, {0})},
        {"values 0", kRateRes, {0, 3, 0, 0, 0}, Config(0, 1, {0})},
        {"255 for the name", kRateRes, {0, 2, 0, 77}, Config(0, 1, {0}, 255)},
        {"other output type", kRateRes, {0, 2, 0, 77}, Config(5, 1, {0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(0);
        writeResource(kIdConfigResource, c.config);
        writeResource(kRateRes, SegmentRates({0}, {0, 0, 255, 0}));
        m_param.rate_resource = c.rate;
        if (!c.id.empty()) {
            Identify(c.id);
        }
        ASSERT_EQ(Correct(), kQzvOk);
        EXPECT_EQ(Index(m_smb->colours[0]), kIdentity);
    }
}

// Codes: 6 for identification data that is malformed or shorter than its count says (a count
// byte of 255 announces 254 values), or an empty second name; 16 for a configuration refused
// (another version; one-bit output whose size 1 is not below one size); 17 for a rate resource
// refused or a position beyond the values.
TEST_F(Calibration, IdCorrectionCodes) {
    std::vector<uint8_t> config3 = Config(0, 1, {0});
    config3[hl::genB::calibcfg::kVersion] = 3;
    const struct {
        const char* what;
        std::vector<uint8_t> id;
        std::vector<uint8_t> config;
        std::vector<uint8_t> rates;
        int32_t bits;
        bool emptyName;
        int32_t code;
    } cases[] = {
        {"count byte 1", {0, 1, 0, 77}, Config(0, 1, {0}), SegmentRates({0}, {0, 0, 255, 0}), 2,
         false, kQzvBadParameter},
        {"count past the data", {0, 255, 0, 77}, Config(0, 1, {0}),
         SegmentRates({0}, {0, 0, 255, 0}), 2, false, kQzvBadParameter},
        {"empty second name", {0, 2, 0, 77}, Config(0, 1, {0}), SegmentRates({0}, {0, 0, 255, 0}),
         2, true, kQzvBadParameter},
        {"config version 3", {0, 2, 0, 77}, config3, SegmentRates({0}, {0, 0, 255, 0}), 2, false,
         kQzvBadIdConfig},
        {"one bit, size 1 of 1", {0, 2, 0, 77}, Config(0, 1, {0}, 0x10),
         SegmentRates({0}, {0, 0, 255, 0}), 1, false, kQzvBadIdConfig},
        {"value count not E x F x G", {0, 3, 0, 77, 1}, Config(0, 1, {0}),
         SegmentRates({0}, {0, 0, 255, 0}), 2, false, kQzvBadIdConfig},
        {"rate tag", {0, 2, 0, 77}, Config(0, 1, {0}), {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2, false,
         kQzvBadRateResource},
        {"segment x0 = x1", {0, 2, 0, 77}, Config(0, 1, {0}), SegmentRates({0}, {9, 0, 9, 0}), 2,
         false, kQzvBadRateResource},
        {"position 11 of 6 values", {0, 7, 0, 1, 2, 3, 4, 5, 6}, Config(0, 6, {11}),
         SegmentRates({0}, {0, 0, 255, 0}), 2, false, kQzvBadRateResource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(0, c.bits);
        writeResource(kIdConfigResource, c.config);
        writeResource(kRateRes, c.rates);
        if (c.emptyName) {
            m_second[0] = '\0';
        }
        Identify(c.id);
        EXPECT_EQ(Correct(), c.code);
        std::strcpy(m_second, "SECOND");
    }
}

} // namespace
} // namespace hl::genE::test

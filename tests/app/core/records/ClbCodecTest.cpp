/*
 * Checks the codec between a record's dictionary and its .clb bytes: a header of 40 little-endian
 * words, a block from 0xa0 to byte 510, then Lab values and ink tables. Dates are GMT in the file
 * and local in the dictionary, so the tests fix TZ. SampleRecord and SampleRecordBytes are the two
 * sides of one record and most tests start from them or from the fixtures' measured and old
 * records. The tests cover building, reading, upgrading the older 352-byte block, patching single
 * fields, and refusing damaged input, and the golden files freeze the builders' output.
 */
#include "records/ClbCodec.h"

#include "RecordFixtures.h"
#include "calib/Gencal.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace hl {
namespace {

using test::Bytes;
using test::Put16;
using test::Put32;
using test::PutDate;
using test::PutStr;
using test::SetDate;

// Local time nine hours east of GMT, no daylight saving.
class ClbCodecTest : public ::testing::Test {
protected:
    // POSIX zone strings reverse the sign: JST-9 is nine hours ahead of GMT, so 10:20:30 in a
    // dictionary is 01:20:30 in the file.
    void SetUp() override { env.Set("TZ", "JST-9"); }
    test::ScopedEnv env;
};

// A full dictionary as the store keeps it (local dates).
Value SampleRecord() {
    // The hexadecimal part of a key is the field's byte offset in the file, so d2_0160 is the word
    // at 0x160. SetDate fills six such keys, two bytes apart.
    Value d = Value::dictionary();
    d["d2_00a0"] = 7; // the builder writes its own version
    d["d2_00a2"] = "SC-P7500";
    d["d2_00c4"] = "X4KE001234";
    d["d2_00d0"] = 1;
    d["d2_00d2"] = 1;
    d["d2_00d6"] = "Eye-One";
    SetDate(d, 0x118, {2026, 3, 5, 10, 20, 30});
    SetDate(d, 0x124, {0, 0, 0, 0, 0, 0});
    d["d2_0130"] = 100213;
    d["d2_0134"] = 23;
    d["d2_0136"] = 45;
    d["d2_0138"] = "weekly";
    d["d2_015a"] = 9;  // reserved: written 0
    d["d2_015c"] = 77; // patch count: 0 in an unmeasured record
    d["d2_0160"] = 2;
    d["d2_0162"] = 3;
    d["d2_0164"] = 200;
    SetDate(d, 0x166, {2026, 1, 1, 5, 0, 0});
    SetDate(d, 0x172, {0, 4, 5, 6, 7, 8}); // no year: no date
    d["d2_017e"] = "note";
    return d;
}

// SampleRecord's file, field by field (GMT dates).
Bytes SampleRecordBytes() {
    // Starting from zeros matters: the reserved word 0x15a, the patch count 0x15c and the date
    // without a year at 0x172 are expected to stay zero although the dictionary has values there.
    Bytes b(510, 0);
    test::PutBlock(b, 1, 1);
    PutDate(b, 0x118, {2026, 3, 5, 1, 20, 30});
    Put16(b, 0x160, 2);
    Put16(b, 0x162, 3);
    Put16(b, 0x164, 200);
    // 05:00 on 1 January less nine hours is 20:00 on 31 December, so day, month and year all
    // change.
    PutDate(b, 0x166, {2025, 12, 31, 20, 0, 0});
    PutStr(b, 0x17e, "note");
    return b;
}

// Results of measuring the fixture's record of 3 inks and 2 patches (its
// header, Lab value k = k / 4, table entry k of ink i = 16 k + i), filter 5.
// The spans of `m` show the arrays held here, so the object stays put.
struct SampleMeasurement {
    SampleMeasurement() {
        const Bytes layout = test::MeasuredRecord(3, 2);
        for (size_t w = 0; w < 40; ++w) {
            // Takes the header from a finished fixture record, so its size and table offsets
            // already suit 3 inks and 2 patches.
            m.header.words[w] = LoadLE32(layout.data() + 4 * w);
        }
        for (int k = 0; k < 6; ++k) {
            lab.push_back(k / 4.0);
        }
        // The tables lie one after the other, 256 entries per ink: entry k of ink i is at 256 * i
        // + k.
        for (uint16_t i = 0; i < 3; ++i) {
            for (uint16_t k = 0; k < 256; ++k) {
                tables.push_back(static_cast<uint16_t>(16 * k + i));
            }
        }
        m.numOfSets = 2;
        m.measFilter = 5;
        m.inkType = 0;
        // The spans are set only after both vectors are full, since a growing vector may move its
        // storage and leave them dangling.
        m.sampleLab = lab;
        m.tables = tables;
    }
    SampleMeasurement(const SampleMeasurement&) = delete;
    SampleMeasurement& operator=(const SampleMeasurement&) = delete;

    std::vector<double> lab;
    std::vector<uint16_t> tables;
    ClbMeasurement m;
};

TEST_F(ClbCodecTest, UnmeasuredRecordIsBuiltByteForByte) {
    EXPECT_EQ(ClbCodec::xmlToClbBin(SampleRecord()), SampleRecordBytes());
}

TEST_F(ClbCodecTest, ReaderGivesEveryFieldWithLocalDates) {
    const Value d = ClbCodec::clbBinToXml(SampleRecordBytes(), std::nullopt);
    ASSERT_TRUE(d.isDictionary());
    EXPECT_EQ(d.size(), 40u + 40u); // 40 header words, 16 fields and 4 dates of 6 words

    Value expected = SampleRecord();
    // An unmeasured record has a header of zeros, but the reader still gives a key for each of its
    // words.
    for (size_t off = 0; off < 160; off += 4) {
        expected[clb::HeaderKey(off)] = 0;
    }
    // These are the places where the file differs from the dictionary it was built from: version 7
    // became 512, the reserved 9 and the patch count 77 became 0, and the date without a year
    // became six zeros.
    expected["d2_00a0"] = 512;
    expected["d2_015a"] = 0;
    expected["d2_015c"] = 0;
    SetDate(expected, 0x172, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(d, expected);
    // The keys above come partly from clb::HeaderKey. Spelling out the last header word and the
    // last block field also pins the form of the names.
    EXPECT_NE(d.find("d1_009c"), nullptr);
    EXPECT_NE(d.find("d2_017e"), nullptr);
}

TEST_F(ClbCodecTest, UnmeasuredRecordSurvivesReadAndRebuild) {
    for (const char* tz : {"JST-9", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(tz);
        env.Set("TZ", tz);
        Bytes b = SampleRecordBytes();
        // In JST this is 08:59:58 on 15 July, so the way back has to undo a change of day as well
        // as of hour.
        PutDate(b, 0x124, {2026, 7, 14, 23, 59, 58}); // summer time where there is any
        PutDate(b, 0x172, {2026, 2, 28, 0, 0, 1});
        const Value d = ClbCodec::clbBinToXml(b, std::nullopt);
        EXPECT_EQ(ClbCodec::xmlToClbBin(d), b);
    }
}

TEST_F(ClbCodecTest, DatesFollowTheZoneAndItsSummerTime) {
    env.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    Bytes b = SampleRecordBytes();
    PutDate(b, 0x118, {2026, 7, 1, 12, 0, 0});   // summer: GMT+2
    PutDate(b, 0x124, {2026, 1, 15, 23, 30, 0}); // winter: GMT+1, next day
    PutDate(b, 0x166, {2026, 0, 15, 1, 2, 3});   // month 0: kept as stored
    const Value d = ClbCodec::clbBinToXml(b, std::nullopt);
    // Collects year, month, day, hour, minute and second, which lie two bytes apart from the given
    // offset.
    const auto six = [&](size_t off) {
        std::vector<int64_t> v;
        for (size_t k = 0; k < 6; ++k) {
            v.push_back(d.find(clb::BlockKey(off + 2 * k))->toInt());
        }
        return v;
    };
    EXPECT_EQ(six(0x118), (std::vector<int64_t>{2026, 7, 1, 14, 0, 0}));
    EXPECT_EQ(six(0x124), (std::vector<int64_t>{2026, 1, 16, 0, 30, 0}));
    EXPECT_EQ(six(0x166), (std::vector<int64_t>{2026, 0, 15, 1, 2, 3}));
}

TEST_F(ClbCodecTest, DateBeyondTheSixteenBitWordsIsWrittenAsNoDate) {
    Bytes b = SampleRecordBytes();
    // 65534 months past January are 5461 years and 2 months, which gives the year 65535 + 5461 =
    // 70996. Cut to 16 bits it would read as 5460, a believable but wrong year, so the builder
    // writes zeros for the whole date.
    PutDate(b, 0x124, {65535, 65535, 1, 0, 0, 0}); // month 65535 carries past year 65535
    const Value d = ClbCodec::clbBinToXml(b, std::nullopt);
    EXPECT_GT(d.find("d2_0124")->toInt(), 65535);
    const Bytes rebuilt = ClbCodec::xmlToClbBin(d);
    EXPECT_TRUE(std::all_of(rebuilt.begin() + 0x124, rebuilt.begin() + 0x130,
                            [](uint8_t c) { return c == 0; }));
    // The date just before it is converted as usual: one date that cannot be stored does not spoil
    // its neighbour.
    EXPECT_TRUE(std::equal(rebuilt.begin() + 0x118, rebuilt.begin() + 0x124, b.begin() + 0x118));
}

TEST_F(ClbCodecTest, TextsAreCutToTheirFieldsAtCharacterBoundaries) {
    Value d = SampleRecord();
    // The field runs from 0xa2 to 0xc4, which is 34 bytes. A longer text fills it completely and
    // leaves no room for an ending zero.
    d["d2_00a2"] = std::string(40, 'M');
    // 33 letters and a 2-byte accent make 35 bytes for a field of 34. Cutting at 34 would keep
    // half a character, so the accent goes entirely and byte 33 is zero.
    d["d2_0138"] = std::string(33, 'a') + "\xc3\xa9"; // the accent would end at byte 35
    const Bytes b = ClbCodec::xmlToClbBin(d);
    EXPECT_EQ(std::string(b.begin() + 0xa2, b.begin() + 0xa2 + 34), std::string(34, 'M'));
    EXPECT_EQ(b[0xc4], 'X'); // the next field is untouched
    EXPECT_EQ(b[0x138 + 33], 0);

    const Value back = ClbCodec::clbBinToXml(b, std::nullopt);
    // The reader must stop at the end of the field by itself here, or the serial number that
    // follows would be joined on.
    EXPECT_EQ(back.find("d2_00a2")->toText(), std::string(34, 'M')); // full field, no zero
    EXPECT_EQ(back.find("d2_0138")->toText(), std::string(33, 'a'));
}

TEST_F(ClbCodecTest, EightBitTextIsReadAsLatin1) {
    Bytes b = SampleRecordBytes();
    // A lone e9 byte is not valid UTF-8. Read as Latin-1 it is an accented e, which the dictionary
    // holds as the two bytes c3 a9.
    PutStr(b, 0x138, std::string_view("caf\xe9\0", 5));
    const Value d = ClbCodec::clbBinToXml(b, std::nullopt);
    EXPECT_EQ(d.find("d2_0138")->toText(), "caf\xc3\xa9");
}

// The generator's header for 3 inks and 100 patches heads a 4446-byte record.
TEST_F(ClbCodecTest, MeasuredRecordOfThreeInksAndHundredPatches) {
    CGencal gencal;
    const int32_t codes[] = {10, 11, 12};
    ASSERT_EQ(gencal.Initialize(0, codes, kGenerationPrecision, 100), CGencal::kOk);
    ClbMeasurement m;
    ASSERT_EQ(gencal.GetCalibHeader(&m.header), CGencal::kOk);
    // Three Lab values for each of 100 patches, and below them 256 table entries for each of three
    // inks. Both counts have to match the header or nothing is built.
    std::vector<double> lab(300, 50.0);
    std::vector<uint16_t> tables(3 * 256, 0x0ff0);
    m.numOfSets = 100;
    m.inkType = 0;
    m.sampleLab = lab;
    m.tables = tables;

    const auto bytes = ClbCodec::generateDataOfMeasurement(SampleRecord(), m);
    ASSERT_TRUE(bytes);
    // 510 bytes of header and block, 100 * 3 * 8 = 2400 of Lab values and 3 * 512 = 1536 of tables
    // make 4446.
    ASSERT_EQ(bytes->size(), 4446u);
    const Value d = ClbCodec::clbBinToXml(*bytes, std::nullopt);
    EXPECT_EQ(d.find("d1_0000")->toInt(), 4446);
    EXPECT_EQ(d.find("d1_0008")->toInt(), 400);
    EXPECT_EQ(d.find("d1_0018")->toInt(), 3);
    // The first table follows the Lab values at 510 + 2400 = 2910 and the others come 512 bytes
    // apart. The fourth slot stays 0 because there are only three inks.
    EXPECT_EQ(d.find("d1_0020")->toInt(), 2910);
    EXPECT_EQ(d.find("d1_0028")->toInt(), 3422);
    EXPECT_EQ(d.find("d1_0030")->toInt(), 3934);
    EXPECT_EQ(d.find("d1_0038")->toInt(), 0);
    EXPECT_EQ(d.find("d2_015c")->toInt(), 100);
    EXPECT_TRUE(ClbCodec::isComplete(*bytes));
}

TEST_F(ClbCodecTest, MeasuredRecordIsBuiltByteForByte) {
    // Expected: the fixture's record for 3 inks and 2 patches, with the sample
    // block (print and measurement dates only, nothing from 0x162 on).
    Bytes expected = test::MeasuredRecord(3, 2);
    // Clears the fixture's whole block, so that just the fields set below may be non-zero in a
    // newly measured record.
    std::fill(expected.begin() + 0xa0, expected.begin() + 510, uint8_t{0});
    test::PutBlock(expected, 1, 1);
    PutDate(expected, 0x118, {2026, 3, 5, 1, 20, 30});
    Put32(expected, 0x15c, 2);
    // The filter comes from the measurement: 5 is expected, not the 2 that the dictionary holds at
    // this offset.
    Put16(expected, 0x160, 5);

    const SampleMeasurement sample;
    const ClbMeasurement& m = sample.m;
    const auto built = ClbCodec::generateDataOfMeasurement(SampleRecord(), m);
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, expected);

    // Results that do not fit together build nothing.
    ClbMeasurement shortLab = m;
    shortLab.sampleLab = std::span(sample.lab).first(5);
    EXPECT_FALSE(ClbCodec::generateDataOfMeasurement(SampleRecord(), shortLab));
    ClbMeasurement shortTables = m;
    shortTables.tables = std::span(sample.tables).first(3 * 256 - 1);
    EXPECT_FALSE(ClbCodec::generateDataOfMeasurement(SampleRecord(), shortTables));
    ClbMeasurement wrongSize = m;
    // Word 0 is the size of the whole file, so being off by one contradicts the counts.
    wrongSize.header.words[0] += 1;
    EXPECT_FALSE(ClbCodec::generateDataOfMeasurement(SampleRecord(), wrongSize));
    ClbMeasurement otherInks = m;
    otherInks.inkType = 1; // four inks: a fourth table is missing
    EXPECT_FALSE(ClbCodec::generateDataOfMeasurement(SampleRecord(), otherInks));
}

// --- Upgrade ---------------------------------------------------------------------

TEST_F(ClbCodecTest, OldMeasuredRecordIsUpgraded) {
    // The old block ends at 352 instead of 510: 352 + 40 * 24 + 3 * 512 = 2848 bytes. The upgrade
    // inserts 158 bytes, which gives 3006.
    const Bytes old = test::OldRecord(true, 3, 40);
    ASSERT_EQ(old.size(), 2848u);
    const Bytes up = ClbCodec::isOlderVersion(old, 512);
    ASSERT_EQ(up.size(), 3006u);
    EXPECT_EQ(LoadLE32(up.data() + 0x00), 3006u);
    // Table offsets grow by the same 158, the first from 1312 to 1470. The slot of the absent
    // fourth ink must stay 0 and not become 158.
    EXPECT_EQ(LoadLE32(up.data() + 0x20), 1470u);
    EXPECT_EQ(LoadLE32(up.data() + 0x28), 1982u);
    EXPECT_EQ(LoadLE32(up.data() + 0x30), 2494u);
    EXPECT_EQ(LoadLE32(up.data() + 0x38), 0u);
    EXPECT_EQ(LoadLE32(up.data() + 0x24), 10u); // ink codes untouched
    EXPECT_EQ(LoadLE16(up.data() + 0xa0), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(up.data() + 0xd6)), "Eye-One");
    // The name takes 7 of the field's 66 bytes. The rest up to 0x118 must be cleared, or other
    // bytes would follow the name in the file.
    EXPECT_TRUE(std::all_of(up.begin() + 0xd6 + 7, up.begin() + 0xd6 + 66,
                            [](uint8_t c) { return c == 0; }));
    // The old block is kept, the new part of the block is zero, the rest moves by 158.
    EXPECT_TRUE(std::equal(old.begin() + 0xa2, old.begin() + 0xd0, up.begin() + 0xa2));
    EXPECT_TRUE(std::all_of(up.begin() + 352, up.begin() + 510, [](uint8_t c) { return c == 0; }));
    EXPECT_TRUE(std::equal(old.begin() + 352, old.end(), up.begin() + 510));
    EXPECT_TRUE(ClbCodec::isComplete(up));

    EXPECT_EQ(ClbCodec::isOlderVersion(up, 512), up);   // once is enough
    EXPECT_EQ(ClbCodec::isOlderVersion(old, 256), old); // not below the target
}

TEST_F(ClbCodecTest, OldUnmeasuredRecordBecomesExactly510Bytes) {
    Bytes old = test::OldRecord(false, 0, 0);
    old.resize(400, 0xee); // anything after the old block of a printed record is dropped
    const Bytes up = ClbCodec::isOlderVersion(old, 512);
    // Without tables there is nothing to move, so the result is the bare block of 510 bytes and
    // not 400 + 158 = 558.
    ASSERT_EQ(up.size(), 510u);
    EXPECT_EQ(LoadLE32(up.data()), 0u);
    // The reader takes the old bytes and upgrades them in memory. With no path given, it has no
    // file to rewrite.
    const Value d = ClbCodec::clbBinToXml(old, std::nullopt);
    EXPECT_EQ(d.find("d2_00d6")->toText(), "Eye-One");
    EXPECT_EQ(d.find("d2_00a0")->toInt(), 512);
    EXPECT_EQ(d.find("d2_0162")->toInt(), 0);
}

TEST_F(ClbCodecTest, DamagedInkCountNeverReachesTheBlock) {
    Bytes old = test::OldRecord(true, 3, 1);
    // The count decides how many offset slots are moved. The header has 16 of them, at 0x20 + 8 *
    // i, the last at 0x98, and a loop that trusted this count would run on into the block at 0xa0.
    Put32(old, 0x18, 0xffffffff);
    const Bytes up = ClbCodec::isOlderVersion(old, 512);
    // Only the 16 offset slots of the header change; the block starts intact.
    EXPECT_EQ(LoadLE16(up.data() + 0xa0), 512u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(up.data() + 0xa2)), "SC-P7500");
    // The last slot was 0 and is moved too, as the damaged count claims it is in use. isComplete
    // then refuses the record.
    EXPECT_EQ(LoadLE32(up.data() + 0x20 + 8 * 15), 158u);
    EXPECT_FALSE(ClbCodec::isComplete(up));
}

TEST_F(ClbCodecTest, ReadingWithPathRewritesAnOldFileOnce) {
    test::ScratchDir dir;
    const auto file = dir / "dat00000.clb";
    test::WriteFileBytes(file, test::OldRecord(true, 3, 40));

    const Value d = ClbCodec::clbBinToXml(test::ReadFileBytes(file), file);
    ASSERT_TRUE(d.isDictionary());
    const Bytes stored = test::ReadFileBytes(file);
    EXPECT_EQ(stored.size(), 3006u);
    // Reading the old bytes and reading the rewritten file must give the same dictionary, so the
    // upgrade on disk changes nothing for later readers.
    EXPECT_EQ(d, ClbCodec::clbBinToXml(stored, std::nullopt));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);

    // Current files are left alone: the same inode, not a fresh rename.
    const ino_t inode = st.st_ino;
    (void)ClbCodec::clbBinToXml(stored, file);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
}

// Lowers the file size limit so that the next write stops half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error that the codec can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        // Only the soft limit is lowered. An ordinary process could not raise the hard limit again
        // in the destructor.
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit is lifted before the old handler returns, so no write can meet the default signal
    // in between.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(ClbCodecTest, ReadFileGivesItsDictionaryAndTheLaunchFieldsAsTheDictionaryHoldsThem) {
    Bytes latin = SampleRecordBytes();
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // zeros of the number would become part of it.
    PutStr(latin, 0xc4, "X4\xe9" "001234"); // an 8-bit serial number, read as Latin-1
    Bytes measured = test::MeasuredRecord(3, 100);
    Put32(measured, 0x130, 0xfffffff0); // an index beyond 31 bits
    // Smaller records follow the 4446-byte one, so bytes left over in the shared buffer would show
    // up in their results.
    const Bytes files[] = {SampleRecordBytes(), latin, measured, test::OldRecord(true, 3, 40),
                           test::OldRecord(false, 0, 0)};
    test::ScratchDir dir;
    const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    const LocalZone zone;
    // One buffer for every file, as the launch scan reads, whatever their sizes.
    Bytes buffer;
    for (const Bytes& bytes : files) {
        SCOPED_TRACE(bytes.size());
        test::WriteFileBytes(dir / "dat00000.clb", bytes);
        // The same file is read in two ways, by name within an open folder with a shared zone and
        // buffer, and by its full path. Both must agree in record, fields and upgrade.
        const auto atFolder = ClbCodec::readClbFileAt(folder.get(), "dat00000.clb", zone, buffer);
        const auto atPath = ClbCodec::readClbFile(dir / "dat00000.clb");
        ASSERT_TRUE(atFolder && atPath);
        // `upgraded` holds the new bytes only for a file in the older layout and is empty for a
        // current one, which is how a caller can tell that a rewrite is due.
        EXPECT_EQ(atFolder->upgraded, ClbCodec::isOlderLayout(bytes)
                                          ? ClbCodec::isOlderVersion(bytes, clb::kBlockVersion)
                                          : Bytes());
        EXPECT_EQ(atPath->upgraded, atFolder->upgraded);
        EXPECT_EQ(atFolder->record, ClbCodec::clbBinToXml(bytes, std::nullopt));
        EXPECT_EQ(atPath->record, atFolder->record);
        const Value& d = atFolder->record;
        // The launch fields must equal the dictionary's values even for an upgraded, Latin-1 or
        // very large one, so a caller may use either source.
        for (const ClbCodec::LaunchFields& f : {atFolder->fields, atPath->fields}) {
            EXPECT_EQ(f.headerVersion, d.find("d1_0008")->toInt());
            EXPECT_EQ(f.status, d.find("d2_00d0")->toInt());
            EXPECT_EQ(f.apply, d.find("d2_00d2")->toInt());
            EXPECT_EQ(f.calibIndex, d.find("d2_0130")->toInt());
            EXPECT_EQ(f.confirmStatus, d.find("d2_0162")->toInt());
            EXPECT_EQ(f.modelName, d.find("d2_00a2")->toText());
            EXPECT_EQ(f.serialNo, d.find("d2_00c4")->toText());
            EXPECT_EQ(f.instrument, d.find("d2_00d6")->toText());
        }
    }
}

TEST_F(ClbCodecTest, FailedRewriteKeepsThePreviousFile) {
    test::ScratchDir dir;
    const auto file = dir / "dat00000.clb";
    const Bytes old = test::OldRecord(true, 3, 40);
    test::WriteFileBytes(file, old);
    Value d;
    {
        FileSizeLimit limit(1000); // the 3006-byte rewrite fails after 1000 bytes
        d = ClbCodec::clbBinToXml(old, file);
    }
    EXPECT_TRUE(d.isDictionary()); // the record is still read
    EXPECT_EQ(test::ReadFileBytes(file), old);
    // Only the record itself may be left: a half-written temporary file would be a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A folder in the file's place is not replaced either.
    const auto folder = dir / "dat00001.clb";
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(ClbCodec::clbBinToXml(old, folder).isDictionary());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// --- Refusals --------------------------------------------------------------------

TEST_F(ClbCodecTest, ReaderRefusesWhatIsNoRecord) {
    const Bytes measured = test::MeasuredRecord(3, 2);
    // The fixture's version word says current, so even 352 bytes, enough for an old block, are too
    // few here. The block alone is refused as well, since a measured record of this size needs 510
    // + 48 + 1536 = 2094 bytes.
    struct Case {
        const char* what;
        size_t size;
        bool decoded;
    } cases[] = {
        {"empty", 0, false},
        {"351 bytes", 351, false},
        {"current block cut short", 509, false},
        {"current block cut at 352", 352, false},
        {"measured, block only", 510, false},
        {"tables cut short", measured.size() - 1, false},
        {"whole record", measured.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes b(measured.begin(), measured.begin() + static_cast<std::ptrdiff_t>(c.size));
        EXPECT_EQ(ClbCodec::clbBinToXml(b, std::nullopt).isDictionary(), c.decoded);
    }
    // 352 zero bytes are an old, printed record: decoded.
    EXPECT_TRUE(ClbCodec::clbBinToXml(Bytes(352, 0), std::nullopt).isDictionary());
    // A printed record has no tables to check, a measured one must hold them all.
    Bytes printed(measured.begin(), measured.begin() + 510);
    // A status of 1 at 0xd0 marks the record as printed and not yet measured, so 510 bytes are a
    // whole file.
    Put16(printed, 0xd0, 1);
    EXPECT_TRUE(ClbCodec::clbBinToXml(printed, std::nullopt).isDictionary());
    Bytes inks = measured;
    // The header has offset slots for 16 inks, so 17 is refused before any offset is looked up.
    Put32(inks, 0x18, 17);
    EXPECT_FALSE(ClbCodec::clbBinToXml(inks, std::nullopt).isDictionary());
    // A damaged old file is not rewritten at its path either.
    test::ScratchDir dir;
    // One byte short, the last table is cut. The check has to come before the rewrite, or the
    // damaged bytes would replace the file in a new layout.
    Bytes oldCut = test::OldRecord(true, 3, 40);
    oldCut.pop_back();
    test::WriteFileBytes(dir / "dat00000.clb", oldCut);
    EXPECT_FALSE(ClbCodec::clbBinToXml(oldCut, dir / "dat00000.clb").isDictionary());
    EXPECT_EQ(test::ReadFileBytes(dir / "dat00000.clb"), oldCut);
}

TEST_F(ClbCodecTest, RecordShorterThanItsHeaderSaysIsIncomplete) {
    const Bytes full = test::MeasuredRecord(3, 2);
    EXPECT_TRUE(ClbCodec::isComplete(full));
    Bytes cut(full.begin(), full.end() - 1);
    EXPECT_FALSE(ClbCodec::isComplete(cut));
    Bytes badOffset = full;
    // This is the offset of the third table. It now starts 511 bytes before the end, one too few
    // for its 512.
    Put32(badOffset, 0x30, static_cast<uint32_t>(full.size()) - 511);
    EXPECT_FALSE(ClbCodec::isComplete(badOffset));
    Bytes tooManyInks = full;
    Put32(tooManyInks, 0x18, 17);
    EXPECT_FALSE(ClbCodec::isComplete(tooManyInks));
    Bytes printed(full.begin(), full.begin() + 510); // a printed record has no tables
    Put16(printed, 0xd0, 1);
    EXPECT_TRUE(ClbCodec::isComplete(printed));
}

// --- Patches ---------------------------------------------------------------------

// The dictionary the patch tests write from.
Value PatchValues() {
    Value d = SampleRecord();
    d["d2_00d2"] = 1;
    d["d2_0138"] = "new comment";
    d["d2_0162"] = 5;
    // 65536 + 87 does not fit the 16-bit field, and its low half is 87.
    d["d2_0164"] = 0x10000 + 87; // low 16 bits
    // 09:00 in JST is midnight GMT of the same day, while 08:30:15 on the 2nd, below, falls back
    // to 23:30:15 on the 1st. The two dates cover both sides of a day change.
    SetDate(d, 0x166, {2026, 4, 1, 9, 0, 0});
    SetDate(d, 0x172, {2026, 4, 2, 8, 30, 15});
    return d;
}

// The stored record the patch tests write into.
Bytes PatchTarget() {
    Bytes stored = test::MeasuredRecord(3, 2);
    // The apply word has four bytes. A patch that wrote only the lower two would leave 0xffff0001
    // here instead of 1.
    Put32(stored, 0xd2, 0xffff0000); // damaged upper half of the apply word
    // An easily recognised date, which shows whether a patch replaced it or left it alone.
    PutDate(stored, 0x166, {1, 2, 3, 4, 5, 6});
    return stored;
}

TEST_F(ClbCodecTest, PatchesReplaceOnlyTheirBytes) {
    const Value d = PatchValues();
    const Bytes stored = PatchTarget();

    using Patch = std::optional<Bytes> (*)(std::span<const uint8_t>, const Value&);
    struct Case {
        const char* what;
        Patch patch;
        size_t from, to; // replaced range
        Bytes expected;  // its new content
    };
    Bytes apply(4, 0);
    StoreLE32(apply.data(), 1);
    Bytes comment(34, 0);
    std::memcpy(comment.data(), "new comment", 11);
    // 16 bytes: two of status, two of precision and twelve of date.
    Bytes printConfirm(0x172 - 0x162, 0); // status, precision (kept), date
    StoreLE16(printConfirm.data(), 5);
    // A print confirmation keeps the stored precision, so the dictionary's 87 must not appear
    // here.
    StoreLE16(printConfirm.data() + 2, 0);
    for (uint16_t k = 0; uint16_t v : {2026, 4, 1, 0, 0, 0}) {
        StoreLE16(printConfirm.data() + 4 + 2 * k++, v);
    }
    // 28 bytes: status, precision, the print date at +4 and the measurement date at +16. This
    // patch does write the precision but leaves the print date between them as it was stored.
    Bytes measureConfirm(0x17e - 0x162, 0);
    StoreLE16(measureConfirm.data(), 5);
    StoreLE16(measureConfirm.data() + 2, 87);
    for (uint16_t k = 0; uint16_t v : {1, 2, 3, 4, 5, 6}) { // print date untouched
        StoreLE16(measureConfirm.data() + 4 + 2 * k++, v);
    }
    for (uint16_t k = 0; uint16_t v : {2026, 4, 1, 23, 30, 15}) {
        StoreLE16(measureConfirm.data() + 16 + 2 * k++, v);
    }
    const Case cases[] = {
        {"apply", ClbCodec::patchApply, 0xd2, 0xd6, apply},
        {"comment", ClbCodec::patchComment, 0x138, 0x15a, comment},
        {"print confirm", ClbCodec::patchPrintConfirm, 0x162, 0x172, printConfirm},
        {"measurement confirm", ClbCodec::patchMeasurementConfirm, 0x162, 0x17e, measureConfirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = c.patch(stored, d);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->size(), stored.size());
        // Together with the line below this compares everything outside the replaced range, so a
        // patch that also touched a neighbouring field fails.
        EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + c.from, out->begin()));
        EXPECT_TRUE(std::equal(stored.begin() + c.to, stored.end(), out->begin() + c.to));
        EXPECT_EQ(Bytes(out->begin() + c.from, out->begin() + c.to), c.expected);
        // 351 bytes are too short even for the old block, and 509 are one short of the current
        // one. Both give no result at all rather than a partly patched record.
        EXPECT_FALSE(c.patch(Bytes(stored.begin(), stored.begin() + 351), d));
        EXPECT_FALSE(c.patch(Bytes(stored.begin(), stored.begin() + 509), d));
    }
}

TEST_F(ClbCodecTest, ConfirmationDateWithoutDayIsWrittenAsZeros) {
    Value d = SampleRecord();
    // Day 0 makes this no date. The stored 1 to 6 must then be overwritten with zeros, since
    // leaving them would keep a date that the dictionary does not have.
    SetDate(d, 0x166, {2026, 4, 0, 9, 0, 0});
    Bytes stored = test::MeasuredRecord(3, 2);
    PutDate(stored, 0x166, {1, 2, 3, 4, 5, 6});
    const auto out = ClbCodec::patchPrintConfirm(stored, d);
    ASSERT_TRUE(out);
    EXPECT_TRUE(
        std::all_of(out->begin() + 0x166, out->begin() + 0x172, [](uint8_t c) { return c == 0; }));
}

TEST_F(ClbCodecTest, PatchingAnOldFileUpgradesItFirst) {
    // The old layout keeps Lab values where the confirmation fields now lie.
    const Bytes old = test::OldRecord(true, 3, 40);
    Value d = SampleRecord();
    const auto out = ClbCodec::patchPrintConfirm(old, d);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 3006u);
    // The Lab values and tables come through unchanged behind the longer block, and the status 3
    // of the sample dictionary lands at its place in the new layout.
    EXPECT_TRUE(std::equal(old.begin() + 352, old.end(), out->begin() + 510));
    EXPECT_EQ(LoadLE16(out->data() + 0x162), 3u);
}

TEST_F(ClbCodecTest, BuildersReadTheStoredFile) {
    test::ScratchDir dir;
    const auto file = dir / "dat00000.clb";
    const Bytes stored = test::MeasuredRecord(3, 2);
    test::WriteFileBytes(file, stored);
    Value d = SampleRecord();
    d["d2_00d2"] = 1;
    // The file builders must give just what the patch functions give for the same bytes, so the
    // byte checks of the patch tests hold for them too.
    EXPECT_EQ(ClbCodec::generateDataOfApply(d, file), ClbCodec::patchApply(stored, d));
    EXPECT_EQ(ClbCodec::generateDataOfComment(d, file), ClbCodec::patchComment(stored, d));
    EXPECT_EQ(ClbCodec::generateDataOfPrintConfirm(d, file),
              ClbCodec::patchPrintConfirm(stored, d));
    EXPECT_EQ(ClbCodec::generateDataOfMeasurementConfirm(d, file),
              ClbCodec::patchMeasurementConfirm(stored, d));
    // A missing file, or a folder in its place below, gives no result instead of a record made
    // from nothing.
    EXPECT_FALSE(ClbCodec::generateDataOfApply(d, dir / "missing.clb"));
    EXPECT_FALSE(ClbCodec::generateDataOfComment(d, dir.path())); // a folder
}

// --- Golden files ----------------------------------------------------------------

// Every builder's output, frozen under tests/data/records/codec/ (local time
// JST-9). The tests above say why each byte is what it is; these catch any
// change the field checks do not cover.
class ClbCodecGoldenTest : public ClbCodecTest {};

TEST_F(ClbCodecGoldenTest, EveryBuilderMatchesItsGoldenFile) {
    using Build = std::function<std::optional<Bytes>()>;
    // Wraps a patch function into a call without arguments, so that the patches fit the same table
    // as the builders and run only when their case comes up.
    const auto patch = [](auto builder) -> Build {
        return [builder] { return builder(PatchTarget(), PatchValues()); };
    };
    const struct {
        const char* name;
        Build build;
    } cases[] = {
        {"records/codec/unmeasured.clb", [] { return ClbCodec::xmlToClbBin(SampleRecord()); }},
        {"records/codec/measured.clb",
         [] {
             // The measurement holds spans into this local, which is enough because the builder
             // returns bytes of its own.
             const SampleMeasurement sample;
             return ClbCodec::generateDataOfMeasurement(SampleRecord(), sample.m);
         }},
        {"records/codec/patch-apply.clb", patch(ClbCodec::patchApply)},
        {"records/codec/patch-comment.clb", patch(ClbCodec::patchComment)},
        {"records/codec/patch-print-confirm.clb", patch(ClbCodec::patchPrintConfirm)},
        {"records/codec/patch-measurement-confirm.clb", patch(ClbCodec::patchMeasurementConfirm)},
        {"records/codec/upgraded-measured.clb",
         [] { return ClbCodec::isOlderVersion(test::OldRecord(true, 3, 40), 512); }},
        {"records/codec/upgraded-printed.clb",
         [] {
             Bytes old = test::OldRecord(false, 0, 0);
             // The 0xee filler lies behind the old block, so a golden file also guards against its
             // being carried into the upgraded record.
             old.resize(400, 0xee);
             return ClbCodec::isOlderVersion(old, 512);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = c.build();
        // Builders may return nothing, so this stops the test before the bytes are dereferenced.
        ASSERT_TRUE(bytes);
        test::ExpectMatchesGolden(c.name, *bytes);
    }
}

} // namespace
} // namespace hl

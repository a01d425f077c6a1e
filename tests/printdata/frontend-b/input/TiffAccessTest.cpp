// TIFF access: the own parser and libtiff give the same rows, refusals carry their texts, a
// truncated or damaged file is refused without reading past its end, and the writer's forms.
#include "halftone-tool/input/TiffAccess.h"

#include "TiffTestFiles.h"
#include "common/PdError.h"
#include "road/TiffFile.h"
#include "support/TestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace hl::genB {
namespace {

using test::BuildTiff;
using test::Bytes;
using test::Pattern;
using test::TiffForm;
namespace fs = std::filesystem;

class TiffAccessTest : public ::testing::Test {
protected:
    // All rows through the reader; empty when a row fails.
    static Bytes ReadAll(TiffReadCL& reader) {
        Bytes all;
        Bytes row(static_cast<size_t>(reader.ReqBufSize()));
        for (int32_t y = 0; y < reader.TiffYDotQ(); ++y) {
            if (reader.Get1Line(row.data()) != pd::kPdOk) {
                return {};
            }
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    fs::path Write(const std::string& name, const Bytes& bytes) {
        hl::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    hl::test::ScratchDir m_dir;
};

TEST_F(TiffAccessTest, ByteOrderTwinsReadIdentically) {
    TiffForm f;
    const Bytes pixels = Pattern(f);
    for (bool be : {false, true}) {
        f.bigEndian = be;
        for (bool hand : {false, true}) {
            const fs::path path = m_dir / "twin.tif";
            if (hand) {
                hl::test::WriteFileBytes(path, BuildTiff(f, pixels));
            } else {
                ASSERT_TRUE(test::WriteWithLibTiff(path, f, pixels));
            }
            TiffReadCL reader;
            ASSERT_EQ(reader.TiffOpen(path), pd::kPdOk) << reader.ErrorStr();
            EXPECT_FALSE(reader.ReadsThroughLibTiff());
            EXPECT_EQ(reader.TiffDataTypeQ(), kTiffRgb);
            EXPECT_EQ(reader.TiffXDotQ(), 5);
            EXPECT_EQ(reader.TiffYDotQ(), 7);
            EXPECT_EQ(reader.BytePerPixQ(), 3);
            EXPECT_EQ(ReadAll(reader), pixels) << "big-endian " << be << " hand-built " << hand;
            // Rewinding gives the first row again.
            ASSERT_TRUE(reader.Rewind());
            Bytes row(15);
            ASSERT_EQ(reader.Get1Line(row.data()), pd::kPdOk);
            EXPECT_TRUE(std::equal(row.begin(), row.end(), pixels.begin()));
        }
    }
}

// The directory's own entries, in both byte orders, classic and BigTIFF: libtiff answers a
// resolution the file lacks as 0, the directory says that it is not there.
TEST_F(TiffAccessTest, DirectoryHasTagReadsTheFilesOwnEntries) {
    TiffForm f;
    const Bytes pixels = Pattern(f);
    for (const bool bigEndian : {false, true}) {
        for (const bool bigTiff : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "big-endian " << bigEndian << ", BigTIFF " << bigTiff);
            f.bigEndian = bigEndian;
            f.bigTiff = bigTiff;
            const fs::path path = m_dir / "tags.tif";
            ASSERT_TRUE(test::WriteWithLibTiff(path, f, pixels));
            TIFF* in = OpenTiffQuietly(path.string(), "r");
            ASSERT_NE(in, nullptr);
            EXPECT_TRUE(DirectoryHasTag(in, TIFFTAG_IMAGEWIDTH));
            EXPECT_TRUE(DirectoryHasTag(in, TIFFTAG_PHOTOMETRIC));
            EXPECT_FALSE(DirectoryHasTag(in, TIFFTAG_YRESOLUTION));
            EXPECT_FALSE(DirectoryHasTag(in, TIFFTAG_ARTIST));
            TIFFClose(in);
        }
    }
    f = TiffForm{};
    // A hand-built file whose directory lies past its end: no tag.
    Bytes bytes = test::BuildTiff(f, pixels);
    TIFF* in = OpenTiffQuietly(Write("cut.tif", bytes).string(), "r");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(DirectoryHasTag(in, TIFFTAG_IMAGEWIDTH));
    fs::resize_file(m_dir / "cut.tif", 8);
    EXPECT_FALSE(DirectoryHasTag(in, TIFFTAG_IMAGEWIDTH));
    TIFFClose(in);
}

TEST_F(TiffAccessTest, CompressedAndMultiStripFilesMatchThePlainReader) {
    TiffForm f;
    f.width = 9;
    f.length = 10;
    const Bytes pixels = Pattern(f, 3);
    struct Case {
        uint16_t compression;
        uint32_t rowsPerStrip;
        bool libtiff;
    };
    for (const Case c : {Case{COMPRESSION_LZW, 3, true}, Case{COMPRESSION_PACKBITS, 0, true},
                         Case{COMPRESSION_NONE, 3, false}, Case{COMPRESSION_NONE, 1, false}}) {
        f.compression = c.compression;
        f.rowsPerStrip = c.rowsPerStrip;
        const fs::path path = m_dir / "packed.tif";
        ASSERT_TRUE(test::WriteWithLibTiff(path, f, pixels));
        TiffReadCL reader;
        ASSERT_EQ(reader.TiffOpen(path), pd::kPdOk) << reader.ErrorStr();
        EXPECT_EQ(reader.ReadsThroughLibTiff(), c.libtiff) << c.compression;
        EXPECT_EQ(reader.TiffDataTypeQ(), kTiffRgb);
        EXPECT_EQ(ReadAll(reader), pixels) << c.compression << " " << c.rowsPerStrip;
    }
    // The same multi-strip file through both low-level readers.
    f.compression = COMPRESSION_NONE;
    f.rowsPerStrip = 4;
    ASSERT_TRUE(test::WriteWithLibTiff(m_dir / "strips.tif", f, pixels));
    for (bool own : {true, false}) {
        std::unique_ptr<TiffRLowIF> low;
        if (own) {
            low = std::make_unique<SimpleTiffRead>();
        } else {
            low = InitLibtiffTiffR();
        }
        ASSERT_TRUE(low->Open(m_dir / "strips.tif"));
        ASSERT_EQ(low->TagRead(), pd::kPdOk);
        Bytes all, row(static_cast<size_t>(low->ReqBufSize()));
        while (low->Get1Line(row.data()) == pd::kPdOk) {
            all.insert(all.end(), row.begin(), row.end());
        }
        EXPECT_EQ(all, pixels) << (own ? "own parser" : "libtiff");
    }
}

// Strips stored out of order: every strip is read from its own offset, not as one run from the
// first strip.
TEST_F(TiffAccessTest, EveryStripIsReadFromItsOwnOffset) {
    TiffForm f;
    f.length = 9;
    f.rowsPerStrip = 2;
    const Bytes pixels = Pattern(f, 9);
    for (bool be : {false, true}) {
        f.bigEndian = be;
        TiffReadCL reader;
        ASSERT_EQ(reader.TiffOpen(Write("reversed.tif", BuildTiff(f, pixels, true))), pd::kPdOk);
        EXPECT_FALSE(reader.ReadsThroughLibTiff());
        EXPECT_EQ(ReadAll(reader), pixels);
    }
}

TEST_F(TiffAccessTest, RefusedFormsCarryTheirTexts) {
    struct Case {
        const char* name;
        TiffForm form;
        const char* text;
    };
    TiffForm planar;
    planar.planar = PLANARCONFIG_SEPARATE;
    TiffForm palette;
    palette.samples = 1;
    palette.photometric = PHOTOMETRIC_PALETTE;
    TiffForm gray16;
    gray16.samples = 1;
    gray16.bits = 16;
    gray16.photometric = PHOTOMETRIC_MINISBLACK;
    TiffForm white16 = gray16;
    white16.photometric = PHOTOMETRIC_MINISWHITE;
    const Case cases[] = {
        {"planar", planar, "Unspported Params (tag) PlanarConfig(284,0x11c) = 2"},
        {"palette", palette, "Unspported Params (tag) Photometoric(262,0x106) = 3"},
        {"gray16", gray16,
         "Tag mismatch: Photometoric(262,0x106) = 1, BitperSample(258,0x102) = 16"},
        {"white16", white16,
         "Tag mismatch: Photometoric(262,0x106) = 0, BitperSample(258,0x102) = 16"},
    };
    for (const Case& c : cases) {
        const fs::path path = m_dir / (std::string(c.name) + ".tif");
        ASSERT_TRUE(test::WriteWithLibTiff(path, c.form, Pattern(c.form)));
        TiffReadCL reader;
        EXPECT_EQ(reader.TiffOpen(path), pd::kPdInvalid) << c.name;
        EXPECT_EQ(reader.ErrorStr(), c.text) << c.name;
    }
    // No file, and a pipe under the chart's name (which must not hold the job; should a reader
    // wait on it, a writer that opens and closes it lets the test end): neither opens.
    const fs::path pipe = m_dir / "pipe.tif";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {m_dir / "none.tif", pipe}) {
        SCOPED_TRACE(path.filename().string());
        TiffReadCL reader;
        auto opened = std::async(std::launch::async, [&] { return reader.TiffOpen(path); });
        if (opened.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader waits on a pipe named as its chart";
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        EXPECT_EQ(opened.get(), pd::kPdOpenFailed);
        EXPECT_EQ(reader.ErrorStr(), "File Open error");
        auto viaLibTiff = std::async(std::launch::async, [&] {
            TIFF* tiff = road::OpenTiffQuietly(path.string(), "r");
            if (tiff != nullptr) {
                TIFFClose(tiff);
            }
            return tiff != nullptr;
        });
        if (viaLibTiff.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "libtiff's open waits on a pipe named as the chart";
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        EXPECT_FALSE(viaLibTiff.get());
    }
}

TEST_F(TiffAccessTest, SmallFormsAndBitsLists) {
    // Width 10 at 1 bit: rows of 2 bytes; min-is-white is data type 2.
    TiffForm bits;
    bits.width = 10;
    bits.samples = 1;
    bits.bits = 1;
    bits.photometric = PHOTOMETRIC_MINISWHITE;
    const Bytes pixels = Pattern(bits);
    TiffReadCL reader;
    ASSERT_EQ(reader.TiffOpen(Write("bits.tif", BuildTiff(bits, pixels))), pd::kPdOk);
    EXPECT_EQ(reader.TiffDataTypeQ(), kTiffBitMinWhite);
    EXPECT_EQ(reader.ReqBufSize(), 2);
    EXPECT_EQ(ReadAll(reader), pixels);

    // Separated and six-channel forms.
    TiffForm cmyk;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    TiffReadCL sep;
    ASSERT_EQ(sep.TiffOpen(Write("cmyk.tif", BuildTiff(cmyk, Pattern(cmyk)))), pd::kPdOk);
    EXPECT_EQ(sep.TiffDataTypeQ(), kTiffSeparated);
    // BitsPerSample 8, 8, 8 as a list outside the entry reads as 8 (the RGB twins above).
}

// A file cut short, or whose directory points outside it, is refused by the own parser and never
// read past its end; libtiff then refuses it or fails the row.
TEST_F(TiffAccessTest, TruncatedAndDamagedFilesAreRefused) {
    TiffForm f;
    f.length = 20;
    const Bytes pixels = Pattern(f);
    const Bytes whole = BuildTiff(f, pixels);
    // Directory at the end: cutting anywhere loses it.
    for (size_t keep : {size_t{1}, size_t{7}, size_t{100}, whole.size() - 10}) {
        TiffReadCL reader;
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_NE(reader.TiffOpen(Write("cut.tif", cut)), pd::kPdOk) << keep;
    }
    // A reader whose file is cut after it opened fails the rows past the new end.
    SimpleTiffRead own;
    const fs::path path = Write("shrinks.tif", whole);
    ASSERT_TRUE(own.Open(path));
    ASSERT_EQ(own.TagRead(), pd::kPdOk);
    fs::resize_file(path, 8 + pixels.size() / 2);
    Bytes row(15);
    int32_t good = 0;
    while (own.Get1Line(row.data()) == pd::kPdOk) {
        ++good;
    }
    EXPECT_EQ(good, static_cast<int32_t>((pixels.size() / 2) / 15));
}

// The readers run inside the plug-ins, which print nothing into the host's log: libtiff's
// errors and warnings on a damaged chart are not printed, and the reader answers its codes.
TEST_F(TiffAccessTest, DamagedChartsAreReadWithoutLibTiffMessages) {
    using test::TiffDamage;
    TiffForm lzw;
    lzw.compression = COMPRESSION_LZW;
    const struct {
        const char* name;
        TiffForm form;
        TiffDamage damage;
        pd::PdCode opened;
        bool rows; // every row reads
    } cases[] = {
        {"not a TIFF", {}, TiffDamage::NotATiff, pd::kPdOpenFailed, false},
        {"directory past the end", {}, TiffDamage::DirectoryPastEnd, pd::kPdOpenFailed, false},
        {"unknown tag out of order", lzw, TiffDamage::UnknownTagUnsorted, pd::kPdOk, true},
        {"LZW strip cut short", lzw, TiffDamage::StripCutShort, pd::kPdOk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels = Pattern(c.form);
        const fs::path path = m_dir / "damaged.tif";
        ASSERT_TRUE(test::WriteWithLibTiff(path, c.form, pixels));
        const Bytes damaged = test::DamagedTiff(hl::test::ReadFileBytes(path), c.damage);
        ASSERT_FALSE(damaged.empty());
        Write("damaged.tif", damaged);
        ::testing::internal::CaptureStderr();
        TiffReadCL reader;
        const pd::PdCode opened = reader.TiffOpen(path);
        const Bytes rows = opened == pd::kPdOk ? ReadAll(reader) : Bytes{};
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(rows == pixels, c.rows);
        if (opened == pd::kPdOk) {
            EXPECT_TRUE(reader.ReadsThroughLibTiff());
        }
    }
}

TEST_F(TiffAccessTest, StripCountsBeyondTheFileAreRefused) {
    TiffForm f;
    Bytes file = BuildTiff(f, Pattern(f));
    // Patch the StripByteCounts entry to name fewer bytes than the rows need, then the offset
    // to lie beyond the file: both refused by the own parser.
    const size_t dir = LoadLE32(file.data() + 4);
    auto entry = [&](uint16_t tag) -> uint8_t* {
        const uint16_t n = LoadLE16(file.data() + dir);
        for (uint16_t i = 0; i < n; ++i) {
            uint8_t* e = file.data() + dir + 2 + 12 * i;
            if (LoadLE16(e) == tag) {
                return e;
            }
        }
        return nullptr;
    };
    Bytes shortCount = file;
    StoreLE32(entry(279) - file.data() + shortCount.data() + 8, 10);
    SimpleTiffRead a;
    ASSERT_TRUE(a.Open(Write("short.tif", shortCount)));
    EXPECT_EQ(a.TagRead(), pd::kPdInvalid);

    Bytes farOffset = file;
    StoreLE32(entry(273) - file.data() + farOffset.data() + 8, 0x7FFFFFF0);
    SimpleTiffRead b;
    ASSERT_TRUE(b.Open(Write("far.tif", farOffset)));
    EXPECT_EQ(b.TagRead(), pd::kPdInvalid);
    TiffReadCL reader; // libtiff then gets it and cannot read its rows
    if (reader.TiffOpen(m_dir / "far.tif") == pd::kPdOk) {
        Bytes row(static_cast<size_t>(reader.ReqBufSize()));
        EXPECT_EQ(reader.Get1Line(row.data()), pd::kPdReadFailed);
    }

    // A width that makes the row larger than a reader takes.
    Bytes wide = file;
    StoreLE32(entry(256) - file.data() + wide.data() + 8, 0x7FFFFFFF);
    TiffReadCL huge;
    EXPECT_NE(huge.TiffOpen(Write("wide.tif", wide)), pd::kPdOk);
}

TEST_F(TiffAccessTest, WriterFormsAndRefusals) {
    LibTiff writer;
    EXPECT_EQ(writer.Open(m_dir / "nofolder" / "x.tif", TiffRW::Write), 0);
    ASSERT_EQ(writer.Open(m_dir / "p.tif", TiffRW::Write), 1);
    EXPECT_THROW(writer.SetParams(5, 2, TiffRW::Unused4), pd::PdError);
    EXPECT_THROW(writer.SetParams(5, 2, TiffRW::None), pd::PdError);
    EXPECT_THROW(writer.SetParams(0, 2, TiffRW::Gray8), pd::PdError);
    writer.SetParams(5, 2, TiffRW::Palette4);
    EXPECT_EQ(writer.ReqBufferSize(), 3);
    struct Case {
        TiffRW::TiffType type;
        int32_t width;
        int64_t rowBytes;
    };
    for (const Case c :
         {Case{TiffRW::Bit1, 10, 2}, Case{TiffRW::Gray8, 5, 5}, Case{TiffRW::Rgb24, 5, 15},
          Case{TiffRW::Lab24, 4, 12}, Case{TiffRW::Palette8, 5, 5}}) {
        LibTiff w;
        ASSERT_EQ(w.Open(m_dir / "w.tif", TiffRW::Write), 1);
        w.SetParams(c.width, 2, c.type);
        EXPECT_EQ(w.ReqBufferSize(), c.rowBytes) << c.type;
    }
    // An RGB image written and read back through the reader.
    {
        LibTiff w;
        ASSERT_EQ(w.Open(m_dir / "rgb.tif", TiffRW::Write), 1);
        w.SetParams(2, 2, TiffRW::Rgb24);
        const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        std::copy_n(rows[0], 6, w.GetWriteBuffer());
        EXPECT_EQ(w.Write1Line(), 1);
        EXPECT_EQ(w.Write1Line(rows[1]), 1);
        EXPECT_EQ(w.Write1Line(rows[1]), -1); // no third row
        w.Close();
        TiffReadCL reader;
        ASSERT_EQ(reader.TiffOpen(m_dir / "rgb.tif"), pd::kPdOk);
        EXPECT_EQ(ReadAll(reader), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        LibTiff r;
        ASSERT_EQ(r.Open(m_dir / "rgb.tif", TiffRW::Read), 1);
        EXPECT_EQ(r.Type(), TiffRW::Rgb24);
    }
    LibTiff cmyk;
    TiffForm f;
    f.samples = 4;
    f.photometric = PHOTOMETRIC_SEPARATED;
    ASSERT_TRUE(test::WriteWithLibTiff(m_dir / "cmyk.tif", f, Pattern(f)));
    EXPECT_THROW(cmyk.Open(m_dir / "cmyk.tif", TiffRW::Read), pd::PdError);
}

} // namespace
} // namespace hl::genB

/*
 * Prepares small print jobs for the QM04 tests and checks the written job against the dots that
 * went into it. CapturingStages wraps the microweave output so that every raster line handed over
 * is also copied into a CapturedRun. After the run, the job bytes are decoded back into dot planes
 * and compared with those lines, shifted to where ChartPlacementOf puts the chart on the page. A
 * dump of the planes can be compared with the same capture byte for byte. The remaining helpers
 * build the job record, the test chart, a fixed time and the argument vector.
 */
#include "QM04HTJobSupport.h"

#include "foundation/StringUtil.h"
#include "microweave/OutputType.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace hl::genB::test {

namespace {

// Forwards to the microweave output and keeps a copy of each line.
class TeeOutput final : public OutputCL {
public:
    // Owns the wrapped output but only refers to the run, which must therefore outlive this
    // object.
    TeeOutput(std::unique_ptr<OutputCL> inner, CapturedRun& run)
        : m_inner(std::move(inner)), m_run(run) {}
    uint8_t** GetBuffer() override { return m_inner->GetBuffer(); }
    // The copy is taken before the line is passed on, because the inner output may reuse or change
    // the buffer. A null slot is not captured but still reaches the inner output.
    uint8_t** Out(uint8_t** slot) override {
        if (slot != nullptr && slot[0] != nullptr) {
            // Reads all planes in one piece from slot[0], so they must lie one after another,
            // plane_stride bytes apart. Both sizes have to be set in the run before the first line
            // arrives.
            m_run.lines.emplace_back(slot[0],
                                     slot[0] + size_t(m_run.planes) * size_t(m_run.plane_stride));
        }
        return m_inner->Out(slot);
    }
    int32_t Flush() override { return m_inner->Flush(); }

private:
    std::unique_ptr<OutputCL> m_inner;
    CapturedRun& m_run;
};

// The printer's colour code of each plane of output type 9 (C, M, Y, K, c, m, lk, ll).
constexpr int32_t kColourCodes[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

} // namespace

const std::vector<QM04Mode>& QM04Modes() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<QM04Mode> kModes = {
        {"040110", 25, 720, 720, 0, 2, false},  {"040120", 25, 1440, 720, 0, 2, true},
        {"040130", 25, 2880, 1440, 0, 2, true}, {"040210", 38, 720, 720, 0, 38, false},
        {"040220", 38, 1440, 720, 0, 38, true}, {"040230", 38, 2880, 1440, 0, 38, true},
        {"040411", 13, 720, 720, 1, 4, false},  {"040421", 13, 1440, 720, 1, 4, true},
        {"040431", 13, 2880, 1440, 1, 4, true}, {"040710", 26, 720, 720, 0, 7, false},
        {"040711", 26, 720, 720, 1, 7, false},  {"040720", 26, 1440, 720, 0, 7, true},
        {"040721", 26, 1440, 720, 1, 7, true},
    };
    return kModes;
}

HTMW_INFO_EX ModeRecord(const QM04Mode& m, const std::string& chart, const std::string& job,
                        uint32_t p_path, uint32_t margin_mm) {
    HTMW_INFO_EX info = Record(chart, job);
    info.h_res = m.h_res;
    info.v_res = m.v_res;
    info.media = m.media;
    info.ink_mode = m.ink_mode;
    // The test chart has 180 pixels per inch, so 720 x 720 gives 4 and 2880 x 1440 gives 8. The
    // lower resolution decides.
    info.expand = std::min(m.h_res, m.v_res) / 180;
    // Set where the horizontal resolution differs from the vertical one. In those modes of the
    // table it is twice as high, a factor that expand, taken from the lower one, does not cover.
    info.h_conversion = m.h_res != m.v_res ? 1 : 0;
    info.auto_cut = 1;
    info.p_path = p_path;
    info.top_margin = margin_mm;
    info.left_margin = margin_mm;
    info.driver_mode_id = m.openApiId;
    return info;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves just this function, so a
// caller that must not go on has to test for the failure itself.
void WriteSmallChart(const std::filesystem::path& path, uint32_t width, uint32_t length,
                     bool gray) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    // Must agree with the 180 that ModeRecord divides by, or the expansion no longer fits the
    // chart.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Patches of 8 x 8 pixels: a grey ramp in the first band, colours in the second, then
    // darker colours; they repeat across longer charts.
    static constexpr uint8_t kPatches[3][6][3] = {
        {{255, 255, 255},
         {208, 208, 208},
         {160, 160, 160},
         {112, 112, 112},
         {64, 64, 64},
         {0, 0, 0}},
        {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {{128, 200, 230},
         {230, 150, 200},
         {60, 90, 40},
         {200, 120, 60},
         {40, 40, 90},
         {230, 230, 200}}};
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < length; ++y) {
        // Bands change every 8 rows and repeat after 24: row 17 gives 17 / 8 = 2, the darker
        // colours. A grey chart stays in band 0.
        const auto& band = kPatches[gray ? 0 : (y / 8) % 3];
        for (uint32_t x = 0; x < width; ++x) {
            // Patches repeat after 48 pixels: x = 50 gives 50 / 8 = 6, and 6 % 6 is the first
            // patch again.
            const auto& c = band[(x / 8) % 6];
            row[size_t(x) * 3] = c[0];
            row[size_t(x) * 3 + 1] = c[1];
            row[size_t(x) * 3 + 2] = c[2];
        }
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    // libtiff writes the directory on closing, so the chart cannot be read before this.
    TIFFClose(tiff);
}

// A constant time keeps anything derived from the clock the same from run to run. A tm counts
// years from 1900 and months from 0, so month 6 is July.
std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 104;
    t.tm_mon = 6;
    t.tm_mday = 23;
    t.tm_hour = 12;
    t.tm_min = 34;
    t.tm_sec = 56;
    return t;
}

std::string ResourceFolder() {
    return std::string(HL_QM04HT_BUNDLE) + "/Resources";
}

std::unique_ptr<OutputCL> CapturingStages::CreateOutput(OutputKind kind, ToolRecords& r,
                                                        const char* mwFolder) {
    // The inner stage goes first because it receives the record by a non-const reference; the
    // values copied below are those it leaves behind.
    auto inner = m_inner->CreateOutput(kind, r, mwFolder);
    // A refusal is handed on unchanged, with the run left as it was.
    if (!inner) {
        return inner;
    }
    // These describe the lines that TeeOutput is about to collect. Lines already in the run are
    // not cleared, so each job needs a run of its own.
    m_run.planes = hl::mw::HtOutputType::PlanesOf(r.ip.output);
    m_run.plane_stride = r.ip.plane_stride;
    m_run.h_res = r.ht.h_res;
    m_run.v_res = r.ht.v_res;
    m_run.bits = r.ht.output_bits;
    return std::make_unique<TeeOutput>(std::move(inner), m_run);
}

ChartPlacement ChartPlacementOf(const HTMW_INFO_EX& info) {
    ChartPlacement c;
    // The top offset is 0.1167 inch in rasters, rounded down: at 720 that is 84.024, so 84.
    // Multiplying before dividing keeps the fraction until the end.
    c.top = int32_t(int64_t(info.v_res) * 1167 / 10000);
    // Bit 0 of extension_param moves the chart down by another 0.127 inch, except on paper path
    // 259. At 720 this adds 91 rasters, giving 175.
    if (info.p_path != 259 && (info.extension_param & 1U) != 0) {
        c.top += int32_t(int64_t(info.v_res) * 127 / 1000);
    }
    // Millimetres to dots with 25.4 mm to the inch, written as 10 / 254 to stay in integers: 3 mm
    // at 720 gives 21600 / 254, so 85.
    c.left = int32_t(int64_t(info.left_margin) * info.h_res * 10 / 254);
    return c;
}

namespace {

// The first difference of two planes (rows without dots and zeros at the end of a row do not
// count), or "" when they hold the same dots.
std::string FirstDifference(const jobdecode::DotPlane& want, const jobdecode::DotPlane& got) {
    auto dotsOf = [](const jobdecode::DotPlane& p) {
        std::map<int32_t, std::vector<uint8_t>> rows;
        for (const auto& [r, dots] : p.rows) {
            // Searching backwards finds the last dot that is not zero, and base() of that position
            // points just behind it. The row {0, 2, 0, 0} is thus kept as {0, 2}, and a row of
            // zeros is not stored at all.
            auto end = std::find_if(dots.rbegin(), dots.rend(), [](uint8_t v) { return v != 0; });
            if (end != dots.rend()) {
                rows[r].assign(dots.begin(), end.base());
            }
        }
        return rows;
    };
    const auto a = dotsOf(want);
    const auto b = dotsOf(got);
    // The union of both sides' rows, so that a raster found in just one plane is compared too. The
    // set is sorted, which makes the reported difference the topmost one.
    std::set<int32_t> rows;
    for (const auto& [r, dots] : a) {
        rows.insert(r);
    }
    for (const auto& [r, dots] : b) {
        rows.insert(r);
    }
    for (int32_t r : rows) {
        const auto ia = a.find(r);
        const auto ib = b.find(r);
        const std::vector<uint8_t> none;
        // A row missing on one side counts as blank, so any dot on the other side shows up as a
        // difference.
        const std::vector<uint8_t>& x = ia == a.end() ? none : ia->second;
        const std::vector<uint8_t>& y = ib == b.end() ? none : ib->second;
        for (size_t c = 0; c < std::max(x.size(), y.size()); ++c) {
            // Rows may differ in length after trimming; positions past the end read as 0.
            const int vx = c < x.size() ? x[c] : 0;
            const int vy = c < y.size() ? y[c] : 0;
            if (vx != vy) {
                return "raster " + std::to_string(r) + " of the page, dot " + std::to_string(c) +
                       ": the chart has " + std::to_string(vx) + ", the job " +
                       std::to_string(vy);
            }
        }
    }
    return "";
}

} // namespace

void ExpectDecodesToCapturedPlanes(const std::vector<uint8_t>& job, const CapturedRun& run,
                                   const HTMW_INFO_EX& info) {
    // This form expects the page to end exactly with the last captured line, so its length is the
    // top offset plus the number of lines.
    const ChartPlacement at = ChartPlacementOf(info);
    ExpectDecodesToCapturedPlanes(job, run, at, at.top + int32_t(run.lines.size()));
}

void ExpectDecodesToCapturedPlanes(const std::vector<uint8_t>& job, const CapturedRun& run,
                                   const ChartPlacement& at, std::optional<int32_t> pageLength,
                                   int32_t pages) {
    jobdecode::DecodeOptions o;
    // The decoder has to split the data into dots of the same width as the captured lines.
    o.bits_per_dot = run.bits;
    const jobdecode::DecodedJob d = jobdecode::DecodeJob(job, o);
    ASSERT_TRUE(d.ok()) << d.errors.size() << " errors, the first at offset " << d.errors[0].offset
                        << ": " << d.errors[0].message;
    EXPECT_EQ(d.overlapping_dots, 0);
    EXPECT_EQ(d.pages, pages);
    // Must hold before the loop below, which uses the plane number as an index into the eight
    // colour codes.
    ASSERT_EQ(run.planes, 8);
    ASSERT_EQ(d.h_res, run.h_res);
    ASSERT_EQ(d.v_res, run.v_res);
    // The page format and the chart agree: the chart ends where the page's length does, or
    // inside the page.
    ASSERT_TRUE(d.page.page_length.has_value());
    // Without a given length the page may be longer than the chart, but it must not cut it off.
    if (pageLength) {
        EXPECT_EQ(*d.page.page_length, *pageLength);
    } else {
        EXPECT_GE(*d.page.page_length, at.top + int32_t(run.lines.size()));
    }
    for (int32_t p = 0; p < run.planes; ++p) {
        jobdecode::DotPlane want;
        for (size_t l = 0; l < run.lines.size(); ++l) {
            const uint8_t* line = run.lines[l].data() + size_t(p) * size_t(run.plane_stride);
            const auto bits = size_t(run.bits);
            // Needs a dot width that divides 8, and never 0: at 2 bits a byte holds four dots.
            const size_t perByte = 8 / bits;
            const auto mask = uint8_t((1U << bits) - 1);
            // The dots left of the chart stay 0, so ink printed in the margin is found as a
            // difference.
            std::vector<uint8_t> dots(size_t(at.left) + size_t(run.plane_stride) * perByte, 0);
            for (size_t k = 0; k < size_t(run.plane_stride) * perByte; ++k) {
                // The leftmost dot sits in the highest bits. At 2 bits, dot 5 is in byte 1 and
                // shifted down by 8 - 2 - 2 = 4; a byte 0x1B yields 0, 1, 2, 3.
                dots[size_t(at.left) + k] =
                    uint8_t((line[k / perByte] >> (8 - bits - bits * (k % perByte))) & mask);
            }
            want.rows[at.top + int32_t(l)] = std::move(dots);
        }
        // A colour absent from the job is compared as an empty plane, which passes only if the
        // captured plane has no dots either.
        const auto it = d.planes.find(kColourCodes[p]);
        const jobdecode::DotPlane empty;
        EXPECT_EQ(FirstDifference(want, it == d.planes.end() ? empty : it->second), "")
            << "plane " << p;
    }
    // No colour beyond the eight planes.
    for (const auto& [code, plane] : d.planes) {
        // The loop above looks up the eight known codes and would not notice an additional one.
        EXPECT_NE(std::find(std::begin(kColourCodes), std::end(kColourCodes), code),
                  std::end(kColourCodes))
            << "colour code " << code;
    }
}

// Copies the pointers, not the text: argv's strings and out must live as long as the returned
// vector.
std::vector<char*> WithOutput(int32_t argc, char** argv, std::string& out) {
    std::vector<char*> words(argv, argv + argc);
    // Stopping one word early keeps i + 1 inside the vector; an "out" in last place has no value
    // to replace.
    for (int32_t i = 0; i + 1 < argc; ++i) {
        if (words[size_t(i)] != nullptr && std::string(words[size_t(i)]) == "out") {
            words[size_t(i) + 1] = out.data();
        }
    }
    // Ends the vector with a null pointer, as argv does, so its size is argc + 1.
    words.push_back(nullptr);
    return words;
}

void ExpectDumpHoldsCapturedPlanes(const std::vector<uint8_t>& dump, const CapturedRun& run) {
    // Joins four bytes, highest first, whatever the byte order of the machine. It does not check
    // the range, so the size test has to come before its first use.
    auto be32 = [&](size_t at) {
        return uint32_t(dump[at]) << 24 | uint32_t(dump[at + 1]) << 16 |
               uint32_t(dump[at + 2]) << 8 | uint32_t(dump[at + 3]);
    };
    ASSERT_GE(dump.size(), 68u);
    EXPECT_EQ(be32(0), 0x23214199u);
    const uint32_t planes = be32(8), bits = be32(12), bytes = be32(20), lines = be32(24);
    EXPECT_EQ(planes, uint32_t(run.planes));
    EXPECT_EQ(bits, uint32_t(run.bits));
    ASSERT_EQ(lines, run.lines.size());
    // The dump may store narrower lines than the capture; the captured bytes beyond that width are
    // not compared.
    ASSERT_LE(bytes, uint32_t(run.plane_stride));
    // 64 bytes of header, the planes, then 4 closing bytes: 2 lines of 8 planes with 10 bytes make
    // 64 + 160 + 4 = 228. The loops below rely on this to stay inside the dump.
    ASSERT_EQ(dump.size(), 64u + size_t(lines) * planes * bytes + 4u);
    for (size_t l = 0; l < lines; ++l) {
        for (size_t p = 0; p < planes; ++p) {
            const uint8_t* got = &dump[64 + (l * planes + p) * bytes];
            const uint8_t* want = run.lines[l].data() + p * size_t(run.plane_stride);
            ASSERT_TRUE(std::equal(got, got + bytes, want)) << "plane " << p << " line " << l;
        }
    }
}

// Counts the dots that are not 0, whatever their size, and always reads four 2-bit dots per byte,
// so the result is a dot count only for runs with 2 bits per dot. A byte 0x1B counts as 3.
int64_t DotsOfPlane(const CapturedRun& run, int32_t plane) {
    int64_t dots = 0;
    for (const auto& line : run.lines) {
        const uint8_t* p = line.data() + size_t(plane) * size_t(run.plane_stride);
        for (int32_t i = 0; i < run.plane_stride; ++i) {
            for (int32_t s = 0; s < 8; s += 2) {
                dots += ((p[i] >> s) & 3) != 0 ? 1 : 0;
            }
        }
    }
    return dots;
}

// A plane counts from its first dot on, so a run without lines gives 0.
int32_t InkedPlanes(const CapturedRun& run) {
    int32_t inked = 0;
    for (int32_t p = 0; p < run.planes; ++p) {
        inked += DotsOfPlane(run, p) > 0 ? 1 : 0;
    }
    return inked;
}

} // namespace hl::genB::test

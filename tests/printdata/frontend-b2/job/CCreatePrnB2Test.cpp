#include "frontend-b2/job/CCreatePrnB2.h"

#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hl::genB2 {
namespace {

namespace fs = std::filesystem;

size_t Find(const Bytes& hay, const Bytes& needle, size_t from = 0) {
    const auto it = std::search(hay.begin() + ptrdiff_t(from), hay.end(), needle.begin(),
                                needle.end());
    return it == hay.end() ? std::string::npos : size_t(it - hay.begin());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Cmd(std::initializer_list<uint8_t> head, std::initializer_list<int32_t> values) {
    Bytes b(head);
    for (const int32_t v : values) {
        for (int k = 0; k < 4; ++k) {
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        }
    }
    return b;
}

road::JobRequest Request(uint32_t media, uint32_t path) {
    road::JobRequest r;
    r.job = "/nonexistent/Chart.prn";
    r.hRes = 1440;
    r.vRes = 720;
    r.media = media;
    r.paperPath = static_cast<road::PaperPath>(path);
    return r;
}

// The data byte after `prefix` of the first remote record `name` of `length` data bytes that
// starts with it, or -1.
int32_t RecordValue(const Bytes& b, const char (&name)[3], uint8_t length,
                    std::initializer_list<uint8_t> prefix) {
    Bytes needle{uint8_t(name[0]), uint8_t(name[1])};
    needle.push_back(length);
    needle.push_back(0);
    needle.insert(needle.end(), prefix.begin(), prefix.end());
    const size_t at = Find(b, needle);
    return at == std::string::npos ? -1 : b[at + needle.size()];
}

// The graphics set-up of an 8 x 10 inch chart at 1440 x 720 dpi, printed one way.
TEST(CCreatePrnB2Test, GraphicsSetUpOfBothForms) {
    const road::JobRequest request = Request(12, 1);
    const Bytes common = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x55, 0x05, 0x00,
                          0x08, 0x04, 0x02, 0x40, 0x0B, 0x1B, 0x55, 0x01};
    struct Case {
        B2Form form;
        Bytes tail;
    };
    for (const Case& c :
         {Case{B2Form::QM06, Cat({Cmd({0x1B, 0x28, 0x43, 0x04, 0x00}, {3600}),
                                  Cmd({0x1B, 0x28, 0x63, 0x08, 0x00}, {-7, 3607}),
                                  Cmd({0x1B, 0x28, 0x53, 0x08, 0x00}, {2966, 3600})})},
          Case{B2Form::QM07, Cat({Cmd({0x1B, 0x28, 0x43, 0x04, 0x00}, {3686}),
                                  Cmd({0x1B, 0x28, 0x63, 0x08, 0x00}, {0, 3686}),
                                  Cmd({0x1B, 0x28, 0x53, 0x08, 0x00}, {0, 3686})})}}) {
        CCreatePrnB2 writer(c.form, request, request.job);
        writer.SetTiffSize(8.0f, 10.0f);
        EXPECT_EQ(writer.GraphicsSetUp(), Cat({common, c.tail}));
        Bytes header;
        ASSERT_EQ(writer.setHeaderRMT(header), kPdOk);
        EXPECT_EQ(Bytes(header.end() - ptrdiff_t(common.size() + c.tail.size()), header.end()),
                  Cat({common, c.tail}));
    }
    road::JobRequest both = request;
    both.bidirectional = true;
    CCreatePrnB2 writer(B2Form::QM06, both, both.job);
    EXPECT_EQ(writer.GraphicsSetUp()[18], 0x00);
    writer.SetTiffSize(-1.0f, 0.5f);
    EXPECT_EQ(writer.PageWidth(), 0u);
    EXPECT_EQ(writer.PageLength(), 180u);
}

// The page both forms declare holds the chart and what the nozzle check adds below it (the
// QM07 form's feed before the printer's own pattern, the QM06 form's pattern), so a printer
// that honours the page format does not eject the page before the job ends.
TEST(CCreatePrnB2Test, TheDeclaredPageHoldsTheChartAndTheNozzleCheck) {
    // A pattern as the shipped files lay it out: 32 rows, each 4 rasters below the last.
    Bytes pattern;
    for (int row = 0; row < 32; ++row) {
        pattern = Cat({pattern, Cmd({0x1B, 0x28, 0x76, 0x04, 0x00}, {4})});
        pattern.push_back(0x0D);
    }
    struct Case {
        B2Form form;
        uint32_t path;
        bool nozzleCheck;
        uint32_t topMargin = 0; // mm: the halftone tool feeds it before the chart
    };
    for (const Case& c : {Case{B2Form::QM06, 1, true}, Case{B2Form::QM06, 3, true},
                          Case{B2Form::QM06, 1, false}, Case{B2Form::QM07, 1, true},
                          Case{B2Form::QM07, 3, true}, Case{B2Form::QM07, 2, false},
                          Case{B2Form::QM06, 1, false, 3}, Case{B2Form::QM06, 2, true, 25},
                          Case{B2Form::QM07, 1, false, 3}, Case{B2Form::QM07, 2, true, 25}}) {
        SCOPED_TRACE(std::to_string(int(c.form)) + " path " + std::to_string(c.path) +
                     (c.nozzleCheck ? " with" : " without") + " nozzle check, top margin " +
                     std::to_string(c.topMargin));
        road::JobRequest request = Request(12, c.path);
        request.optionFlags = c.nozzleCheck ? kHTMWNozzleCheck : 0;
        request.topMargin = c.topMargin;
        CCreatePrnB2 writer(c.form, request, request.job);
        writer.SetTiffSize(8.0f, 10.0f);
        // The top margin and the chart's 10 inches at 720 dpi, then the footer.
        const auto feed = int32_t(720 * c.topMargin / 25.4);
        const jobdecode::DecodedJob d = jobdecode::DecodeJob(
            Cat({writer.GraphicsSetUp(), Cmd({0x1B, 0x28, 0x76, 0x04, 0x00}, {feed}),
                 Cmd({0x1B, 0x28, 0x76, 0x04, 0x00}, {7200}), writer.FooterBytes(pattern)}));
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        EXPECT_EQ(d.v_res, 720);
    }
}

// The media and paper-path values each form carries, and what it refuses.
TEST(CCreatePrnB2Test, MediaAndPaperPath) {
    struct Case {
        B2Form form;
        uint32_t media, path;
        PdCode code;
        int32_t value, ph, pp; // MI or SN media value, PH, the PP record's second byte
    };
    for (const Case& c : {
             Case{B2Form::QM06, 12, 1, kPdOk, 12, 3, 1},
             Case{B2Form::QM06, 25, 3, kPdOk, 25, 5, 3},
             Case{B2Form::QM06, 2, 1, kPdInvalid, 0, 0, 0}, // not in QM06's table
             Case{B2Form::QM07, 2, 3, kPdOk, 12, 2, 3},     // media 2 on the roll prints as 12
             Case{B2Form::QM07, 12, 1, kPdOk, 2, 2, 1},
             Case{B2Form::QM07, 6, 2, kPdOk, 6, 1, 2},
             Case{B2Form::QM07, 10, 1, kPdOk, 10, 5, 1},
             Case{B2Form::QM07, 11, 1, kPdInvalid, 0, 0, 0},
             Case{B2Form::QM07, 12, 0, kPdInvalid, 0, 0, 0},
             Case{B2Form::QM07, 12, 4, kPdInvalid, 0, 0, 0},
             Case{B2Form::QM07, 12, 259, kPdInvalid, 0, 0, 0},
         }) {
        const road::JobRequest request = Request(c.media, c.path);
        CCreatePrnB2 writer(c.form, request, request.job);
        Bytes header;
        ASSERT_EQ(writer.setHeaderRMT(header), c.code) << c.media << " " << c.path;
        if (c.code != kPdOk) {
            continue;
        }
        if (c.form == B2Form::QM06) {
            EXPECT_EQ(RecordValue(header, "MI", 4, {0x00, 0x01}), c.value);
        } else {
            EXPECT_EQ(RecordValue(header, "SN", 3, {0x00, 0xB0}), c.value);
        }
        EXPECT_EQ(RecordValue(header, "PH", 2, {0x00}), c.ph);
        EXPECT_EQ(RecordValue(header, "PP", 3, {0x00}), c.pp);
    }
    road::JobRequest odd = Request(12, 1);
    odd.hRes = 1000; // 2880 / 1000 is not a whole step
    CCreatePrnB2 writer(B2Form::QM07, odd, odd.job);
    Bytes header;
    EXPECT_EQ(writer.setHeaderRMT(header), kPdInvalid);
}

// QM06 writes the job-language block twice, QM07 once; the job name is the product's.
TEST(CCreatePrnB2Test, WholeHeaderAndFooterInTheFile) {
    hl::test::ScratchDir dir{"hl-writerb2"};
    for (const B2Form form : {B2Form::QM06, B2Form::QM07}) {
        road::JobRequest request = Request(12, 1);
        request.job = dir / "Chart.prn";
        request.optionFlags = 0x1;
        hl::test::WriteFileText(dir / road::kNozzlePatternName, "PAT\r\x0c");
        CCreatePrnB2 writer(form, request, request.job, dir.path());
        writer.SetTiffSize(8.0f, 10.0f);
        ASSERT_EQ(writer.WriteHeader(), kPdOk);
        ASSERT_EQ(writer.WriteFooter(), kPdOk);
        const Bytes all = hl::test::ReadFileBytes(request.job);
        ASSERT_GT(all.size(), 16411u);
        EXPECT_EQ(Bytes(all.begin() + 16411, all.begin() + 16415), (Bytes{0x1B, 0x40, 0x1B, 0x40}));
        const Bytes language = {0x1B, 0x01, '@', 'K', 'V', 'Q', ' ', '1', '2', '8', '4', '.', '4'};
        const size_t second = Find(all, language, 16400);
        EXPECT_EQ(second != std::string::npos, form == B2Form::QM06);
        const Bytes js = TextRecord("JS", std::string(3, '\0') + "MIRAL HueLedger 1440x720" +
                                              std::string(1, '\0'));
        EXPECT_NE(Find(all, js), std::string::npos);
        EXPECT_EQ(Find(all, Bytes{'J', 'H'}) != std::string::npos, form == B2Form::QM06);
        const Bytes end = Cat({{0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O',
                                'T', 'E', '1', 'I', 'R', 0x02, 0x00, 0x00, 0x02, 'L', 'D', 0x00,
                                0x00, 'J', 'E', 0x01, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00}});
        ASSERT_GE(all.size(), end.size());
        EXPECT_EQ(Bytes(all.end() - ptrdiff_t(end.size()), all.end()), end);
        if (form == B2Form::QM06) {
            // The pattern as far as its cut, then the form feed.
            EXPECT_NE(Find(all, Bytes{'P', 'A', 'T', 0x0D, 0x0C, 0x1B, 0x40}), std::string::npos);
        } else {
            // Half the vertical resolution down, then the printer's own nozzle check.
            EXPECT_NE(Find(all, Cat({Cmd({0x1B, 0x28, 0x76, 0x04, 0x00}, {360}),
                                     {0x1B, 0x40, 0x1B, 0x28, 0x52},
                                     {0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'},
                                     {'N', 'C', 0x02, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00},
                                     {0x0C}})),
                      std::string::npos);
        }
    }
}

// On the roll QM07 does not move before its nozzle check; without the flag nothing of it is
// written, and bit 1 leaves out the form feed.
TEST(CCreatePrnB2Test, Qm07FooterVariants) {
    road::JobRequest request = Request(12, 3);
    request.optionFlags = 0x1;
    CCreatePrnB2 roll(B2Form::QM07, request, request.job);
    const Bytes onRoll = roll.FooterBytes({});
    ASSERT_GE(onRoll.size(), 2u);
    EXPECT_EQ(Bytes(onRoll.begin(), onRoll.begin() + 2), (Bytes{0x1B, 0x40}));
    request.optionFlags = 0x2;
    CCreatePrnB2 none(B2Form::QM07, request, request.job);
    EXPECT_TRUE(none.FooterBytes({}).empty());
    request.optionFlags = 0x0;
    CCreatePrnB2 plain(B2Form::QM07, request, request.job);
    EXPECT_EQ(plain.FooterBytes({}), (Bytes{0x0C}));
}

// A job file that cannot be created is an open failure, and a QM06 nozzle check without its
// pattern file a missing resource; neither is an invalid argument.
TEST(CCreatePrnB2Test, FileFailuresAreFileFailures) {
    hl::test::ScratchDir dir{"hl-writerb2f"};
    road::JobRequest request = Request(12, 1);
    request.job = dir / "missing" / "Chart.prn";
    CCreatePrnB2 header(B2Form::QM06, request, request.job);
    EXPECT_EQ(header.WriteHeader(), kPdOpenFailed);
    request.job = dir / "Chart.prn";
    request.optionFlags = 0x1;
    CCreatePrnB2 footer(B2Form::QM06, request, request.job, dir / "nothing");
    EXPECT_EQ(footer.WriteFooter(), kPdMissingResource);
}

} // namespace
} // namespace hl::genB2

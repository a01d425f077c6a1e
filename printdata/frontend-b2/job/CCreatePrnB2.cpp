/*
 * Builds the printer command bytes that stand before and after the raster in a job file. The
 * header is the remote-mode set-up followed by the graphics set-up; the footer is the nozzle
 * check, the form feed and the job end. Both forms share one flow and branch on m_form where their
 * records differ. SetTiffSize has to come before the header is written, because the page length
 * and width are taken from the stored chart size. The feed before the nozzle check is counted in
 * the header and sent in the footer, both from nozzleCheckFeed.
 */
#include "frontend-b2/job/CCreatePrnB2.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hl::genB2 {

namespace {

constexpr uint8_t kFF = 0x0C;
constexpr uint8_t kInkPhotoBlack = 49;
constexpr uint8_t kInkMatteBlack = 81;
// Added to the chart's size in 1/360 inch: QM06's paper width, QM07's page length.
constexpr uint32_t kMargin360 = 86;
// QM06's page format starts above the page.
constexpr int32_t kQM06Top = -7;

constexpr B2Media kQM06Media[] = {{11, 11, 3}, {12, 12, 3}, {13, 13, 3}, {38, 38, 3},
                                  {26, 26, 2}, {15, 15, 2}, {15, 15, 2}, {25, 25, 5},
                                  {39, 39, 5}, {16, 16, 3}};
static_assert(std::size(kQM06Media) == 10);

constexpr B2Media kQM07Media[] = {
    {2, 2, 2},   {12, 12, 2}, {38, 38, 3}, {16, 16, 3}, {40, 40, 3}, {18, 18, 3}, {4, 4, 3},
    {13, 13, 3}, {56, 56, 3}, {5, 5, 3},   {14, 14, 3}, {6, 6, 1},   {15, 15, 1}, {39, 39, 3},
    {17, 17, 3}, {50, 50, 2}, {51, 51, 2}, {41, 41, 3}, {19, 19, 3}, {23, 23, 2}, {24, 24, 2},
    {10, 10, 5}, {63, 63, 5}, {55, 55, 5}, {52, 52, 3}, {67, 67, 2}, {68, 68, 2}, {71, 71, 3},
    {74, 74, 2}, {75, 75, 2}, {72, 72, 3}, {73, 73, 3}};
static_assert(std::size(kQM07Media) == 32);

// The PP byte of QM07 for the paper paths 1, 2 and 3.
constexpr uint8_t kCpp[3] = {0x01, 0x02, 0x03};


// Appends a command whose head already ends in its payload length, low byte first; the values
// follow as four little-endian bytes each. The length must fit the values: 0x04, 0x00 for one
// value, 0x08, 0x00 for two. It is not checked here.
void AppendCommand(Bytes& to, std::initializer_list<uint8_t> head,
                   std::initializer_list<int32_t> values) {
    to.insert(to.end(), head.begin(), head.end());
    for (const int32_t v : values) {
        AppendLE32(to, uint32_t(v));
    }
}

Bytes SN(uint8_t code, uint8_t value) { return RemoteRecord("SN", {0x00, code, value}); }

// Returns the first row for the media id, or null, which setHeaderRMT turns into kPdInvalid.
const B2Media* FindMedia(B2Form form, uint32_t media) {
    for (const B2Media& row : B2MediaTable(form)) {
        if (row.media == media) {
            return &row;
        }
    }
    return nullptr;
}

// The zero test comes first because the remainder by zero is undefined. 720 passes (2880 / 720 =
// 4), 1000 does not.
bool Divides2880(uint32_t res) { return res != 0 && res <= 2880 && 2880 % res == 0; }

// Converts inches to 1/360 inch, dropping the fraction: 8.5 gives 3060. The negated comparison
// also sends NaN to 0, and values from 2 to the 32nd up are held at UINT32_MAX, since converting a
// float outside the target's range is undefined.
uint32_t To360(float inches) {
    const float v = inches * 360.0f;
    if (!(v > 0.0f)) {
        return 0;
    }
    return v >= 4294967296.0f ? UINT32_MAX : uint32_t(v);
}

} // namespace

std::span<const B2Media> B2MediaTable(B2Form form) {
    if (form == B2Form::QM06) {
        return kQM06Media;
    }
    return kQM07Media;
}

// The resource folder and the bit depth serve only the nozzle pattern file in writeFooterPRV, so a
// writer that just probes the header can leave the bit depth at its default.
CCreatePrnB2::CCreatePrnB2(B2Form form, const road::JobRequest& request, std::filesystem::path file,
                           std::filesystem::path resourceFolder, int16_t outputBits)
    : CCreatePrn(request, std::move(file)), m_form(form),
      m_resourceFolder(std::move(resourceFolder)), m_outputBits(outputBits) {}

void CCreatePrnB2::SetTiffSize(float widthInches, float lengthInches) {
    m_pageWidth = To360(widthInches);
    m_pageLength = To360(lengthInches);
}

// CHTMW::CheckJob also calls this on a probe without a chart size, to refuse a job before its file
// is made, so the result code must not depend on the size. The resolution and ink checks come
// before out is cleared and leave it untouched; the media and paper-path refusals leave it empty,
// never half filled.
PdCode CCreatePrnB2::setHeaderRMT(Bytes& out) const {
    const road::JobRequest& r = m_request;
    if (!Divides2880(r.hRes) || !Divides2880(r.vRes)) {
        return kPdInvalid;
    }
    const auto ink = static_cast<uint32_t>(r.inkMode);
    if (ink > 1) {
        return kPdInvalid;
    }
    const uint8_t ik = ink == 0 ? kInkPhotoBlack : kInkMatteBlack;
    const auto path = static_cast<uint32_t>(r.paperPath);
    const std::string res = ResolutionText(r.hRes, r.vRes);
    out.clear();
    if (m_form == B2Form::QM06) {
        const B2Media* m = FindMedia(m_form, r.media);
        if (m == nullptr) {
            return kPdInvalid;
        }
        Append(out, kRemoteStart);
        Append(out, JobStartRecord(res));
        Append(out, JobNameRecord(res));
        Append(out, JobUserRecord());
        Append(out, kRemoteEnd);
        Append(out, JobLanguageSwitch());
        Append(out, INITIALLIZE);
        Append(out, INITIALLIZE);
        // The job records went out in a remote block of their own, closed before the language
        // switch; the settings need remote mode opened again after the initialisation.
        Append(out, kRemoteStart);
        Append(out, RemoteRecord("MI", {0x00, 0x01, m->value, 0x00}));
        Append(out, RemoteRecord("IR", {0x00, 0x03}));
        for (const auto& [code, value] : {std::pair<uint8_t, uint8_t>{0x01, 0x00},
                                          {0x08, 0x00},
                                          {0x02, 0x00},
                                          {0x03, 0x00},
                                          {0x04, 0x00},
                                          {0x82, 0x47}}) {
            Append(out, SN(code, value));
        }
        Append(out, RemoteRecord("US", {0x00, 0x00, 0x02}));
        Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
        Append(out, RemoteRecord("DR", {0x00, 0x40, 0x00, 0x00}));
        Append(out, RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
        Append(out, RemoteRecord("IK", {0x00, ik}));
        Append(out, RemoteRecord("PH", {0x00, m->ph}));
        // The paper path goes out as two bytes, low byte first, without a range check in this
        // form: path 1 gives 0x01, 0x00.
        Append(out, RemoteRecord("PP", {0x00, uint8_t(path & 0xFF), uint8_t((path >> 8) & 0xFF)}));
        Append(out, kRemoteEnd);
    } else {
        if (path < 1 || path > 3) {
            return kPdInvalid;
        }
        const uint8_t cpp = kCpp[path - 1];
        // The media id may be replaced to suit the paper path, so the table is searched for the id
        // actually sent, not the one requested. An id that is in the table can still be refused if
        // its replacement is not.
        const uint32_t used = MediaIdSent(r.media, cpp);
        const B2Media* m = FindMedia(m_form, used);
        if (m == nullptr) {
            return kPdInvalid;
        }
        Append(out, kRemoteStart);
        Append(out, JobStartRecord(res));
        Append(out, JobUserRecord());
        Append(out, RemoteRecord("IR", {0x00, 0x03}));
        Append(out, SN(0xB0, m->value));
        for (const auto& [code, value] : {std::pair<uint8_t, uint8_t>{0x01, 0x00},
                                          {0x08, 0x00},
                                          {0x02, 0x00},
                                          {0x03, 0x00},
                                          {0x04, 0x00},
                                          {0x05, 0x33},
                                          {0x09, 0x00},
                                          {0x82, 0x47},
                                          {0x84, 0x00},
                                          {0x85, 0x00},
                                          {0x80, 0x00},
                                          {0x81, 0x00}}) {
            Append(out, SN(code, value));
        }
        Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));
        Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
        Append(out, RemoteRecord("DR", {0x00, 0x40, 0x00, 0x00}));
        Append(out, RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
        Append(out, RemoteRecord("IK", {0x00, ik}));
        Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x14, 0x00}));
        Append(out, RemoteRecord("AC", {0x00, uint8_t(r.autoCut ? 1 : 0)}));
        Append(out, RemoteRecord("AC", {0x00, 0x40}));
        Append(out, RemoteRecord("PH", {0x00, m->ph}));
        Append(out, RemoteRecord("PP", {0x00, cpp, 0x00}));
        Append(out, kRemoteEnd);
    }
    Append(out, GraphicsSetUp());
    return kPdOk;
}

// Resolutions are sent as steps of 1/2880 inch, so 720 becomes 4 and 1440 becomes 2. A resolution
// that does not divide 2880 gives 0 here, but setHeaderRMT has refused it before calling this.
Bytes CCreatePrnB2::GraphicsSetUp() const {
    const road::JobRequest& r = m_request;
    Bytes out{0x1B, 0x28, 0x47, 0x01, 0x00, 0x01};
    const uint8_t v = Divides2880(r.vRes) ? uint8_t(2880 / r.vRes) : 0;
    const uint8_t h = Divides2880(r.hRes) ? uint8_t(2880 / r.hRes) : 0;
    // The last two bytes are the base unit, low byte first: 0x0B40 is 2880, which the two steps
    // before it divide. Vertical comes before horizontal.
    out.insert(out.end(), {0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, v, h, 0x40, 0x0B});
    out.insert(out.end(), {0x1B, 0x55, uint8_t(r.bidirectional ? 0 : 1)});
    // The halftone tool feeds the top margin before the chart: the page holds it too.
    const int32_t top = FeedLength360(int32_t(double(r.vRes) * r.topMargin / 25.4), r.vRes);
    if (m_form == B2Form::QM06) {
        // The top margin, the chart and the nozzle-check pattern printed below it.
        const auto length =
            top + int32_t(m_pageLength) + (r.nozzleCheck() ? kNozzlePatternLength360 : 0);
        AppendCommand(out, {0x1B, 0x28, 0x43, 0x04, 0x00}, {length});
        // The format runs from 7 units above the page to 7 units below its length, so a length of
        // 4000 sends -7 and 4007.
        AppendCommand(out, {0x1B, 0x28, 0x63, 0x08, 0x00}, {kQM06Top, length + 7});
        AppendCommand(out, {0x1B, 0x28, 0x53, 0x08, 0x00},
                      {int32_t(m_pageWidth + kMargin360), length});
    } else {
        // The chart, the printer's margin (which holds a top margin up to its size) and the
        // feed before the nozzle check.
        const auto length = int32_t(m_pageLength) + std::max(int32_t(kMargin360), top) +
                            FeedLength360(nozzleCheckFeed(), r.vRes);
        // The larger of margin and top feed counts, not their sum: a top feed of 50 still adds 86,
        // one of 100 adds 100. The nozzle-check feed is included so that the page has room for the
        // move sent in the footer.
        AppendCommand(out, {0x1B, 0x28, 0x43, 0x04, 0x00}, {length});
        AppendCommand(out, {0x1B, 0x28, 0x63, 0x08, 0x00}, {0, length});
        AppendCommand(out, {0x1B, 0x28, 0x53, 0x08, 0x00}, {0, length});
    }
    return out;
}

// Half an inch in rasters, so 360 at a vertical resolution of 720; an odd resolution such as 45 is
// cut to 22. GraphicsSetUp and FooterBytes both rely on this value, which keeps page length and
// move in step.
int32_t CCreatePrnB2::nozzleCheckFeed() const {
    const road::JobRequest& r = m_request;
    if (m_form == B2Form::QM06 || !r.nozzleCheck() || r.paperPath == road::PaperPath::Roll) {
        return 0;
    }
    return int32_t(std::trunc(double(r.vRes) * 0.5));
}

// The form feed comes last, so the nozzle check is printed on the same page as the chart. Without
// nozzle check and form feed the result is empty.
Bytes CCreatePrnB2::FooterBytes(std::span<const uint8_t> pattern) const {
    const road::JobRequest& r = m_request;
    Bytes out;
    if (r.nozzleCheck()) {
        if (m_form == B2Form::QM06) {
            Append(out, pattern);
        } else {
            if (const int32_t d = nozzleCheckFeed(); d != 0) {
                AppendCommand(out, {0x1B, 0x28, 0x76, 0x04, 0x00}, {d});
            }
            Append(out, INITIALLIZE);
            Append(out, kRemoteStart);
            Append(out, RemoteRecord("NC", {0x00, 0x00}));
            Append(out, kRemoteEnd);
        }
    }
    if (r.formFeed()) {
        out.push_back(kFF);
    }
    return out;
}

PdCode CCreatePrnB2::writeHeaderPRV() {
    const PdCode code = CCreatePrn::writeHeaderPRV();
    return code == kPdOk ? writeFunc(INITIALLIZE) : code;
}

// The pattern is loaded before any footer byte is written, so a load error returns with nothing of
// this step in the file. An empty footer is a success and skips the write.
PdCode CCreatePrnB2::writeFooterPRV() {
    Bytes pattern;
    if (m_form == B2Form::QM06 && m_request.nozzleCheck()) {
        if (const PdCode code =
                LoadNozzlePattern(m_resourceFolder / road::NozzlePatternName(m_outputBits),
                                  pattern);
            code != kPdOk) {
            return code;
        }
    }
    const Bytes footer = FooterBytes(pattern);
    return footer.empty() ? kPdOk : writeFunc(footer);
}

// Initialises the printer again before entering remote mode, then ends the job; JE must stay the
// last record of the block.
PdCode CCreatePrnB2::writeFooterRMT() {
    Bytes out(std::begin(INITIALLIZE), std::end(INITIALLIZE));
    Append(out, kRemoteStart);
    Append(out, RemoteRecord("IR", {0x00, 0x02}));
    Append(out, RemoteRecord("LD", {}));
    Append(out, RemoteRecord("JE", {0x00}));
    Append(out, kRemoteEnd);
    return writeFunc(out);
}

} // namespace hl::genB2

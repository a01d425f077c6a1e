/*
 * Turns a job request, its print-header row and the application name into the printer bytes that
 * go before and after the raster, and sets the raster's page. setHeaderRMT fills the caller's
 * buffer and writes nothing itself, while the two footer methods hand one finished block to
 * writeFunc. PreviousRasterOutput fills a BwInit and leaves the start to the base's startRaster.
 * The footer's feed before the nozzle check and the extra page length hang on the same condition,
 * so the two must change together.
 */
#include "gen-a/job/CCreatePrnKite.h"

#include "foundation/ByteOrder.h"

namespace hl::genA {

namespace {

using namespace road;

// Bits tested in the request's optionFlags. Either kNoHeader or kNoJobLanguage drops the preamble,
// but kNoJobLanguage alone keeps the remote-mode header and leaves out its first three records.
constexpr uint32_t kNoHeader = 0x40;
constexpr uint32_t kNoClosingRemote = 0x80;
constexpr uint32_t kNoJobLanguage = 0x100;

// CPP: the PP record's 16-bit value for the paper paths 1, 2 and 3.
constexpr uint16_t kCpp[3] = {1, 2, 3};
constexpr uint32_t kRollPaperPath = 3;
constexpr uint8_t kInkPhotoBlack = 49;
constexpr uint8_t kInkMatteBlack = 81;
// The SN records' setting codes.
constexpr uint8_t kSnGap = 0x01, kSnTopMargin = 0x08, kSnPaperFeed = 0x04,
                  kSnPaperFeedOffset = 0x82, kSnVacuum = 0x05, kSnCutterMargin = 0x84,
                  kSnRollTension = 0x89;
// The feed before the nozzle check: 0.6 inch.
constexpr double kNozzleFeedInches = 0.6;
// What the page length and the paper width add to the printed size, in 1/360 inch.
constexpr int32_t kPageAllowance360 = 85;
// ESC ( v with its parameter count, 4, low byte first. Exactly four bytes of distance must follow,
// or the printer would take the next command's bytes as part of this one.
constexpr uint8_t kRelativeVertical[5] = {0x1B, 0x28, 0x76, 0x04, 0x00};
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kFF = 0x0C;

// Keeps the low eight bits, so 300 (0x012C) becomes 44 (0x2C).
uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

bool Has(const JobRequest& r, uint32_t flag) { return (r.optionFlags & flag) != 0; }

} // namespace

CCreatePrnKite::CCreatePrnKite(const JobRequest& request, std::filesystem::path file,
                               const PRINT_HEADER& header, std::string applicationName)
    : CCreatePrn(request, std::move(file), 1), m_header(header),
      m_applicationName(std::move(applicationName)) {}

PdCode CCreatePrnKite::setHeaderRMT(Bytes& out) const {
    out.clear();
    // The unsigned cast turns a negative path into a huge number, so the comparison with the table
    // size refuses it too. The test stands before the kNoHeader exit, which makes a bad path fail
    // even when no header is wanted, with `out` left empty.
    const auto path = static_cast<uint32_t>(m_request.paperPath);
    // A paper path outside the PP table is refused, never looked up.
    if (path < 1 || path > std::size(kCpp)) {
        return kPdInvalid;
    }
    if (Has(m_request, kNoHeader)) {
        return kPdOk;
    }
    Append(out, kRemoteStart);
    if (!Has(m_request, kNoJobLanguage)) {
        const std::string res = ResolutionText(m_request.hRes, m_request.vRes);
        Append(out, JobStartRecord(res));
        Append(out, JobNameRecord(res));
        Append(out, JobUserRecord());
    }
    // The length 2 has to be given: the literal starts with a zero byte, and a string built
    // without it would end there and lose both bytes.
    Append(out, TextRecord("HD", std::string("\x00\x01", 2) +
                                     BlankPadded(m_applicationName, kHdDriverField)));
    // One byte longer than the field and zeroed, so ten characters still leave room for the
    // terminator.
    char os[kHdOsField + 1] = {};
    GetOSVersionString(os, sizeof os);
    Append(out, TextRecord("HD", std::string("\x00\x02", 2) + BlankPadded(os, kHdOsField)));
    Append(out, RemoteRecord("MI", {0x00, 0x01, uint8_t(m_request.media & 0xFF), 0x00}));
    const PRINT_HEADER& h = m_header;
    // The records go out in the order of this list, not of the PRINT_HEADER fields. The first pair
    // spells out its type because the element type is deduced from it; the bare braces after it
    // cannot supply one.
    for (const auto& [code, value] : {std::pair<uint8_t, uint16_t>{kSnGap, h.sn_gap},
                                      {kSnTopMargin, h.sn_top_margin},
                                      {kSnPaperFeed, h.sn_paper_feed},
                                      {kSnPaperFeedOffset, h.sn_feed_offset},
                                      {kSnVacuum, h.sn_vacuum},
                                      {kSnCutterMargin, h.sn_cutter_margin},
                                      {kSnRollTension, h.sn_roll_tension}}) {
        Append(out, RemoteRecord("SN", {0x00, code, Low(value)}));
    }
    Append(out, RemoteRecord("FP", {0x00, 0x00, 0x00}));
    // Paths 1 to 3 index entries 0 to 2, which the check above guarantees. The value goes low byte
    // first after a zero byte: path 3 gives 00 03 00.
    const uint16_t pp = kCpp[path - 1];
    Append(out, RemoteRecord("PP", {0x00, uint8_t(pp & 0xFF), uint8_t(pp >> 8)}));
    Append(out, RemoteRecord("AC", {0x00, uint8_t(m_request.autoCut ? 1 : 0)}));
    Append(out, RemoteRecord("AC", {0x00, 0x40}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}));
    Append(out, RemoteRecord("EX", {0x00, 0x00, 0x00, 0x00, 0x14, 0x00}));
    // Unlike the SN and PH values, the pass value keeps both bytes: 300 is sent as 2C 01.
    Append(out,
           RemoteRecord("DR", {0x00, 0x40, uint8_t(h.dr_pass & 0xFF), uint8_t(h.dr_pass >> 8)}));
    Append(out, RemoteRecord("DR", {0x00, 0x01, 0x00, 0x00}));
    // Any ink mode other than MatteBlack is sent as photo black.
    const bool matte = m_request.inkMode == InkMode::MatteBlack;
    Append(out, RemoteRecord("IK", {0x00, matte ? kInkMatteBlack : kInkPhotoBlack}));
    Append(out, RemoteRecord("PH", {0x00, Low(h.ph_value)}));
    Append(out, kRemoteEnd);
    Append(out, INITIALLIZE);
    return kPdOk;
}

PdCode CCreatePrnKite::writeHeaderPRV() {
    if (Has(m_request, kNoHeader) || Has(m_request, kNoJobLanguage)) {
        return kPdOk;
    }
    return CCreatePrn::writeHeaderPRV();
}

PdCode CCreatePrnKite::writeFooterPRV() {
    Bytes tail;
    const bool nozzleCheck = m_request.nozzleCheck();
    if (nozzleCheck) {
        if (static_cast<uint32_t>(m_request.paperPath) != kRollPaperPath) {
            // The distance counts in steps of the vertical resolution, fraction dropped: at 720 it
            // is 432.
            const auto feed = static_cast<uint32_t>(double(m_request.vRes) * kNozzleFeedInches);
            Append(tail, kRelativeVertical);
            uint8_t count[4];
            StoreLE32(count, feed);
            Append(tail, count);
        }
        // NC is a remote-mode record, so it needs a start and an end of its own; the header's
        // remote block was closed long before.
        Append(tail, INITIALLIZE);
        Append(tail, kRemoteStart);
        Append(tail, RemoteRecord("NC", {0x00, 0x00}));
        Append(tail, kRemoteEnd);
    }
    // Independent of the nozzle check: with neither, the footer is just the final ESC @; with
    // both, CR LF goes before the form feed.
    if (m_request.formFeed()) {
        if (nozzleCheck) {
            tail.insert(tail.end(), {kCR, kLF});
        }
        tail.push_back(kFF);
    }
    Append(tail, INITIALLIZE);
    return writeFunc(tail);
}

PdCode CCreatePrnKite::writeFooterRMT() {
    // This flag is tested alone, so a job written without a header still ends with LD and JE
    // unless this bit is set as well.
    if (Has(m_request, kNoClosingRemote)) {
        return kPdOk;
    }
    Bytes end(std::begin(INITIALLIZE), std::end(INITIALLIZE));
    Append(end, kRemoteStart);
    Append(end, RemoteRecord("LD", {}));
    Append(end, RemoteRecord("JE", {0x00}));
    Append(end, kRemoteEnd);
    return writeFunc(end);
}

PdCode CCreatePrnKite::PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode,
                                            float width, float height) {
    if (ht == nullptr || mode == nullptr) {
        return kPdInvalid;
    }
    const float top = static_cast<float>(m_request.topMargin);
    bw::BwInit init;
    init.form = bw::BwForm::Reef;
    init.planes = kKitePlanes;
    // Width is in inches, the result in 1/360 inch: 8 inches give 2880 + 85 = 2965.
    init.paperWidth = static_cast<int32_t>(width * 360.0f) + kPageAllowance360;
    // The margin is in millimetres and the feed in lines of the vertical resolution: 3 mm at 720
    // give 85.
    init.topfeed = static_cast<int32_t>(top * static_cast<float>(m_request.vRes) / 25.4f);
    // The page holds the top feed, the chart and, when the footer feeds before the nozzle
    // check, that feed: a printer that honours the page would eject the paper before it.
    const bool nozzleFeed =
        m_request.nozzleCheck() && static_cast<uint32_t>(m_request.paperPath) != kRollPaperPath;
    // Always in 1/360 inch, whatever the vertical resolution, and each term is cut to a whole
    // number by itself. A 3 mm margin and a 10 inch height give 42 + 3600 + 85 = 3727, before any
    // nozzle-check length.
    init.pageLength = static_cast<int32_t>(top * 360.0f / 25.4f) +
                      static_cast<int32_t>(height * 360.0f) + kPageAllowance360 +
                      (nozzleFeed ? kNozzlePatternLength360 : 0);
    init.interlace = mode->interlace;
    return startRaster(*ht, *mode, init);
}

} // namespace hl::genA

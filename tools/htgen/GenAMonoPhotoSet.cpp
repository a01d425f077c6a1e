#include "htgen/GenAMonoPhotoSet.h"

#include "htgen/GenADitherSet.h"
#include "foundation/ByteOrder.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/OmvoWriter.h"

#include <algorithm>
#include <string>

namespace hl::res {

namespace {

// Full amount of one ink in the tone LUT.
constexpr double kFull = 65280.0;

double Ramp(double x, double from, double to) {
    return std::clamp((x - from) / (to - from), 0.0, 1.0);
}

std::string LutIdText(const std::string& ink_id) {
    OmvoLutIdText t;
    t.columns.push_back("ubec_vinfo");
    t.media = {"PHOTO"};
    const std::string lut = std::to_string(kGenAMonoLut), smb = std::to_string(kGenAMonoSmb);
    const std::string offsets = std::to_string(kGenADitherOffset);
    for (const char* h_res : {"720", "1440"}) {
        t.rows.push_back({lut, ink_id, smb, "-1", "HT3", "PHOTO", h_res, "720", "MONO", "0", "2",
                          "PK", "MW", offsets});
    }
    // Error diffusion (halftone type 1) at 720, 1440 and 2880 x 720: dot modes 1x1, 2x1, 4x1.
    for (const char* h_res : {"720", "1440", "2880"}) {
        t.rows.push_back({lut, ink_id, smb, "-1", "HT1", "PHOTO", h_res, "720", "MONO", "0", "2",
                          "PK", "MW", offsets});
    }
    // One bit per dot, error diffusion (halftone type 1), with the one-size table.
    const std::string smb1 = std::to_string(kGenAMonoSmb1Bit);
    for (const char* h_res : {"720", "1440"}) {
        t.rows.push_back({lut, ink_id, smb1, "-1", "HT1", "PHOTO", h_res, "720", "MONO", "0", "1",
                          "PK", "MW", offsets});
    }
    return WriteOmvoLutIdText(t);
}

// Gray level g (0 black, 255 white): black from the mid-tones into the shadows, light black
// over the mid-tones, light-light black from the highlights on; the other inks 0.
OmvoLutA ToneLut() {
    OmvoLutA l;
    l.ink_codes.assign(std::begin(kGenAMonoInkCodes), std::end(kGenAMonoInkCodes));
    for (int32_t g = 0; g < 256; ++g) {
        const double dark = 255.0 - g;
        const double k = Ramp(dark, 128, 255);
        const double lk = Ramp(dark, 48, 160) * (1.0 - 0.5 * k);
        const double ll = Ramp(dark, 0, 96) * (1.0 - 0.6 * Ramp(dark, 96, 200));
        std::vector<uint16_t> row(10, 0);
        row[5] = uint16_t(0.35 * kFull * k);
        row[6] = uint16_t(0.35 * kFull * lk);
        row[7] = uint16_t(0.30 * kFull * ll);
        l.rows.push_back(row);
    }
    return l;
}

// Row r of 512 (one-byte shares of full scale 255, r / 2 in all): the medium dot from row 128,
// the big dot from row 256, the small dot the rest.
std::vector<uint8_t> DotSizes() {
    DotRateTable t = FlatTable({0, 0, 0}, {10, 20, 30}, 512);
    for (int32_t r = 0; r < 512; ++r) {
        const int32_t medium = std::clamp((r - 128) / 4, 0, 64), big = std::max(0, r - 256) / 4;
        t.rows[size_t(r)][0] = uint16_t(r / 2 - medium - big);
        t.rows[size_t(r)][1] = uint16_t(medium);
        t.rows[size_t(r)][2] = uint16_t(big);
    }
    return WriteSmbV3(t, 8, 0, 1);
}

// One bit per dot reads the big dot alone: row r of 512 has the big-dot share r / 2.
std::vector<uint8_t> OneBitDotSizes() {
    DotRateTable t = FlatTable({0, 0, 0}, {10, 20, 30}, 512);
    for (int32_t r = 0; r < 512; ++r) {
        t.rows[size_t(r)][2] = uint16_t(r / 2);
    }
    return WriteSmbV3(t, 8, 0, 1);
}

// The configuration (version 2) for the rows' micro name "MW": for output type 16 at one and at
// two bits per dot, one channel per ink and size, channel kGenAMonoIdSizes x ink + size.
std::vector<uint8_t> Configuration() {
    std::vector<ConfigV2Mode> modes;
    for (const uint8_t bits : {uint8_t(1), uint8_t(2)}) {
        const uint8_t sizes = bits == 1 ? 1 : 3;
        ConfigV2Mode m{16, bits, 1, 255, uint8_t(10 * sizes), 1, {}};
        for (uint8_t ink = 0; ink < 10; ++ink) {
            for (uint8_t z = 0; z < sizes; ++z) {
                m.indices.push_back(uint8_t(kGenAMonoIdSizes * ink + z));
            }
        }
        modes.push_back(m);
    }
    std::vector<uint8_t> r = WriteConfigV2({{"MW", 1}}, {}, modes);
    StoreLE32(r.data() + 4, uint32_t(r.size())); // the total length
    return r;
}

// The ink-ID resource: for every ink of the output type, three lines through (0, 0) and
// (255, 255), so that an ink's new dot value is its measured value (128 nominal).
std::vector<uint8_t> InkIds() {
    std::vector<RateEntry> entries;
    for (const uint16_t code : {0, 1, 2, 3, 4, 5, 7, 11, 14, 15}) {
        RateEntry e;
        e.code = code;
        e.lines.assign(3, {0, 0, 255, 255});
        entries.push_back(e);
    }
    return WriteOmvoNewInkId(1, entries);
}

std::map<int32_t, std::vector<uint8_t>> Resources(const std::string& ink_id) {
    std::map<int32_t, std::vector<uint8_t>> set = GenADitherResources();
    const std::string text = LutIdText(ink_id);
    set[0] = std::vector<uint8_t>(text.begin(), text.end());
    set[kGenAMonoLut] = WriteOmvoLutA(ToneLut());
    set[kGenAMonoSmb] = DotSizes();
    set[kGenAMonoSmb1Bit] = OneBitDotSizes();
    return set;
}

} // namespace

std::map<int32_t, std::vector<uint8_t>> GenAMonoPhotoResources() {
    return Resources("-1");
}

std::map<int32_t, std::vector<uint8_t>> GenAMonoPhotoInkIdResources() {
    std::map<int32_t, std::vector<uint8_t>> set = Resources(std::to_string(kGenAMonoInkId));
    set[991] = Configuration();
    set[kGenAMonoInkId] = InkIds();
    return set;
}

} // namespace hl::res

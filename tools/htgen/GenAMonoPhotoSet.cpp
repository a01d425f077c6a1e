#include "htgen/GenAMonoPhotoSet.h"

#include "htgen/GenADitherSet.h"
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

std::string LutIdText() {
    OmvoLutIdText t;
    t.columns.push_back("ubec_vinfo");
    t.media = {"PHOTO"};
    const std::string lut = std::to_string(kGenAMonoLut), smb = std::to_string(kGenAMonoSmb);
    const std::string offsets = std::to_string(kGenADitherOffset);
    for (const char* h_res : {"720", "1440"}) {
        t.rows.push_back({lut, "-1", smb, "-1", "HT3", "PHOTO", h_res, "720", "MONO", "0", "2",
                          "PK", "MW", offsets});
    }
    // Error diffusion (halftone type 1) at 720, 1440 and 2880 x 720: dot modes 1x1, 2x1, 4x1.
    for (const char* h_res : {"720", "1440", "2880"}) {
        t.rows.push_back({lut, "-1", smb, "-1", "HT1", "PHOTO", h_res, "720", "MONO", "0", "2",
                          "PK", "MW", offsets});
    }
    // One bit per dot, error diffusion (halftone type 1), with the one-size table.
    const std::string smb1 = std::to_string(kGenAMonoSmb1Bit);
    for (const char* h_res : {"720", "1440"}) {
        t.rows.push_back({lut, "-1", smb1, "-1", "HT1", "PHOTO", h_res, "720", "MONO", "0", "1",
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

} // namespace

std::map<int32_t, std::vector<uint8_t>> GenAMonoPhotoResources() {
    std::map<int32_t, std::vector<uint8_t>> set = GenADitherResources();
    const std::string text = LutIdText();
    set[0] = std::vector<uint8_t>(text.begin(), text.end());
    set[kGenAMonoLut] = WriteOmvoLutA(ToneLut());
    set[kGenAMonoSmb] = DotSizes();
    set[kGenAMonoSmb1Bit] = OneBitDotSizes();
    return set;
}

} // namespace hl::res

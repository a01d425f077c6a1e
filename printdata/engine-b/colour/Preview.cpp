// Preview converters: the user's colour settings as per-channel curves plus saturation and an
// optional edge enhancement.
#include "engine-b/colour/Preview.h"

#include "engine-b/colour/CmInternal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace hl::genB {

using namespace cm_detail;

namespace {

// Turns the user's colour settings into one 256-entry table per channel and runs 8-bit pixels
// through those tables. PreviewNew checks the settings, builds a brightness and contrast curve,
// adds the channel balance and a gamma shift, smooths the sum and passes it through a tone record
// if there is one. The translate functions then read the finished PREVIEW_STRUCT without changing
// it, and PreviewDelete frees what PreviewNew allocated. The Gray16 pair works on a structure the
// caller owns and fills separate tables in it. PreEnhance needs no structure and shares the edge
// step with PreviewTranslateColors.
constexpr int kRangeError = 513; // a CMM_INFO word out of range
constexpr int kGammaError = 514; // enhancement mode or gamma out of range
constexpr int kPixelTypeError = 515;

int32_t clamp255(int64_t v) {
    return static_cast<int32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Brightness and contrast curve (integer arithmetic, truncating divisions).
void buildCurve(const CMM_INFO& cmm, int32_t t[256]) {
    for (int m = 0; m < 256; ++m) {
        t[m] = m;
    }
    // Callers admit -50 to 50. A nonzero g makes h at least 101, which keeps the divisors below
    // away from zero: g = 1 gives h = 101, k = 252 and (756 - 768) * (252 - 256) = 48.
    const int64_t g = cmm.word[kCmmBrightness];
    if (g > 0) {
        // Brighter: a line of slope h percent up to k, then a cubic that levels off towards 256.
        // For g = 50, h = 200, k = 64 and w = 118, so input 63 gives 126 and input 64 gives 129.
        const int64_t h = 10000 / (100 - g);
        const int64_t k = ((300 - h) * 256) / (2 * h);
        const int64_t w = h * 65536 / ((3 * k - 768) * (k - 256));
        for (int m = 0; m < 256; ++m) {
            const int64_t x = t[m];
            t[m] = static_cast<int32_t>(
                m < k ? h * x / 100 : w * (x - 256) * (x - 256) * (x - 256) / 6553600 + 256);
        }
    } else if (g < 0) {
        // Darker swaps the parts: the cubic comes first and the line follows from k. For g = -50,
        // k = 192 and v = 118, so input 191 gives 125 and input 192 gives 128.
        const int64_t h = 10000 / (g + 100);
        const int64_t k = (768 * h - 76800) / (2 * h);
        const int64_t v = h * 65536 / (3 * k * k);
        for (int m = 0; m < 256; ++m) {
            const int64_t x = t[m];
            t[m] = static_cast<int32_t>(m < k ? v * x * x * x / 6553600
                                              : (h * x + (100 - h) * 256) / 100);
        }
    }
    if (g != 0) {
        for (int m = 0; m < 256; ++m) {
            // The cubic can end at 256: with g = 50, input 255 gives 256 before this limit.
            t[m] = clamp255(t[m]);
        }
    }
    const int64_t c = cmm.word[kCmmContrast];
    // Negative contrast pulls values towards 128: c = -50 takes 0 to 64 and 255 to 191.
    if (c < 0) {
        for (int m = 0; m < 256; ++m) {
            t[m] = static_cast<int32_t>((-c * 128 + (c + 100) * t[m]) / 100);
        }
    } else if (c > 0) {
        // Positive contrast joins a cubic foot, a line of slope o percent through 128 and a cubic
        // shoulder. For c = 50, o = 200, b = 96 and e = 160; the line takes 96 to 64.
        const int64_t o = 10000 / (100 - c);
        const int64_t b = (384 * o - 38400) / (2 * o);
        const int64_t C = o * 65536 / (3 * b * b);
        const int64_t e = (128 * o + 38400) / (2 * o);
        const int64_t A = o * 65536 / ((3 * e - 768) * (e - 256));
        for (int m = 0; m < 256; ++m) {
            const int64_t x = t[m];
            if (m < b) {
                t[m] = static_cast<int32_t>(C * x * x * x / 6553600);
            } else if (m < e) {
                t[m] = static_cast<int32_t>((o * (x - 128) + 12800) / 100);
            } else {
                t[m] = static_cast<int32_t>(A * (x - 256) * (x - 256) * (x - 256) / 6553600 + 256);
            }
        }
    }
    if (c != 0) {
        for (int m = 0; m < 256; ++m) {
            t[m] = clamp255(t[m]);
        }
    }
}

int32_t targetGamma(const CMM_INFO& cmm) {
    const auto* p = static_cast<const int32_t*>(getColorControlTagPointer(&cmm, kTagPreviewGamma));
    // A missing tag and a stored 0 both select the default of 150.
    if (p == nullptr || *p == 0) {
        return 150;
    }
    return *p;
}

// Stores the distance from the straight line, so that it can be added to the brightness and
// contrast curve. G = 150 with S = 100 gives exponent 150, which takes 128 to 91, a shift of -37.
// S must not be 0; both callers have limited it to 100 to 300.
void gammaShift(int32_t G, int32_t S, int32_t s[256]) {
    for (int m = 0; m < 256; ++m) {
        s[m] = G != S ? IPower(m, 100 * G / S) - m : 0;
    }
}

void smooth(int32_t* t) {
    for (int m = 1; m <= 253; ++m) {
        // t[m - 1] is already smoothed at this point, so the upward order is part of the result.
        // Entries 0, 254 and 255 keep their values. A mean of values in 0 to 255 stays in that
        // range, which the later lookups rely on.
        t[m] = (t[m - 1] + t[m] + t[m + 1]) / 3;
    }
}

// Keeps the smallest channel and scales the distance of the other two from it; when blue is
// smallest, only 80 percent of the setting is used. With a = 50, (200, 100, 50) gets f1 = 140 and
// becomes (260, 120, 50), limited to (255, 120, 50).
void saturate(int32_t a, int32_t& r, int32_t& g, int32_t& b) {
    if (a == 0 || (r == g && g == b)) {
        return;
    }
    const int32_t f = a + 100;
    int which;
    if (g < r) {
        which = b < g ? 1 : 2;
    } else {
        which = b < r ? 1 : 3;
    }
    if (which == 1) {
        const int32_t f1 = a * 80 / 100 + 100;
        r = b + f1 * (r - b) / 100;
        g = b + f1 * (g - b) / 100;
    } else if (which == 2) {
        b = g + f * (b - g) / 100;
        r = g + f * (r - g) / 100;
    } else {
        b = r + f * (b - r) / 100;
        g = r + f * (g - r) / 100;
    }
    // With a in -50 to 50 the factors stay positive, so no channel can fall below the smallest one
    // and an upper limit is enough.
    r = std::min(r, 255);
    g = std::min(g, 255);
    b = std::min(b, 255);
}

const std::array<int32_t, 97>& primes() {
    static const std::array<int32_t, 97> p = [] {
        std::array<int32_t, 97> a{};
        int n = 0;
        for (int32_t v = 2; v <= 509 && n < 97; ++v) {
            bool prime = true;
            for (int32_t d = 2; d * d <= v; ++d) {
                if (v % d == 0) {
                    prime = false;
                }
            }
            if (prime) {
                a[n++] = v;
            }
        }
        return a;
    }();
    return p;
}

const std::array<int32_t, 97>& logTable() {
    static const std::array<int32_t, 97> t = [] {
        std::array<int32_t, 97> a{};
        for (int i = 0; i < 97; ++i) {
            a[i] = static_cast<int32_t>(std::lround(5000.0 * std::log(double(primes()[i]))));
        }
        return a;
    }();
    return t;
}

// Edge enhancement: luminance from `in`, the change added to the pixels of `out` (which start as
// a copy of, or the same run as, `in`). Pixels 0, 1, count - 2 and count - 1 are never changed.
// `guard`: also require every channel to differ from each neighbour by at most 95.
int enhance(int32_t mode, int32_t count, const uint8_t* in, uint8_t* out, int32_t sz, int32_t rp,
            int32_t gp, int32_t bp, bool guard) {
    if (mode < 1 || mode > 3 || count < 5) {
        return 0;
    }
    void* h = nullptr;
    int32_t* Y = nullptr;
    const int r = allocBlock(&h, &Y, size_t(count) * sizeof(int32_t));
    if (r != 0) {
        return r;
    }
    // Luminance of the whole run is taken before the first write, so `in` and `out` may be one
    // buffer when `guard` is off. With `guard` on, neighbours are read from `in` again between
    // writes, which needs a separate buffer.
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* q = in + size_t(n) * sz;
        Y[n] = (30 * q[rp] + 59 * q[gp] + 11 * q[bp]) / 100;
    }
    for (int32_t n = 2; n <= count - 3; ++n) {
        if (std::abs(Y[n] - Y[n - 1]) <= 20 && std::abs(Y[n] - Y[n + 1]) <= 20) {
            continue;
        }
        if (guard) {
            bool near = true;
            for (int32_t pos : {rp, gp, bp}) {
                for (int32_t nb : {n - 1, n + 1}) {
                    near = near && std::abs(int(in[size_t(n) * sz + pos]) -
                                            int(in[size_t(nb) * sz + pos])) <= 95;
                }
            }
            if (!near) {
                continue;
            }
        }
        int32_t d;
        if (mode == 1) {
            // d is the pixel's excess over its neighbours: luminances 100, 130, 100 give 60. Mode
            // 2 compares pixels two places away, and mode 3 is the sum of both. The same d goes to
            // all three channels.
            d = 2 * Y[n] - Y[n - 1] - Y[n + 1];
        } else if (mode == 2) {
            d = 2 * Y[n] - Y[n - 2] - Y[n + 2];
        } else {
            d = 4 * Y[n] - Y[n - 1] - Y[n + 1] - Y[n - 2] - Y[n + 2];
        }
        uint8_t* q = out + size_t(n) * sz;
        for (int32_t pos : {rp, gp, bp}) {
            q[pos] = static_cast<uint8_t>(clamp255(q[pos] + d));
        }
    }
    return releaseBlock(&h, &Y);
}

} // namespace

int32_t LogInt(int32_t n) {
    // This also keeps 0 out of the division loop below, which would never end for it.
    if (n <= 1) {
        return 0;
    }
    const auto& p = primes();
    const auto& lt = logTable();
    int32_t sum = 0;
    for (int i = 0; i < 9; ++i) { // 2 .. 23
        while (n % p[i] == 0) {
            n /= p[i];
            sum += lt[i];
        }
    }
    if (n == 1) {
        return sum;
    }
    // For n up to 511 the rest is a single prime of at most 509, since 29 * 29 is already 841. A
    // larger n can leave a rest that is not in the table, and that part adds nothing to the sum.
    for (int i = 9; i < 97; ++i) {
        if (p[i] == n) {
            return sum + lt[i];
        }
    }
    return sum;
}

int32_t IPower(int32_t a, int32_t b) {
    if (a <= 0) {
        return 0;
    }
    if (a >= 255) {
        return 255;
    }
    // The power is found by comparing logarithms: the loop stops at the first odd g that passes
    // the result, and g / 2 is the rounded value. For a = 128 and b = 150, e is 3072, the search
    // stops at 183 and 91 is returned.
    const int64_t e = int64_t(b) * 2048 / 100;
    const int64_t F = e * 27706 - 63855256;
    const int64_t S = e * LogInt(a);
    if (F > S) {
        return 0;
    }
    for (int32_t g = 3; g <= 511; g += 2) {
        if (S < 2048 * int64_t(LogInt(g)) + F) {
            return std::min(g / 2, 255);
        }
    }
    return 255;
}

// Types 3 and 7 use four bytes per pixel, with the byte that is no colour first or last. An
// unknown type leaves the outputs unset, so the result must be tested before they are used.
bool PreviewPixelLayout(int32_t type, int32_t* r, int32_t* g, int32_t* b, int32_t* size) {
    switch (type) {
    case 1:
        *r = 0, *g = 1, *b = 2, *size = 3;
        return true;
    case 2:
        *r = 2, *g = 1, *b = 0, *size = 3;
        return true;
    case 3:
        *r = 1, *g = 2, *b = 3, *size = 4;
        return true;
    case 7:
        *r = 0, *g = 1, *b = 2, *size = 4;
        return true;
    default:
        return false;
    }
}

int PreviewNew(const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type, PREVIEW_STRUCT** out,
               int32_t source_gamma) {
    if (out == nullptr || cmm == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    int32_t rp, gp, bp, size;
    if (!PreviewPixelLayout(pixel_type, &rp, &gp, &bp, &size)) {
        return kPixelTypeError;
    }
    // Word 0 must be zero and words 1 to 6 within -50 to 50. The outcome is only noted here: if
    // the mode or gamma is wrong as well, kGammaError is what the caller gets.
    bool range = cmm->word[0] != 0;
    for (int i = 1; i <= 6; ++i) {
        range = range || cmm->word[i] < -50 || cmm->word[i] > 50;
    }
    const int32_t mode = enh != nullptr ? enh->mode : 0;
    const int32_t G = targetGamma(*cmm);
    const bool gamma_bad =
        mode < 0 || mode > 3 || G < 100 || G > 300 || source_gamma < 100 || source_gamma > 300;
    if (gamma_bad) {
        return kGammaError;
    }
    if (range) {
        return kRangeError;
    }
    void* h = nullptr;
    PREVIEW_STRUCT* pv = nullptr;
    const int r = allocBlock(&h, &pv, sizeof(PREVIEW_STRUCT));
    if (r != 0) {
        return r;
    }
    int32_t t[256], s[256];
    buildCurve(*cmm, t);
    gammaShift(G, source_gamma, s);
    const int32_t bal[3] = {cmm->word[kCmmRedBalance], cmm->word[kCmmGreenBalance],
                            cmm->word[kCmmBlueBalance]};
    for (int ch = 0; ch < 3; ++ch) {
        for (int m = 0; m < 256; ++m) {
            pv->table[ch][m] = clamp255(int64_t(t[m]) + bal[ch] + s[m]);
        }
        smooth(pv->table[ch]);
    }
    // The tone record comes after the smoothing, so its own steps stay sharp. It holds 256 bytes
    // each for red, green and blue, either from its start or, behind a "TUNA" mark, from the
    // offset stored at byte 100.
    const auto* tone = static_cast<const uint8_t*>(getColorControlTagPointer(cmm, kTagToneRecord));
    if (tone != nullptr) {
        const uint8_t* tables = tone;
        if (std::memcmp(tone, "TUNA", 4) == 0) {
            int32_t off;
            std::memcpy(&off, tone + 100, 4);
            tables = tone + off;
        }
        for (int ch = 0; ch < 3; ++ch) {
            for (int m = 0; m < 256; ++m) {
                pv->table[ch][m] = tables[ch * 256 + pv->table[ch][m]];
            }
        }
    }
    pv->cmm_word0 = cmm->word[0];
    pv->saturation = cmm->word[kCmmSaturation];
    pv->enh_mode = mode;
    pv->pixel_type = pixel_type;
    pv->r_pos = rp, pv->g_pos = gp, pv->b_pos = bp, pv->pixel_size = size;
    pv->self_handle = h;
    *out = pv;
    return 0;
}

void PreviewTranslateColor(int32_t r, int32_t g, int32_t b, int32_t* out_r, int32_t* out_g,
                           int32_t* out_b, const PREVIEW_STRUCT* pv) {
    // Here the curves come first and saturation second. PreviewTranslateColors does it the other
    // way round, so the two can give different values for the same colour.
    int32_t R = pv->table[0][r & 255], G = pv->table[1][g & 255], B = pv->table[2][b & 255];
    saturate(pv->saturation, R, G, B);
    *out_r = R, *out_g = G, *out_b = B;
}

int PreviewTranslateColors(const PREVIEW_STRUCT* pv, int32_t count, const uint8_t* in,
                           uint8_t* out) {
    if (pv == nullptr) {
        return kStatusLockFailed;
    }
    const int32_t sz = pv->pixel_size;
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* p = in + size_t(n) * sz;
        // The three channels are read before any is written, so the run can be converted in place.
        // In four-byte layouts the remaining byte of `out` is left as it was.
        int32_t r = p[pv->r_pos], g = p[pv->g_pos], b = p[pv->b_pos];
        saturate(pv->saturation, r, g, b);
        uint8_t* q = out + size_t(n) * sz;
        q[pv->r_pos] = static_cast<uint8_t>(pv->table[0][r]);
        q[pv->g_pos] = static_cast<uint8_t>(pv->table[1][g]);
        q[pv->b_pos] = static_cast<uint8_t>(pv->table[2][b]);
    }
    // Enhancement on the converted run.
    return enhance(pv->enh_mode, count, out, out, sz, pv->r_pos, pv->g_pos, pv->b_pos, false);
}

int PreEnhance(int32_t count, const uint8_t* in, uint8_t* out, int32_t /*length*/,
               int32_t pixel_type, const ENH_INFO* enh) {
    int32_t rp, gp, bp, size;
    if (pixel_type == 7 || !PreviewPixelLayout(pixel_type, &rp, &gp, &bp, &size)) {
        return 517;
    }
    // No ENH_INFO counts as mode 0. Mode 0 and negative modes end as a plain copy of the run.
    const int32_t mode = enh != nullptr ? enh->mode : 0;
    if (mode > 3) {
        return 518;
    }
    const size_t bytes = size_t(count > 0 ? count : 0) * size;
    if (in == out) { // the edge test needs the unchanged neighbours
        const std::vector<uint8_t> copy(in, in + bytes);
        return enhance(mode, count, copy.data(), out, size, rp, gp, bp, true);
    }
    std::memcpy(out, in, bytes);
    return enhance(mode, count, in, out, size, rp, gp, bp, true);
}

int PreviewDelete(PREVIEW_STRUCT* pv) {
    if (pv == nullptr) {
        return 0;
    }
    // The handle is copied out first because self_handle lies inside the block being released. The
    // caller's own pointer is not cleared.
    void* h = pv->self_handle;
    return releaseBlock(&h, &pv);
}

int PreviewNew_Gray16(const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type,
                      PREVIEW_STRUCT* pv, int32_t source_gamma) {
    if (cmm == nullptr || pv == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rp, gp, bp, size;
    if (!PreviewPixelLayout(pixel_type, &rp, &gp, &bp, &size)) {
        return kPixelTypeError;
    }
    if (getColorControlTagPointer(cmm, kTagToneRecord) != nullptr) {
        return kStatusOptionRefused;
    }
    // Balances do not enter the gray tables and saturation is just stored, so neither is
    // range-checked here.
    if (cmm->word[0] != 0 || cmm->word[kCmmBrightness] < -50 || cmm->word[kCmmBrightness] > 50 ||
        cmm->word[kCmmContrast] < -50 || cmm->word[kCmmContrast] > 50) {
        return kRangeError;
    }
    const int32_t G = targetGamma(*cmm);
    if (G < 100 || G > 300 || source_gamma < 100 || source_gamma > 300) {
        return kGammaError;
    }
    int32_t t[256], s[256];
    buildCurve(*cmm, t);
    gammaShift(G, source_gamma, s);
    for (int ch = 0; ch < 3; ++ch) {
        for (int m = 0; m < 256; ++m) {
            pv->gray[ch][m] = clamp255(int64_t(t[m]) + s[m]);
        }
        smooth(pv->gray[ch]);
    }
    // `table` and self_handle are not set. The structure stays the caller's and is meant for
    // PreviewTranslateColors_Gray16, not for PreviewDelete.
    pv->cmm_word0 = cmm->word[0];
    pv->saturation = cmm->word[kCmmSaturation];
    pv->enh_mode = enh != nullptr ? enh->mode : 0;
    pv->pixel_type = pixel_type;
    pv->r_pos = rp, pv->g_pos = gp, pv->b_pos = bp, pv->pixel_size = size;
    return 0;
}

int PreviewTranslateColors_Gray16(const PREVIEW_STRUCT* pv, int32_t count, const uint8_t* in,
                                  uint8_t* out) {
    if (pv == nullptr) {
        return kStatusLockFailed;
    }
    const int32_t sz = pv->pixel_size;
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* p = in + size_t(n) * sz;
        uint8_t* q = out + size_t(n) * sz;
        const uint8_t r = p[pv->r_pos], g = p[pv->g_pos], b = p[pv->b_pos];
        // A plain lookup per channel; the stored saturation and enhancement mode have no effect
        // here.
        q[pv->r_pos] = static_cast<uint8_t>(pv->gray[0][r]);
        q[pv->g_pos] = static_cast<uint8_t>(pv->gray[1][g]);
        q[pv->b_pos] = static_cast<uint8_t>(pv->gray[2][b]);
    }
    return 0;
}

} // namespace hl::genB

/*
 * Reduces the ink of CMYK lines in place, or turns them into RGB, as stages of an input chain.
 * SetInputClPara has to accept the chain before Modify runs, since it checks for four-byte pixels
 * and stores the width that Modify loops over. Modify of a limiter hands each pixel to LimitFunc,
 * which compresses it and looks the result up in the inverse gradation built once by the
 * constructor. The clustered form skips that table and adds black to the three colours instead.
 */
#include "halftone-tool/input/InkLimit.h"

#include <algorithm>
#include <cmath>

namespace hl::genB {

namespace {

int32_t clamp255(int32_t v) {
    return std::clamp(v, 0, 255);
}

} // namespace

double Gradation::Forward(int32_t v) const {
    v = clamp255(v);
    return v == 0 ? 0.0 : 255.0 * v / post_gamma[size_t(v)];
}

// Interpolates linearly between the two K_INV entries around x and rounds: x = 10.25 takes three
// quarters of entry 10 and one quarter of entry 11.
double Gradation::Inverse(double x) const {
    x = std::clamp(x, 0.0, 255.0);
    const int32_t lo = int32_t(x);
    const int32_t hi = std::min(int32_t(x + 1), 255); // at 255 the upper weight is 0
    const double v = K_INV[size_t(lo)] * (double(int32_t(x + 1)) - x) +
                     K_INV[size_t(hi)] * (x - double(lo)) + 0.5;
    return double(int32_t(v));
}

Gradation dgcfunc_new(int32_t a, int32_t b) {
    Gradation g;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t d = 255 - i;
        // With a above b the divisor falls as i rises, which holds the forward curve down in the
        // low values. For (250, 100) it runs from 637 to 255, so Forward(255) is 255; for (500,
        // 143) it ends at 364, so Forward(255) is only about 178.6.
        g.post_gamma[size_t(i)] = (255 * b + ((a - b) * d * d + 1) / 255) / 100;
        if (g.post_gamma[size_t(i)] <= 0) {
            g.post_gamma[size_t(i)] = 1; // parameters that would divide by zero
        }
    }
    g.K_INV[0] = 0;
    int32_t i = 0;
    for (int32_t n = 1; n < 256; ++n) {
        // For the pairs of InkLimit_new the curve rises steadily, so i need not go back as n
        // grows. Stopping at the first i that reaches n leaves Forward(i - 1) below n and the
        // divisor d1 - d0 positive.
        while (g.Forward(i) < n && i < 255) {
            ++i;
        }
        if (i == 255 || i == 0) {
            // Targets beyond the top of the curve map to full 255: with (500, 143) that is every n
            // from 178 up.
            g.K_INV[size_t(n)] = i == 255 ? 255.0f : 0.0f;
            continue;
        }
        const double d0 = g.Forward(i - 1);
        const double d1 = g.Forward(i);
        g.K_INV[size_t(n)] = float((i * (n - d0) + (i - 1) * (d1 - n)) / (d1 - d0));
    }
    return g;
}

void InkLimit_new(int32_t limit, int32_t& a, int32_t& b) {
    // The percentage becomes a level of 255, cut to a whole number: 86 gives 219 and the first
    // pair, 85 gives 216 and the second, 70 gives 178 and the last.
    const int32_t l = int32_t(float(limit) * 255.0f / 100.0f);
    if (l >= 217) {
        a = 250;
        b = 100;
    } else if (l >= 179) {
        a = 350;
        b = 117;
    } else {
        a = 500;
        b = 143;
    }
}

void InkLimit_DA(int32_t* c, int32_t* m, int32_t* y, int32_t* k) {
    *c = std::min(*c + *k, 255);
    *m = std::min(*m + *k, 255);
    *y = std::min(*y + *k, 255);
}

void InkLimit3(const Gradation& g, int32_t* C, int32_t* M, int32_t* Y, int32_t* K, int32_t limit,
               int32_t total) {
    const float lf = float(limit);
    float c = float(*C), m = float(*M), y = float(*Y), k = float(*K);
    if (limit < 100) {
        c = c * lf / 100.0f;
        m = m * lf / 100.0f;
        y = y * lf / 100.0f;
        k = k * lf / 100.0f;
    }
    if (c != 0 || m != 0 || y != 0) {
        const float v = std::sqrt(c * c + m * m + y * y);
        const int32_t top = std::max({*C, *M, *Y});
        const float s = *C == top ? c : *M == top ? m : y;
        // v is the length of the colour taken as a vector, and w the length it would have with its
        // largest channel at the limit. d, below, is the length at which the three channels use up
        // the total left after black.
        const float w = 255.0f * v * lf / (100.0f * s);
        const float a = float(total) * 255.0f / 100.0f - k;
        const float share = a / (c + m + y);
        const float cp = share * c, mp = share * m, yp = share * y;
        const float d = std::sqrt(cp * cp + mp * mp + yp * yp);
        if (w > d) {
            const float e = 0.8f * d;
            // Lengths up to 80 percent of d stay, and the stretch from there to w is squeezed
            // linearly into the rest up to d. With limit 100, total 200, C = M = Y = 255 and K =
            // 0, w is about 441.7 and d about 294.4, so f is 2/3 and each colour becomes 170
            // before the inverse.
            const float f = v > e ? ((v - e) * (d - e) / (w - e) + e) / v : 1.0f;
            const float gk = std::min(k, 100.0f);
            // Black sets the blend: at k = 0 the factor is the mean of f and the plain ratio d /
            // w, and from k = 100 up it is f alone.
            const float factor = ((100.0f + gk) * f + d * (100.0f - gk) / w) / 200.0f;
            c *= factor;
            m *= factor;
            y *= factor;
        }
    }
    *C = int32_t(g.Inverse(c));
    *M = int32_t(g.Inverse(m));
    *Y = int32_t(g.Inverse(y));
    *K = int32_t(g.Inverse(k));
}

void InkLimit5(const Gradation& g, int32_t* C, int32_t* M, int32_t* Y, int32_t* K,
               const std::array<int32_t, 8>& v) {
    auto scaled = [](int32_t value, int32_t p) { return clamp255((value * p + 50) / 100); };
    double d = scaled(*C, v[0]), e = scaled(*M, v[1]), f = scaled(*Y, v[2]);
    const double gk = scaled(*K, v[3]);
    const int32_t h = std::max({*C, *M, *Y});
    const double lead = *C == h ? d : *M == h ? e : f;
    if ((d != 0 || e != 0 || f != 0) && h > 0 && lead > 0) {
        const double t = std::sqrt(d * d + e * e + f * f);
        const double W = 255.0 * t / h;
        const double U = (255 * v[7] + 50) / 100 - gk;
        const double pMY = (255 * v[4] + 50) / 100;
        const double pCY = (255 * v[5] + 50) / 100;
        const double pCM = (255 * v[6] + 50) / 100;
        double cp = 0, mp = 0, yp = 0;
        if (*C == h) {
            // Keeping the mix of inks, this is the largest cyan for which the total and both pairs
            // containing cyan stay within their limits. With C = M = 255, Y = K = 0, per-ink
            // values of 100, C+M at 150 and the other limits wide enough, pCM is 383 and cp and mp
            // are 191.5.
            cp = std::min({U / ((e + f) / d + 1), pCM / (e / d + 1), pCY / (f / d + 1)});
            mp = cp * e / d;
            yp = cp * f / d;
        } else if (*M == h) {
            mp = std::min({U / ((d + f) / e + 1), pCM / (d / e + 1), pMY / (f / e + 1)});
            cp = mp * d / e;
            yp = mp * f / e;
        } else {
            yp = std::min({U / ((d + e) / f + 1), pCY / (d / f + 1), pMY / (e / f + 1)});
            cp = yp * d / f;
            mp = yp * e / f;
        }
        const double D = std::sqrt(cp * cp + mp * mp + yp * yp);
        // The same 80 percent knee as in InkLimit3, without the blend by black; the example above
        // ends at 191 each after truncation.
        if (W > D) {
            const double E = 0.8 * D;
            const double F = t > E ? ((t - E) * (D - E) / (W - E) + E) / t : 1.0;
            d = double(int32_t(d * F));
            e = double(int32_t(e * F));
            f = double(int32_t(f * F));
        }
    }
    *C = int32_t(g.Inverse(d) + 0.5);
    *M = int32_t(g.Inverse(e) + 0.5);
    *Y = int32_t(g.Inverse(f) + 0.5);
    *K = int32_t(g.Inverse(gk) + 0.5);
}

pd::PdCode CmykLimitCL::SetInputClPara(InputCL& chain) {
    if (chain.m_bytesPerPixel != 4) {
        return pd::kPdInvalid;
    }
    m_pixels = chain.m_pixels;
    return pd::kPdOk;
}

void CmykLimitCL::Modify(uint8_t* line) {
    for (int32_t x = 0; x < m_pixels; ++x, line += 4) {
        int32_t c = line[0], m = line[1], y = line[2], k = line[3];
        LimitFunc(&c, &m, &y, &k);
        line[0] = uint8_t(clamp255(c));
        line[1] = uint8_t(clamp255(m));
        line[2] = uint8_t(clamp255(y));
        line[3] = uint8_t(clamp255(k));
    }
}

InkLimitCL::InkLimitCL(int32_t limit, int32_t total, int32_t htType, int32_t& a, int32_t& b)
    : m_limit(limit), m_total(total), m_clustered(htType == 2) {
    InkLimit_new(limit, a, b);
    m_gradation = dgcfunc_new(a, b);
}

InkLimitCL::InkLimitCL(int32_t limit, int32_t total, int32_t a, int32_t b)
    : m_limit(limit), m_total(total) {
    m_gradation = dgcfunc_new(a, b);
}

void InkLimitCL::LimitFunc(int32_t* c, int32_t* m, int32_t* y, int32_t* k) const {
    if (m_clustered) {
        InkLimit_DA(c, m, y, k);
    } else {
        InkLimit3(m_gradation, c, m, y, k, m_limit, m_total);
    }
}

InkLimit5CL::InkLimit5CL(const std::array<int32_t, 8>& values, int32_t& a, int32_t& b)
    : m_values(values) {
    InkLimit_new(std::max({values[0], values[1], values[2], values[3]}), a, b);
    m_gradation = dgcfunc_new(a, b);
}

// The bool carries no value: it tells this constructor from the one taking a and b by reference,
// as a call with plain variables would otherwise be ambiguous.
InkLimit5CL::InkLimit5CL(const std::array<int32_t, 8>& values, int32_t a, int32_t b, bool)
    : m_values(values) {
    m_gradation = dgcfunc_new(a, b);
}

void InkLimit5CL::LimitFunc(int32_t* c, int32_t* m, int32_t* y, int32_t* k) const {
    InkLimit5(m_gradation, c, m, y, k, m_values);
}

CmykExtRgb::CmykExtRgb() : m_table(std::make_unique<std::array<std::array<uint8_t, 256>, 256>>()) {
    for (int32_t l = 0; l < 256; ++l) {
        for (int32_t m = 0; m < 256; ++m) {
            (*m_table)[size_t(l)][size_t(m)] = uint8_t(((255 - l) * (255 - m)) / 255);
        }
    }
}

void CmykExtRgb::Convert(int32_t c, int32_t m, int32_t y, int32_t k, int32_t& r, int32_t& g,
                         int32_t& b) const {
    const auto& row = *m_table;
    r = row[size_t(clamp255(c))][size_t(clamp255(k))];
    g = row[size_t(clamp255(m))][size_t(clamp255(k))];
    b = row[size_t(clamp255(y))][size_t(clamp255(k))];
}

pd::PdCode CmykExtRgb::SetInputClPara(InputCL& chain) {
    if (chain.m_bytesPerPixel != 4) {
        return pd::kPdInvalid;
    }
    m_pixels = chain.m_pixels;
    // The line bytes stay as they are, because the buffer still has to receive four-byte pixels.
    chain.m_bytesPerPixel = 3;
    return pd::kPdOk;
}

void CmykExtRgb::Modify(uint8_t* line) {
    uint8_t* out = line;
    for (int32_t x = 0; x < m_pixels; ++x, line += 4, out += 3) {
        const auto& kRow = *m_table;
        const uint8_t k = line[3];
        // All three results are read before the first write, because the output of the first pixel
        // lies on its own input. Writing three bytes for four read, the forward walk never reaches
        // unread pixels.
        const uint8_t r = kRow[line[0]][k], g = kRow[line[1]][k], b = kRow[line[2]][k];
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
}

std::unique_ptr<CmykLimitCL> InitInkLimitCL(int32_t limit, int32_t total, int32_t htType,
                                            int32_t& a, int32_t& b) {
    return std::make_unique<InkLimitCL>(limit, total, htType, a, b);
}

std::unique_ptr<CmykLimitCL> InitInkLimitVdCL(int32_t a, int32_t b, int32_t limit, int32_t total) {
    return std::make_unique<InkLimitVdCL>(a, b, limit, total);
}

std::unique_ptr<CmykLimitCL> InitInkLimit5CL(const std::array<int32_t, 8>& values, int32_t& a,
                                             int32_t& b) {
    return std::make_unique<InkLimit5CL>(values, a, b);
}

std::unique_ptr<CmykLimitCL> InitInkLimit5VdCL(const std::array<int32_t, 8>& values, int32_t a,
                                               int32_t b) {
    return std::make_unique<InkLimit5VdCL>(values, a, b);
}

std::unique_ptr<IbModCL> InitCmykExtRgb() {
    return std::make_unique<CmykExtRgb>();
}

} // namespace hl::genB

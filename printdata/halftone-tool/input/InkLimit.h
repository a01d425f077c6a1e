// Ink limiting of CMYK input: each pixel's four values are scaled, the cyan-magenta-yellow part
// is compressed towards the allowed amount, and every channel is mapped through the inverse of
// a gradation curve. The limiters are modifiers of the input chain that rewrite lines of C, M,
// Y, K bytes in place; in-memory sources (constant colour, pattern) call LimitFunc on their
// values once instead (InSrcCL::Limit). CmykExtRgb is the modifier that turns CMYK lines into
// RGB lines.
//
// The gradation tables belong to the limiter that built them (no process-wide state).
#pragma once

#include "halftone-tool/input/InputChain.h"

#include <array>
#include <cstdint>
#include <memory>

namespace hl::genB {

// The gradation curve of parameters (a, b): post_gamma divisors and the inverse K_INV.
struct Gradation {
    std::array<int32_t, 256> post_gamma{};
    std::array<float, 256> K_INV{};

    // Dgc(v) = 255 v / post_gamma[v], the forward curve (v clamped to 0..255).
    double Forward(int32_t v) const;
    // The inverse of a real value (clamped to 0..255), an integral value.
    double Inverse(double x) const;
};

// Builds the tables of (a, b).
Gradation dgcfunc_new(int32_t a, int32_t b);
// The parameters of a limit percentage: (250, 100) above 216 of 255, (350, 117) from 179,
// else (500, 143).
void InkLimit_new(int32_t limit, int32_t& a, int32_t& b);

// The limit functions; values are C, M, Y, K in 0..255, rewritten in place.
void InkLimit_DA(int32_t* c, int32_t* m, int32_t* y, int32_t* k);
void InkLimit3(const Gradation& g, int32_t* c, int32_t* m, int32_t* y, int32_t* k, int32_t limit,
               int32_t total);
// values: per-ink C, M, Y, K; pair limits M+Y, C+Y, C+M; total (percentages). Scaled values
// are clamped to 0..255; a leading channel scaled to 0 is not compressed.
void InkLimit5(const Gradation& g, int32_t* c, int32_t* m, int32_t* y, int32_t* k,
               const std::array<int32_t, 8>& values);

// A limiter of CMYK lines.
class CmykLimitCL : public IbModCL {
public:
    // Limits every pixel (four bytes C, M, Y, K) of the line.
    void Modify(uint8_t* line) override;
    // Keeps the chain's pixels; the geometry is unchanged. False when the chain's pixels are not
    // four bytes each.
    pd::PdCode SetInputClPara(InputCL& chain) override;
    // The pixels of a line (SetInputClPara sets them from the chain).
    void SetPixels(int32_t pixels) { m_pixels = pixels; }
    virtual void LimitFunc(int32_t* c, int32_t* m, int32_t* y, int32_t* k) const = 0;
    const Gradation& Tables() const { return m_gradation; }

protected:
    int32_t m_pixels = 0;
    Gradation m_gradation;
};

// One limit percentage and a total: InkLimit_DA for clustered dither (halftone type 2), else
// InkLimit3; the gradation from InkLimit_new of the limit, reported through a and b.
class InkLimitCL : public CmykLimitCL {
public:
    InkLimitCL(int32_t limit, int32_t total, int32_t htType, int32_t& a, int32_t& b);
    void LimitFunc(int32_t* c, int32_t* m, int32_t* y, int32_t* k) const override;

protected:
    InkLimitCL(int32_t limit, int32_t total, int32_t a, int32_t b); // the variable-dot form
    int32_t m_limit;
    int32_t m_total;
    bool m_clustered = false;
};

// Variable dots: InkLimit3 with the given gradation parameters.
class InkLimitVdCL final : public InkLimitCL {
public:
    InkLimitVdCL(int32_t a, int32_t b, int32_t limit, int32_t total)
        : InkLimitCL(limit, total, a, b) {}
};

// Eight values: InkLimit5, the gradation from InkLimit_new of the largest per-ink value.
class InkLimit5CL : public CmykLimitCL {
public:
    InkLimit5CL(const std::array<int32_t, 8>& values, int32_t& a, int32_t& b);
    void LimitFunc(int32_t* c, int32_t* m, int32_t* y, int32_t* k) const override;

protected:
    InkLimit5CL(const std::array<int32_t, 8>& values, int32_t a, int32_t b, bool);
    std::array<int32_t, 8> m_values;
};

class InkLimit5VdCL final : public InkLimit5CL {
public:
    InkLimit5VdCL(const std::array<int32_t, 8>& values, int32_t a, int32_t b)
        : InkLimit5CL(values, a, b, true) {}
};

// C, M, Y, K to R, G, B: R = (255 - C)(255 - K) / 255 and likewise; the line's pixels become
// three bytes from its start.
class CmykExtRgb final : public IbModCL {
public:
    CmykExtRgb();
    void SetPixels(int32_t pixels) { m_pixels = pixels; }
    void Modify(uint8_t* line) override;
    // Keeps the chain's pixels and sets its bytes per pixel to 3 (line bytes unchanged): false
    // when the chain's pixels are not four bytes each.
    pd::PdCode SetInputClPara(InputCL& chain) override;
    void Convert(int32_t c, int32_t m, int32_t y, int32_t k, int32_t& r, int32_t& g,
                 int32_t& b) const;

private:
    int32_t m_pixels = 0;
    std::unique_ptr<std::array<std::array<uint8_t, 256>, 256>> m_table;
};

// The limiters and the conversion as the tool's set-up makes them. InitInkLimitCL and
// InitInkLimit5CL report the gradation parameters they chose through a and b; the
// variable-dot forms take them (from resource 0), InitInkLimitVdCL with the limit and total
// percentages InkLimit3 scales and compresses by.
std::unique_ptr<CmykLimitCL> InitInkLimitCL(int32_t limit, int32_t total, int32_t htType,
                                            int32_t& a, int32_t& b);
std::unique_ptr<CmykLimitCL> InitInkLimitVdCL(int32_t a, int32_t b, int32_t limit, int32_t total);
std::unique_ptr<CmykLimitCL> InitInkLimit5CL(const std::array<int32_t, 8>& values, int32_t& a,
                                             int32_t& b);
std::unique_ptr<CmykLimitCL> InitInkLimit5VdCL(const std::array<int32_t, 8>& values, int32_t a,
                                               int32_t b);
std::unique_ptr<IbModCL> InitCmykExtRgb();

} // namespace hl::genB

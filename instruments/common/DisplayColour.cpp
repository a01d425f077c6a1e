/*
 * Converts measured L*a*b* triples to display RGB in place. Both public entry points only obtain a
 * display profile and hand its ownership to Match, which checks the input, builds the Little CMS
 * transform, passes each colour through the 16-bit encoding and back, and writes the result over
 * the input.
 */
#include "DisplayColour.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <vector>

namespace hl::instr {
namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

uint16_t Cut(double v) {
    // Written as a negated comparison because every comparison with NaN is false; a plain v < 0.0
    // would let NaN through to the integer cast.
    if (!(v >= 0.0)) {
        return 0; // negative or not a number
    }
    return static_cast<uint16_t>(std::clamp(std::floor(v), 0.0, 65535.0));
}

constexpr double kLabScale = 255.996;

InstrumentCode Match(std::span<float> colours, int32_t count, Profile display) {
    // Dividing the size, instead of multiplying count by 3, keeps a huge count from overflowing. A
    // profile that could not be opened arrives here as null and is reported as a parameter error.
    if (count < 1 || colours.size() / 3 < static_cast<std::size_t>(count) || !display) {
        return kInstrParameter;
    }
    Profile lab(cmsCreateLab4Profile(cmsD50_xyY()));
    if (!lab) {
        return kInstrInternal;
    }
    Transform transform(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, display.get(), TYPE_RGB_16,
                                           INTENT_PERCEPTUAL, 0));
    if (!transform) {
        return kInstrInternal;
    }
    const auto n = static_cast<std::size_t>(count);
    std::vector<double> lab16(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        // The round trip is deliberate quantisation: L* 50 encodes to 32767.5, is cut to 32767 and
        // decodes to about 49.9992.
        const auto encoded = EncodeLab16(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
        const auto decoded = DecodeLab16(encoded);
        std::copy(decoded.begin(), decoded.end(), &lab16[i * 3]);
    }
    std::vector<uint16_t> rgb(n * 3);
    cmsDoTransform(transform.get(), lab16.data(), rgb.data(), static_cast<cmsUInt32Number>(n));
    for (std::size_t i = 0; i < n * 3; ++i) {
        // The input is overwritten only here, after every return that reports an error, so a
        // failed call leaves the colours as they were.
        colours[i] = static_cast<float>(rgb[i] / 65535.0);
    }
    return kInstrOk;
}

} // namespace

std::array<uint16_t, 3> EncodeLab16(float l, float a, float b) {
    // Only the upper end needs a limit here; a negative lightness becomes 0 in Cut.
    const double lightness = std::min(static_cast<double>(l), 100.0);
    return {Cut(lightness * 65535.0 / 100.0), Cut((a + 128.0) * 65535.0 / kLabScale),
            Cut((b + 128.0) * 65535.0 / kLabScale)};
}

std::array<double, 3> DecodeLab16(const std::array<uint16_t, 3>& encoded) {
    return {encoded[0] * 100.0 / 65535.0, encoded[1] * kLabScale / 65535.0 - 128.0,
            encoded[2] * kLabScale / 65535.0 - 128.0};
}

InstrumentCode CreateColorMatchedImage(std::span<float> colours, int32_t count) {
    return Match(colours, count, Profile(cmsCreate_sRGBProfile()));
}

InstrumentCode CreateColorMatchedImage(std::span<float> colours, int32_t count,
                                       std::span<const uint8_t> displayProfile) {
    if (displayProfile.empty()) {
        return kInstrParameter;
    }
    return Match(colours, count,
                 Profile(cmsOpenProfileFromMem(
                     displayProfile.data(), static_cast<cmsUInt32Number>(displayProfile.size()))));
}

} // namespace hl::instr

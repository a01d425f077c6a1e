// The monochrome-photo tone LUT of generation E comes from the print-data plug-in's resource
// folder; arbitrary bytes must never make its block reader read past the resource's end, and a
// LUT it accepts goes through the tone curve, colour tone and ink limit to an answer. The first
// byte picks the tone record (colour tone, gamma, brightness, highlight point), the rest is the
// resource.
#include "FuzzCheck.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/omvo/OmvoToneE.h"

#include <cstdint>
#include <memory>
#include <vector>

using namespace hl::genE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0];
    // The rest in a buffer of its own size, so that any read past it is caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    auto adjust = std::make_unique<OMVO_ADJUST_INFO>();
    const ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag tone{
        (pick & 1) != 0 ? 30 : 0, (pick & 2) != 0 ? -40 : 0, (pick & 4) != 0 ? 440 : 220,
        (pick & 8) != 0 ? 25 : 0, 0, 0, 0, 0, (pick >> 4) & 1};
    adjust->tone = &tone;
    const int32_t version = (pick & 0x20) != 0 ? 5100 : 5000;
    const int32_t rc = set_lut_ver5(&adjust->lut, adjust.get(), file.data(), file.size(), version);
    hl::fuzz::Check(rc == kQzvOk || rc == kQzvBadLut);
    if (rc == kQzvOk) {
        hl::fuzz::Check(adjust->lut.columns <= kOmvoLutColumns && adjust->lut.rows <= kOmvoLutRows);
        const int32_t adjusted = QZVOmvoCmAdjustColor(&adjust->lut, adjust.get());
        hl::fuzz::Check(adjusted == kQzvOk || adjusted == kQzvBadLut ||
                        adjusted == kQzvBadArgument || adjusted == kQzvBadParameter);
    }
    return 0;
}

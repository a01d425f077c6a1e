// The band microweave generator's override text replaces its cycle table: whatever the text,
// the reader refuses it or the generator refuses the table or prints a page with it, never
// reading outside its tables or buffers and never looping without end.
#include "bandweave/BandWeave.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the resolution class, the dot mode and the line count.
    const uint8_t pick = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    hl::bw::BandWeaver weaver;
    if (hl::bw::ReadOverride(text, weaver.Tables().mwp2) != hl::pd::kPdOk) {
        return 0;
    }
    hl::bw::BwInit a;
    a.width = 24;
    a.hres = 720;
    a.vres = (pick & 1) ? 720 : 360;
    a.planes = 2;
    a.dotMode = (pick & 2) ? 15 : 0;
    a.weaveType = (pick & 4) ? 17 : 1;
    size_t written = 0;
    a.out = [&written](const uint8_t*, size_t n) {
        written += n;
        return true;
    };
    if (weaver.Init(a) != hl::pd::kPdOk) {
        return 0;
    }
    uint8_t* buffer = weaver.GetBuffer();
    const int32_t lines = 1 + (pick >> 3) * 8;
    for (int32_t i = 0; i < lines && buffer != nullptr; ++i) {
        for (int32_t k = 0; k < weaver.LineSize() * 2; ++k) {
            buffer[k] = uint8_t(i * 31 + k);
        }
        buffer = weaver.Out(buffer, 24);
    }
    weaver.Flush();
    return 0;
}

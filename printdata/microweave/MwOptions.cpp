// Options and values of a running microweave engine (MW_SetOption, MW_GetValue).
#include "microweave/MwEngine.h"
#include "microweave/MwInternal.h"

#include <cstdint>
#include <cstring>

namespace hl::mw {

// Changes single settings of a running engine by option code and copies single values out into a
// caller's buffer. Both functions answer 1 when done and 0 for a refusal, which covers a null
// engine and a code they do not handle. They work on the engine's own records, so an accepted
// option is seen by whatever reads those records next.
int32_t MW_SetOption(UNI_MW_GLOBAL* g, TAG_OPTION option, int32_t value) {
    if (g == nullptr) {
        return 0;
    }
    INIT_REC& ini = g->init;
    switch (option) {
    case kOptionCompTop:
        g->settings.comp_top = value != 0 ? 1 : 0;
        return 1;
    case kOptionLeftMargin:
        if (!g->settings.keep_line_state || g->settings.reverse_store || value < 0) {
            return 0;
        }
        return detail::MwSetupLeftOffset(uint32_t(value), ini,
                                         g->data[kStatusMicroweave].mask_count, g->cmd.cmd_sw6,
                                         g->settings.keep_line_state) == pd::kPdOk
                   ? 1
                   : 0;
    case kOptionFirstPrintable:
        ini.first_printable = value;
        return 1;
    case kOptionLineDots: {
        if (value < 0 || ini.bits_per_dot <= 0 || ini.bits_per_dot > 8) {
            return 0;
        }
        // Dots are rounded up to a multiple of 8 before they become bytes: 100 dots at 2 bits are
        // taken as 104, four to a byte, so 26 bytes. The 64-bit sum keeps a value near the int32_t
        // maximum from overflowing.
        const int64_t bytes = (int64_t(value) + 7) / 8 * 8 / (8 / ini.bits_per_dot);
        // A value the raster cannot hold is refused and leaves the setting as it was.
        if (bytes > ini.raster_bytes) {
            return 0;
        }
        g->cmd.line_bytes_used = int32_t(bytes);
        return 1;
    }
    default:
        return 0;
    }
}

int32_t MW_GetValue(UNI_MW_GLOBAL* g, TAG_VALUE value, void* out, int32_t size) {
    if (g == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    const INIT_REC& ini = g->init;
    auto put16 = [&](int32_t v) {
        if (size < 2) {
            return 0;
        }
        const int16_t w = int16_t(v);
        // Copying by bytes lets the caller's buffer have any alignment.
        std::memcpy(out, &w, 2);
        return 1;
    };
    switch (value) {
    case kValueTopOffset:
        return put16(ini.top_offset);
    case kValueExtraOffset:
        return put16(ini.extra_offset);
    case kValuePageRasters: {
        if (size < 4) {
            return 0;
        }
        const int32_t v = g->saved_page_rasters;
        std::memcpy(out, &v, 4);
        return 1;
    }
    case kValueModeCommand:
        return put16(ini.mode_cmds.bytes[0]);
    case kValueCommandCode:
        // The cast keeps the answer within 0 to 255, so a high bit in the code cannot make it
        // negative.
        return put16(uint8_t(ini.cmd_code_a));
    default:
        return 0;
    }
}

} // namespace hl::mw

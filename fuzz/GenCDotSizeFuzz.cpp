// Generation C reads the dot-size resources with its own ink codes, output types and index
// modes, and checks a calibration record by its own rules; arbitrary bytes must never make the
// readers, the completion or the thresholds crash or read out of bounds. The first byte picks
// the output type and the bits per dot, the rest is the resource (and the record).
#include "common/MemoryManager.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "gen-c/engine/DotSize.h"

#include <cstdint>
#include <memory>

using hl::genC::SmbTotalInfo;
using hl::pd::Ht2MemchkCL;

namespace {

struct Fixture {
    SmbTotalInfo info{};
    hl::genB::SMB_STRUCT_tag smb[9][3][512]{};
    uint32_t dot_rate[8][256][8]{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t pick = data[0];
    const int32_t output_type = pick % 13; // one past the last
    const int32_t bits = 1 + (pick >> 7);
    Ht2MemchkCL reset;
    auto f = std::make_unique<Fixture>();
    // The same bytes as a calibration record, read by this generation's rules (no tables yet,
    // so nothing is merged, but every check and table read runs).
    hl::genC::read_calib_data_400(&f->info, data + 1, size - 1);
    if (hl::genC::get_smb_from_resource(&f->info, data + 1, size - 1) != 0) {
        return 0;
    }
    if (hl::genB::trans_dotrate_to_output_bit_per_color(&f->info, bits) == 0 ||
        hl::genC::trans_other_color(&f->info, output_type) == 0) {
        return 0;
    }
    hl::genC::GetSmbInfo(&f->info, pick % 16);
    hl::genB::alt_set_color_smb_tbl(f->smb, f->dot_rate, &f->info, output_type, bits);
    return 0;
}

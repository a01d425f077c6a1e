// Dot-size, calibration and ink-ID resources come from the print-data plug-in's resource
// files and the job; arbitrary bytes must never make their readers crash or read out of
// bounds. The first byte picks the reader, the rest is the resource.
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "engine-b/halftone/InkId.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace hl::genB;

namespace {

struct Fixture {
    SmbTotalInfo info{};
    RateData rate{};
    CM_STRUCT cm{};
    LUT_STRUCT lut{};
    TYPE_IC_STRUCT ic{};
    uint8_t table[kIcMaxInks * 256]{};
    uint8_t grid[3 * 8]{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t pick = data[0];
    const uint8_t* res = data + 1;
    const size_t len = size - 1;
    Ht2MemchkCL reset;
    auto f = std::make_unique<Fixture>();
    switch (pick % 6) {
    case 0:
        if (get_smb_from_resource(&f->info, res, len) == 0) {
            trans_dotrate_to_output_bit_per_color(&f->info, 1 + pick / 128);
            trans_other_color(&f->info, pick % 17);
            GetSmbInfo(&f->info, pick % 16);
        }
        break;
    case 1:
        read_calib_data_400(&f->info, res, len);
        break;
    case 2: {
        SmbIdRcInfo cfg{};
        std::strcpy(cfg.name_a, "MW1");
        std::strcpy(cfg.name_b, "IS");
        cfg.out_type = pick % 17;
        cfg.out_bits = 1 + (pick >> 7);
        cfg.tag_num = 6;
        read_config_rc(&cfg, res, len);
        break;
    }
    case 3:
        read_rate_resource(&f->rate, res, len);
        break;
    default: {
        // Ink-ID states with a three-ink LUT of two nodes and three mounted inks.
        f->lut.outputs = 3;
        f->lut.grid_r = 2, f->lut.grid_g = f->lut.grid_b = f->lut.grid_k = 1;
        f->lut.data = f->grid;
        f->cm.lut = &f->lut;
        f->cm.version = 520;
        f->cm.ht_info.word[kHtOutputType] = 1;
        f->ic.cm = &f->cm;
        f->ic.lut = &f->lut;
        f->ic.id_table = f->table;
        f->ic.tag_ink_num = 3;
        f->ic.tag_rows = 4;
        f->ic.ink_set = 7;
        f->ic.id_type = 1;
        for (int32_t i = 0; i < kIcMaxInks; ++i) {
            f->ic.order[i] = static_cast<uint8_t>(i % 3);
        }
        const int32_t states[4] = {1, 2, 4, 10};
        f->ic.state = states[(pick >> 1) % 4];
        if (f->ic.state == 4) {
            f->ic.id_type = 2 + (pick >> 3) % 3;
        }
        f->ic.cur.count = f->ic.std.count = 3;
        f->ic.id_step = 1 + (pick >> 5) % 3;
        f->ic.upper = 20;
        int32_t next = 0;
        IcSetResource(&f->ic, res, len, &next);
        break;
    }
    }
    return 0;
}

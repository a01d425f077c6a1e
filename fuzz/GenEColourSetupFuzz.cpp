// The colour path set-up of the generation-E halftone library reads outside bytes: the colour
// LUT resource (tag directory), the calibration record and the colour identification data that
// the job passes, and the configuration and rate resources of the id correction. Arbitrary bytes
// must never make a reader go past the bytes given, and must give one of its codes. The first
// byte picks the reader (0 the LUT for colour output, 1 for black-only output, 2 the calibration
// record, 3 the configuration resource, 4 the rate resource), the rest is its input.
#include "FuzzCheck.h"
#include "common/MemoryManager.h"
#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/setup/QzvColourSetup.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace hl::genE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0] % 5;
    // The rest in a buffer of its own size, so that any read past it is caught.
    const std::vector<uint8_t> bytes(data + 1, data + size);

    hl::pd::Ht2MemchkCL handles;
    int32_t error = -1;
    MemManageBlock* memory = QZVCreateMemMgr(&error);
    hl::fuzz::Check(memory != nullptr);
    QzvColorInfo colours{};
    hl::fuzz::Check(QZVOutputColorCreate(&colours, 9, 0, 0) == kQzvOk);
    switch (pick) {
    case 0:
    case 1: {
        LutInfo lut{};
        GRAPH_STRUCT graph{};
        int32_t encoding = -1, spare = 0, code0 = -1;
        const uint8_t *colour = nullptr, *mono = nullptr, *gray = nullptr, *gamma = nullptr;
        ExtGrayTable* ext = nullptr;
        TagInfo tags{&encoding, &spare, &code0, &colour, &mono, &gray, &gamma, &ext};
        const int32_t rc = read_all_tag(&lut, &graph, &tags, pick == 0 ? 1 : 0, bytes.data(),
                                        bytes.size(), memory);
        hl::fuzz::Check(rc == kQzvOk || rc == kQzvBadLut || rc == kQzvAllocFailed);
        if (rc == kQzvOk && pick == 0 && colour != nullptr) {
            hl::fuzz::Check(lut.channels <= kLutMaxChannels && code0 < lut.channels);
            hl::fuzz::Check(colour >= bytes.data() && colour <= bytes.data() + bytes.size());
        }
        break;
    }
    case 2: {
        auto total = std::make_unique<SmbTotalInfo>();
        total->colour_count = colours.count;
        for (int32_t c = 0; c < colours.count; ++c) {
            total->colours[c].colour = colours.codes[c];
            for (int32_t k = 0; k < kSmbLevels; ++k) {
                total->colours[c].index[k] = 256 * k;
            }
        }
        int32_t applied = 0;
        const int32_t rc = qzv_smb_calibration(total.get(), &applied, bytes.data(), bytes.size(),
                                               &colours, memory);
        // An empty input is no record (a null pointer): nothing is applied.
        hl::fuzz::Check((rc == kQzvOk || rc == kQzvBadParameter) &&
                        applied == (bytes.data() != nullptr ? 1 : 0));
        break;
    }
    case 3: {
        auto info = std::make_unique<SmbIdCorrectInfo>();
        std::memcpy(info->first_name, "FIRST", 6);
        std::memcpy(info->second_name, "SECOND", 7);
        info->output_type = 9;
        info->output_bits = 2;
        info->value_count = 24;
        const int32_t rc = set_smb_config(info.get(), bytes.data(), bytes.size(), &colours);
        hl::fuzz::Check(rc == 0 || rc == 1 || rc == -1);
        for (const PrtIdOffset& o : info->colours) {
            hl::fuzz::Check(o.sizes >= 0 && o.sizes <= kSmbSizes);
        }
        break;
    }
    default: {
        auto rates = std::make_unique<RateData>();
        PrtIdOffset offsets[kMaxOutputColours] = {};
        for (PrtIdOffset& o : offsets) {
            o.sizes = 3;
            o.per_size = 1;
        }
        const int32_t rc = read_rate_resource(rates.get(), bytes.data(), bytes.size(), &colours,
                                              offsets);
        hl::fuzz::Check(rc == 0 || rc == 1);
        break;
    }
    }
    hl::fuzz::Check(QZVDeleteMemMgr(memory) == kQzvOk);
    return 0;
}

// Microweave resources come from the print-data plug-in's resource folder; arbitrary bytes must
// never make their readers crash or read past a resource's end. The first byte picks the reader,
// the rest is the resource; selector 10 runs the whole initialisation over the authored set with
// one resource (picked by the second byte) replaced.
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"
#include "mwgen/MwAuthoredSet.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

using namespace hl::mw;
namespace L = hl::mw::layout;

namespace {

// Serves resources from memory by number, so that one of them can be swapped before the whole
// initialisation reads the set. An absent number returns false and leaves the caller's vector as
// it was.
class Set : public MwResourceSource {
public:
    std::map<int32_t, std::vector<uint8_t>> files;
    bool get(int32_t number, std::vector<uint8_t>& out) const override {
        auto it = files.find(number);
        if (it == files.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
};

// Built anew for each input, so nothing a reader writes into the state carries over to the next
// run.
UNI_MW_GLOBAL freshState() {
    UNI_MW_GLOBAL g;
    g.init.h_res = 1440;
    g.init.v_res = 720;
    g.init.color_count = 8;
    g.init.bits_per_dot = 2;
    g.init.mw_select = 1;
    g.init.raster_count = 1000;
    g.init.page_rasters = 1000;
    g.init.nozzle_pitch = 8;
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes are taken before the resource starts, so an input of exactly two still runs its
    // reader, on an empty resource.
    if (size < 2) {
        return 0;
    }
    const uint8_t selector = data[0] % 11;
    const uint8_t arg = data[1];
    const std::span<const uint8_t> bytes(data + 2, size - 2);
    const MwValues v(bytes);
    UNI_MW_GLOBAL g = freshState();
    detail::ModeChoice choice;
    switch (selector) {
    case 0:
        detail::ReadDriverDependent(g, v);
        break;
    case 1:
        detail::ReadCommands(g.cmd, g.settings, v);
        break;
    case 2:
        g.init.key_layout = int16_t(arg % 17);
        detail::MatchKeyTable(g, v, choice);
        break;
    case 3: {
        int32_t mode = arg;
        g.init.index_scheme = arg & 1;
        detail::FoldModeIndex(g.init, v, mode);
        break;
    }
    case 4:
        choice.first_mode = arg % 8;
        detail::FillSinglePhase(g, v, nullptr, choice);
        break;
    case 5:
        choice.first_mode = arg % 8;
        detail::FillSixPhase(g, v, choice);
        break;
    case 6: {
        MWTPATTERN_REC p;
        detail::LoadPattern(v, arg % 8, p);
        break;
    }
    case 7:
        g.init.head_row = int16_t(arg % 8);
        // The cast makes half the range negative: an argument of 200 gives a slant of -56.
        g.init.slant = int8_t(arg);
        detail::ReadHeadOffsets(g.init, v);
        detail::ApplySlant(g.init, v);
        break;
    case 8: {
        MW_DATA_REC d;
        d.nzl_pol = 1;
        d.nzl_pol2 = arg & 0x40 ? 1 : 0;
        // The argument is split by bits: 0-1 give the overlap and 2-3 the mask count, both as
        // powers of two from 1 to 8, bit 6 sets nzl_pol2 and bit 7 the last parameter. So 0x46
        // gives overlap 4, mask count 2, nzl_pol2 1 and a last parameter of 1.
        d.overlap = 1 << (arg & 3);
        d.mask_count = 1 << ((arg >> 2) & 3);
        detail::BuildMaskTables(d, v, (arg & 0x80) ? 2 : 1);
        break;
    }
    case 9:
        detail::MatchKeyTable01(g, v, v, v, choice);
        break;
    default: {
        Set set;
        for (auto& f : hl::res::AuthoredMicroweaveSet()) {
            set.files[f.number] = f.bytes;
        }
        static constexpr int32_t kNumbers[] = {
            L::kModeTable,       L::kFeedPatterns, L::kMaskPatterns,   L::kMaskTables2Bit,
            L::kDriverDependent, L::kCommands,     L::kKeysManyColours};
        // Bit 7 of the same argument also picks the flags below; both halves of its range cover
        // all seven numbers, so each resource can meet either flag value. 128 % 7 is 2, the mask
        // patterns, with 0x2090.
        set.files[kNumbers[arg % std::size(kNumbers)]].assign(bytes.begin(), bytes.end());
        DRVDEP ctx;
        ctx.source = &set;
        UNI_MW_GLOBAL* engine = nullptr;
        const uint32_t flags = (arg & 0x80) ? 0x2090 : 0x90;
        if (MwInit2(&engine, 8, 1440, 720, 16, flags, 0, 400, 800, &ctx, nullptr)) {
            // The cap keeps a resource that yields a very long run of heads from stalling the
            // fuzzer.
            for (int i = 0; i < 64 && MWSetNextHead2(engine); ++i) {
            }
            MwEnd(engine);
        }
        break;
    }
    }
    return 0;
}

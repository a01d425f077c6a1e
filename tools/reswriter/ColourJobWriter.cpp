/*
 * Builds the numbered resources of one colour job from a spec. A single LUT-ID row names the other
 * resources by number and is written as text into resource 0; the tables it refers to are then
 * generated and stored under those same numbers. The main LUT comes in one of two formats, and the
 * additional LUT, matrix and source profile are made only when spec.full is set.
 */
#include "reswriter/ColourJobWriter.h"

#include "reswriter/DotSizeWriter.h"

#include <string>

namespace hl::res {

std::map<int32_t, Bytes> ColourJobResources(const ColourJobSpec& spec) {
    LutIdText t;
    LutIdRow row;
    row.lut_id = kColourJobMainLut;
    // The row names these three only when the later block under the same condition writes them, so
    // the two blocks have to change together.
    if (spec.full) {
        row.add_lut_res = kColourJobAddLut;
        row.matrix_res = kColourJobMatrix;
        row.src_profile_res = kColourJobSourceProfile;
    }
    row.smb_a = kColourJobDotSize;
    row.halftone = "HT_DITHER";
    row.media = "PLAIN";
    row.h_res = row.v_res = 720;
    row.doc_type = "DOC0";
    row.out_bit = spec.outBit;
    row.ht_id = spec.htId;
    t.rows.push_back(row);
    std::map<int32_t, Bytes> res;
    const std::string text = WriteLutIdText(t);
    res[0] = {text.begin(), text.end()};
    if (spec.format1) {
        Lut1 l;
        l.grid = NearIdentityGrid(spec.grid, 4);
        l.neutral_black.assign(static_cast<size_t>(spec.grid), 100);
        res[kColourJobMainLut] = WriteLut1(l);
    } else {
        Lut2 lut;
        lut.grid = NearIdentityGrid(spec.grid, static_cast<int32_t>(spec.inkCodes.size()));
        // An empty axis keeps the one NearIdentityGrid() made.
        if (!spec.axis.empty()) {
            lut.grid.axis_r = lut.grid.axis_g = lut.grid.axis_b = spec.axis;
        }
        lut.ink_codes = spec.inkCodes;
        lut.space = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
        res[kColourJobMainLut] = WriteLut2(lut);
    }
    if (spec.full) {
        res[kColourJobAddLut] = WriteAddLut(IdentityRgbGrid(spec.extraPoints));
        res[kColourJobMatrix] = WriteMatrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 100);
        SourceProfile prof;
        prof.points = spec.extraPoints;
        prof.mft2 = true;
        prof.grid = IdentityProfileGrid(spec.extraPoints);
        res[kColourJobSourceProfile] = WriteSourceProfile(prof);
    }
    res[kColourJobDotSize] = spec.dotSizeTable.empty()
                                 ? WriteSmbV0(FlatTable({100, 50, 20}, {10, 20, 40}))
                                 : spec.dotSizeTable;
    return res;
}

} // namespace hl::res

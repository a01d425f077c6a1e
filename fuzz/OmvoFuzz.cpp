// The monochrome-photo engine's resources come from the print-data plug-in's resource files
// (LUT-ID text, LUT, IC text, dot-size resources, dither matrix, dot-size id configuration,
// ink-ID resources) and its exported halftone data; arbitrary bytes must never make their
// readers crash or read out of bounds (generation C's tag reader and configuration form among
// them). The first byte picks the reader, the rest is the resource.
#include "common/MemoryManager.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "gen-c/omvo/OmvoSetup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

using namespace hl::genB;

namespace {

// One CM record and one halftone record for every input (the halftone record is large).
struct Records {
    std::unique_ptr<OMVO_CMM_STRUCT_tag> cm = std::make_unique<OMVO_CMM_STRUCT_tag>();
    OMVO_HT_STRUCT_tag* ht = static_cast<OMVO_HT_STRUCT_tag*>(std::calloc(1, sizeof(*ht)));
};

Records& records() {
    static Records r;
    return r;
}

void resetCm(OMVO_CMM_STRUCT_tag* cm) {
    std::memset(cm, 0, sizeof(*cm));
    cm->ht_type = 1;
    cm->color_mode = 7;
    cm->media = 1;
    cm->h_res = cm->v_res = 720;
    cm->bit_per_dot = 2;
    cm->output_type = 9;
    cm->duty_scale = 1024;
    std::memcpy(cm->ink_set, "PK", 3);
    cm->params = kOmvoDefaultTone;
}

void resetHt(OMVO_HT_STRUCT_tag* ht, uint8_t pick) {
    free_all_work_mem({ht->work, static_cast<size_t>(kOmvoWorkSlots)});
    std::memset(ht->work, 0, sizeof(ht->work));
    ht->dither_mask = nullptr;
    ht->ink_num = 8;
    ht->bit_per_dot = 1 + (pick >> 7);
    ht->ht_info.output_type = 9;
    ht->smb_rc_flag = 0;
    ht->smb_id_info = {};
    ht->smb_id_info.output_type = 9;
    ht->smb_id_info.raw_count = 6;
    std::memcpy(ht->smb_id_info.micro, "M1", 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t pick = data[0];
    const uint8_t* res = data + 1;
    const size_t len = size - 1;
    Ht2MemchkCL reset;
    Records& r = records();
    resetCm(r.cm.get());
    resetHt(r.ht, pick);
    switch (pick % 10) {
    case 0:
        if ((pick & 0x10) != 0) { // the longest lists and the last suiting row
            omvo_cm_get_lut_id(res, len, r.cm.get(),
                               OmvoLutIdRules{13, 257, 13, OmvoLutIdRow::kLastMatch});
        } else {
            omvo_cm_get_lut_id(res, len, r.cm.get());
        }
        break;
    case 1:
        if (omvo_cm_set_lut(res, len, &r.cm->lut.lut) == 0) {
            omvo_cm_translate_1d_lut(r.cm.get());
        }
        break;
    case 2:
        if ((pick & 0x10) != 0) {
            // Generation C's tag reader over the text.
            int32_t value = 0;
            hl::genC::get_sigle_digit(
                std::string_view(reinterpret_cast<const char*>(res), len), "ink_num", &value);
        } else {
            omvo_read_ic_std_id_rc(res, len, r.cm.get());
        }
        break;
    case 3:
        omvo_read_smb_resource_ic(res, len, 9, r.cm->smb_ic, r.cm->dot_weight_ic);
        break;
    case 4: {
        OMVO_SMB_STRUCT_tag w{};
        if ((pick & 0x10) != 0) {
            omvo_set_color_smb_tbl_ver3(res, len, &w, r.ht->smb_v3_src);
        } else {
            omvo_set_color_smb_tbl_ver4(r.ht, res, len, 9, true);
        }
        break;
    }
    case 5:
        omvo_set_dither_matrix(r.ht, res, len);
        break;
    case 6:
        omvo_read_dsdid_config(res, len, &r.ht->smb_id_info,
                               (pick & 0x10) != 0 ? OmvoIdsPerEntry::kOneOrMore
                                                  : OmvoIdsPerEntry::kOneOrTwo);
        break;
    case 7:
        if (omvo_read_new_ink_id_resource(res, len, &r.ht->ink_calib) == 0) {
            const int32_t measured[3] = {res[0], pick, 128};
            omvo_calc_coeff(&r.ht->ink_calib, measured, r.ht->ink_calib.entry[0].code);
        }
        break;
    case 8: {
        // The ink-ID curve over an IC set-up of every ink reading itself.
        OMVO_CMM_IC_STRUCT_tag& ic = r.cm->ic;
        ic.ink_num = 8;
        ic.id_row = 1;
        ic.mode = pick % 3;
        ic.sel[0] = ic.sel[1] = ic.sel[2] = {'n', 1};
        ic.id_step = 1 + pick % 4;
        ic.rank_upper = 255;
        for (int32_t l = 0; l < 8; ++l) {
            ic.cnv_row0[l] = ic.cnv_row1[l] = l;
            ic.std_id[0][l] = 50;
            r.cm->id_data.id_values[0][l] = 40 + 3 * l;
            r.cm->lut.lut.tone_table[8 * 255 + l] = static_cast<uint16_t>(65535 - l);
        }
        r.cm->id_data.id_count = 1;
        r.cm->dot_weight_ic[0] = r.cm->dot_weight_ic[1] = r.cm->dot_weight_ic[2] = 1;
        for (int32_t i = 0; i < 512; ++i) {
            r.cm->smb_ic[pick % 8][i] = {i, 2 * i, 3 * i};
        }
        omvo_cmm_ic_id(r.cm.get(), res, len);
        break;
    }
    default: {
        OMVO_HT_STRUCT_tag* imported = nullptr;
        if (OmvoInitFromHtData(&imported, res, len) == 0) {
            OmvoSetRRhHtData(imported, 720, 720, 0, 0, 64, 1, 0, 9);
            OmvoHalftoneDelete(imported);
        }
        break;
    }
    }
    resetHt(r.ht, pick);
    return 0;
}

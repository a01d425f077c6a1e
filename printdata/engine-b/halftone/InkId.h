// Ink-ID conversion of the colour engine: the mounted ink IDs of the job against the standard
// IDs of the resources pick per-ink curves that are applied to every ink value of the LUT.
//
// Resources: 980 the ink order, 990 the ink-ID data (byte form, or the text form "zzzz" +
// <ic_data>), then the LUT-ID text or the dot-size resource when the kind asks for them, last
// the ID table. Every reader is bounded; malformed data is refused with kStatusBadResource.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

inline constexpr int32_t kTagInkIds = 512;
inline constexpr int32_t kTagInkIdWeights = 513;
inline constexpr int32_t kInkOrderRes = 980;
inline constexpr int32_t kInkIdDataRes = 990;
inline constexpr int32_t kIcMaxInks = 20;

struct ID_DATA {
    int32_t count;
    int32_t rows;
    uint8_t id[4][kIcMaxInks];
};

struct TYPE_IC_STRUCT {
    void* self_handle;
    int32_t state; // 0 done, 1 order, 2 ID data, 3 LUT-ID text, 4 dot sizes, 10 ID table
    CM_STRUCT* cm;
    LUT_STRUCT* lut;
    int32_t ink_set;
    uint8_t order[kIcMaxInks];
    int32_t tag_ink_num;
    int32_t tag_rows;
    uint8_t tag_id[4][kIcMaxInks];
    ID_DATA cur;
    int32_t id_cols;
    int32_t id_row_num;
    uint8_t res_id[4][kIcMaxInks];
    ID_DATA std;
    uint8_t level_id[kIcMaxInks][256];
    int32_t weight[3];
    int32_t id_type; // 1 single, 2 dual, 3 smbrate2, 4 smbrate
    int32_t cnv_set;
    uint8_t cnv[kIcMaxInks][2];
    uint8_t* id_table;
    int32_t fid_row;
    uint8_t tag_weight[5];
    uint8_t fid[5];
    int32_t id_step;
    int32_t nc_range;
    int32_t lowest;
    int32_t upper;
    int32_t lower;
    int32_t cnv_count; // mapping pairs read from color_cnv
};

int IcNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next,
          TYPE_IC_STRUCT** ic);
int IcSetResource(TYPE_IC_STRUCT* ic, const uint8_t* res, size_t len, int32_t* next);
int IcDelete(TYPE_IC_STRUCT* ic);

// Text form. `text` holds `len` bytes; reading starts at `start`.
int read_ic_data(TYPE_IC_STRUCT* ic, const char* text, size_t len, size_t start);
int check_end_tag(const char* text, size_t len, const char* name);
int ic_comp_word(const char* word, const char* text, size_t len);

void set_id_agv50(uint8_t* out, const uint8_t* row, int32_t n);
void set_id_im(uint8_t* out, const uint8_t* row, int32_t n);
// Weighted per-level IDs of the smbrate kinds from three rates and dot sizes per level.
void waight_rate_smb_id(TYPE_IC_STRUCT* ic, const int32_t (*rates)[3], const int32_t sizes[3],
                        int32_t upper_limit, int32_t lower_limit);

} // namespace hl::genB

// Dot-size calibration and correction: before the halftone uses the dot-size tables of
// QzvDotSize.h, their per-colour index tables are rewritten either by the job's calibration
// record (per-ink correction curves, option tag 560) or, without one, by the colour
// identification data (option tag 514) through the rate resource and configuration resource 991.
// Also the SML correction record the halftone set-up keeps beside its tables.
//
// Outside bytes (the calibration record, the identification data, both resources) are read only
// within their stated lengths.
#pragma once

#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvMemory.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kIdConfigResource = 991;
inline constexpr int32_t kCorrectionColours = 12;
inline constexpr int32_t kIdMaxValues = 254;
inline constexpr int32_t kNoCorrection = 255; // colour slot: leave the colour alone

// The two correction parameters MrhtInit hands unchanged to the path set-ups.
struct BrsParam {
    int32_t value[2];
};

// What QZVCmm hands the correction: the rate resource (-1 none), the two option blocks with their
// byte counts, the print mode's two names, the output colours and two words of HT_INFO.
struct SMB_CORRECT_PARAM {
    int32_t rate_resource;
    const uint8_t* colour_id; // tag 514, or null
    size_t colour_id_length;
    const uint8_t* calibration; // tag 560, or null
    size_t calibration_length;
    const char* first_name;  // 16 bytes
    const char* second_name; // 16 bytes
    const QzvColorInfo* colours;
    int32_t output_type;
    int32_t output_bits;
};

struct SmbIdxModData {
    int32_t shift; // fixed-point shift of the correction values (4 calibration, 8 id correction)
    int32_t slots[kCorrectionColours]; // colour code per output position, kNoCorrection: none
    int32_t tables[kCorrectionColours][kSmbLevels];
    int32_t scratch[kSmbLevels];
};

// Identification positions of one output colour: per dot size up to two positions in the list.
struct PrtIdOffset {
    int32_t sizes;
    int32_t per_size; // 1 or 2
    int32_t positions[kSmbSizes][2];
};

inline constexpr int32_t kRateWordsPerColour = 1536;
struct RateData {
    int32_t format; // 0 tables of 256 per size, 1 a segment (x0, y0, x1, y1) per size
    int32_t colours[kMaxOutputColours][kRateWordsPerColour];
};

struct SmbIdCorrectInfo {
    char second_name[16];
    char first_name[16];
    int32_t output_type;
    int32_t output_bits;
    int32_t value_count;
    int32_t values[kIdMaxValues];
    PrtIdOffset colours[kMaxOutputColours];
    RateData rates;
    SmbIdxModData corrections;
};

struct BrsInfData {
    BrsParam param;
    int32_t zero;
    int32_t* tables[kMaxOutputColours]; // 256 values each
    LutColorCode codes[kMaxOutputColours];
    int32_t count;
    int32_t* extra; // one zero per colour
};

// The SML correction record: the per-colour tables the band reads (8.8 dot-size levels of each
// 8-bit ink value, refreshed by QZVGetBrsModifyData before each band) and their source.
struct SML_CORRECT_INFO {
    int32_t tables[kMaxOutputColours][kSmbLevels];
    BrsInfData* brs;
};

// Calibration first (a record given is applied or refused, and then no id correction runs),
// else the id correction over 256 rows. 0; kQzvBadParameter for a calibration record or
// identification data that fails its checks; kQzvBadIdConfig, kQzvBadRateResource; memory and
// resource codes.
int32_t QZVCmCorrectSMB(SmbTotalInfo* total, const SMB_CORRECT_PARAM* param,
                        MemManageBlock* memory, ResManageInfo* resources);
// *applied = 1 when a record was given. 0 (also for no record); kQzvBadParameter for a record
// whose size, version, step count, type, ink count or table offsets do not hold within `length`.
int32_t qzv_smb_calibration(SmbTotalInfo* total, int32_t* applied, const uint8_t* record,
                            size_t length, const QzvColorInfo* colours, MemManageBlock* memory);
// 0, or -1 for a shift above 8.
int32_t merge_smb_correction(CC2SmbData* records, SmbIdxModData* mod, int32_t colour_count);
int32_t qzv_smb_id_correction(SmbTotalInfo* total, const SMB_CORRECT_PARAM* param,
                              MemManageBlock* memory, ResManageInfo* resources, int32_t rows);
// 0 configured, 1 no correction, -1 a bad resource.
int32_t set_smb_config(SmbIdCorrectInfo* info, const uint8_t* bytes, size_t length,
                       const QzvColorInfo* colours);
// 0, or 1 for a bad resource.
int32_t read_rate_resource(RateData* rates, const uint8_t* bytes, size_t length,
                           const QzvColorInfo* colours, const PrtIdOffset* offsets);
// The ink amount of an 8.8 level code with a factor per size (65,536 = 1), unsigned 32-bit.
uint32_t calc_smb_weight(int32_t level, const SmbBasicInfo* table, const int32_t* factors,
                         int32_t rows);
// The number of `name` in a name list (count byte, entries of length byte, name, number byte);
// 254 when absent or when the list passes `length`.
int32_t read_config_rc_ver2_get_no(const uint8_t* list, size_t length, const char* name);
// 0 when the length is 6 and the data begins 2, 0, 1, else 1.
int32_t config_rc_chg_order(int32_t length, const uint8_t* data);

// kQzvBadArgument for a missing argument or a colour count outside 1..10; memory codes.
SML_CORRECT_INFO* QZVSetSmlCorrectInfo(const SmbTotalInfo* total, const BrsParam* param,
                                       MemManageBlock* memory, int32_t* error);
// Copies the colour tables into `out` in colour order; nothing for a null argument; 0.
int32_t QZVGetBrsModifyData(const BrsInfData* brs, int32_t (*out)[kSmbLevels], int32_t count);

} // namespace hl::genE

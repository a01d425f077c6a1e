// Records of the universal microweave engine: the engine state of one job and everything it
// holds. The engine spreads the halftoned rasters of a page over the passes of a print head
// whose nozzles stand `nozzle_pitch` rasters apart; these records carry the print mode, the pass
// plan of every process status, the nozzle masks and the planner's state. Field order and names
// follow the engine's record definitions; owned arrays are standard containers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace hl::mw {

// Colour definition of a job (valid: 0, 1, 2, 3, 7, 8).
using TAG_COLOR_DEF = int32_t;
// Paper type of a job (matched against the print-mode keys).
using TAG_PAPER_TYPE_DEF = int32_t;
// Microweave selection: 0 none, 1 microweave, 2 the second microweave kind.
using TAG_SEL_MICROWEAVE = int32_t;

// Process statuses: the phases a page is printed in, each with its own pass and nozzle record.
enum ENM_PROC_STATUS : int32_t {
    kStatusFirstHeader = 0, // top of the page, six-phase layout only
    kStatusHeader = 1,
    kStatusMicroweave = 2,
    kStatusFooter = 3,
    kStatusExtended = 4,
    kStatusSecondMicroweave = 5,
};
inline constexpr int kStatusCount = 6;

// Nozzle regions of a head, from the top.
enum ENM_POL2 : int32_t {
    kRegionTop = 0,
    kRegionNormal = 1,
    kRegionBottom = 2,
    kRegionOwn = 3, // conversion target: the region of the code itself
};

// How the feed after a pass is found (`feed_kind`).
enum FeedKind : int32_t {
    kFeedOne = -1,
    kFeedThree = -2,
    kFeedFive = -3,
    kFeedMicroweave = -4,  // statuses 1, 3: status 2's feed; statuses 2, 4: their `nzl_main`
    kFeedPattern = -5,     // the status's feed pattern
    kFeedOverlapStep = -6, // 1 at every overlap-th pass, else 0
    kFeedEarlier = -7,     // the nearest earlier status with passes
    kFeedNozzleMain = -8,  // the status's `nzl_main`
    kFeedNone = -9,        // 0; as the header's kind: no header
    kFeedLater = -11,      // the nearest later status with passes
    kFeedNoneAlt = -12,    // 0; as the header's kind: no header
};

inline constexpr int32_t kPassesToPageEnd = 0xFFFFFF; // pass count: until the page ends
inline constexpr int32_t kPassCountToDerive = -100;
inline constexpr int32_t kEndRuleSearch = 100;   // footer placed by the coverage search
inline constexpr int32_t kNoRangeStart = 0x7FFF; // `range_c` when the key gives none
inline constexpr int32_t kBandComputeNotPrinted = -13;
inline constexpr int kMaxColors = 12;
inline constexpr int kMaxPositions = 254; // simulated head positions of one status
inline constexpr int kMaxCoverage = 255;  // targets of a coverage search

// Flag-word bits of MwInit2.
enum MwFlag : uint32_t {
    kFlagModeVariant = 0x1,
    kFlagReverseStore = 0x4,
    kFlagPaperBit3 = 0x8,
    kFlagMicroweave = 0x10,
    kFlagMicroweave2 = 0x20,
    kFlagTwoBitsPerDot = 0x80,
    kFlagPaperBit8 = 0x100,
    kFlagPaperBit9 = 0x200,
    kFlagSixPhase = 0x400,
    kFlagNoOutput = 0x800,
    kFlagAnyPaper = 0x1000,
    kFlagPaperBit13 = 0x2000,
    kFlagSixPhaseB = 0x4000,
    kFlag15 = 0x8000,
};

struct SETTING_REC {
    uint8_t reverse_store = 0;
    int16_t roll_paper = 0;
    uint8_t comp_top = 0;
    uint8_t comp_mode = 0;
    uint8_t partial_page = 0;
    uint8_t page_end = 0;
    uint8_t keep_line_state = 0;
    uint8_t send_page_end = 0;
    int32_t status_limit = 0;
    uint8_t no_output = 0;
    int16_t cmd_code_b = 0;
    uint8_t any_paper = 0;
    uint8_t hot_continue = 0;
    uint8_t has_hshift = 0;
    int32_t skip_blank = 0;
    uint8_t range_flag = 0;
};

struct MWTFIRMMASK_REC {
    int16_t id = -1;
    uint16_t length = 0;
    std::vector<uint8_t> bytes;
};

struct CMD_SETTING_REC {
    int32_t cmd_kind = 0;
    uint8_t cmd_sw2 = 0;
    uint8_t cmd_sw1 = 0;
    uint8_t cmd_sw3 = 0;
    uint8_t cmd_sw4 = 0;
    uint8_t cmd_sw5 = 0;
    uint8_t cmd_sw6 = 0;
    int16_t cmd_val7 = 0;
    uint8_t cmd_sw9 = 0;
    int16_t cmd_val8 = 0;
    int32_t line_bytes_used = 0;
    uint8_t cmd_sw10 = 0;
    int32_t cmd_val11 = 0;
    int16_t cmd_extra = -1;
    MWTFIRMMASK_REC firm_mask;
};

struct TAG_SelectMWMode2 {
    int16_t count = 0;
    std::array<uint8_t, 16> bytes{};
};

struct INIT_REC {
    TAG_COLOR_DEF color_def = 0;
    TAG_PAPER_TYPE_DEF paper_type = 0;
    uint16_t h_res = 0;
    uint16_t v_res = 0;
    TAG_SEL_MICROWEAVE mw_select = 0;
    uint16_t mode_variant = 0;
    int16_t cmd_code_a = 0;
    int16_t top_offset = 0;
    int16_t extra_offset = 0;
    int32_t left_margin = 0;
    int32_t raster_bytes = 0;
    int32_t raster_count = 0;
    int32_t page_rasters = 0;
    int32_t color_count = 0;
    int32_t bits_per_dot = 1;
    int32_t nozzle_pitch = 1;
    int32_t raster_pad = 0;
    int32_t raster_tail = 0;
    int32_t rest_rasters = 0;
    TAG_SelectMWMode2 mode_cmds;
    int32_t line_pad = 0;
    uint32_t left_offset = 0;
    int32_t index_scheme = 1;
    int32_t page_rasters_copy = 0;
    uint8_t six_phase = 0;
    int32_t init_kind = 0;
    int32_t header_shift = 0;
    int32_t first_printable = 0;
    int16_t key_layout = 0;
    int16_t head_row = -1;
    std::array<int32_t, kMaxColors> color_offset{};
    std::array<int32_t, kMaxColors> color_order{};
    int32_t slant = 0;
    int16_t required_mode = -1;
    int32_t hdata_base = 0;
    std::array<int32_t, kMaxColors> hshift{};
    int32_t hshift_res = 0;
    int32_t hshift_max = 0;
    int32_t first_pos_parity = 0;
    int32_t appended_a = 0;
    int32_t appended_b = 0;
    int32_t bottom_trim = 0;
    int16_t range_a = 0;
    int16_t range_b = 0;
    int16_t range_c = kNoRangeStart;
    uint8_t range_d = 0;
    uint8_t six_phase_b = 0;
    uint16_t extra_top = 0;
    int32_t range_e = 0;
    uint16_t flag15 = 0;
};

struct MWTPATTERN_REC {
    int32_t id = -1;
    int32_t count = 0;
    std::vector<uint16_t> values; // `count` values
};

struct MWTPROC_REC {
    int32_t status = 0;
    int32_t start_pos = 0;
    int32_t pass_count = 0;
    int32_t feed_kind = 0;
    MWTPATTERN_REC feed_pattern;
    MWTPATTERN_REC mask_pattern;
    int32_t end_rule = 0;
    int32_t feed_source = 0;
    std::array<int32_t, 256> positions{};
    int32_t position_count = 0;
    int32_t pos_limit = 0;
    int32_t raster_limit = 0;
};

// How a table treats the dots of its source byte when all it does is move them: dot k (bits
// [bits * k, bits * (k + 1)) of the byte, counted from the low bit) lands whole at bit to[k] of
// the output byte, or is dropped (-1). `plain` is false for a table that does more than that;
// a plain table equals the OR of its moved dots for every byte, so the dots can be moved with
// shifts and masks, many bytes at a time, instead of looked up one byte at a time.
// The moves of a plain table, worked out once with it, by shift: the first `moves` entries of
// `shift` (negative: to the left) and `mask` (the output bits the dots of that shift land on),
// one per distinct shift.
struct MwDotMoves {
    bool plain = false;
    int8_t bits = 0;
    std::array<int8_t, 8> to{};
    int8_t moves = 0;
    std::array<int8_t, 8> shift{};
    std::array<uint8_t, 8> mask{};
};

// The dot-mask lookup tables of one nozzle record: three sets of 8 x 8 tables of 256 bytes
// (set 0 as read, set 1 ANDed with the even dots, set 2 with the odd dots). A table is an
// offset into `bytes`, -1 when absent, so that copying the record keeps it valid; `moves` holds
// each table's dot moves by its offset / 256 (empty when they were not worked out).
struct MwMaskTables {
    std::vector<uint8_t> bytes;
    std::array<std::array<std::array<int32_t, 8>, 8>, 3> offset = emptyOffsets();
    std::vector<MwDotMoves> moves;

    const uint8_t* table(int set, int row, int column) const {
        int32_t o = offset[set][row][column];
        return o < 0 ? nullptr : bytes.data() + o;
    }
    // The dot moves of a table, null when not known.
    const MwDotMoves* movesOf(const uint8_t* t) const {
        const size_t at = size_t(t - bytes.data()) / 256;
        return at < moves.size() && size_t(t - bytes.data()) % 256 == 0 ? &moves[at] : nullptr;
    }
    static std::array<std::array<std::array<int32_t, 8>, 8>, 3> emptyOffsets() {
        std::array<std::array<std::array<int32_t, 8>, 8>, 3> o{};
        for (auto& set : o) {
            for (auto& row : set) {
                row.fill(-1);
            }
        }
        return o;
    }
};

struct MW_DATA_REC {
    int32_t nzl_main = 0;
    int32_t nzl_pol = 0;
    int32_t nzl_skip = 0;
    int32_t nzl_spare = 0;
    int32_t nzl_pol2 = 0;
    int32_t nzl_interval = 0;
    int32_t mask_count = 0;
    int32_t overlap = 0;
    int32_t overlap_set = -1;
    int32_t mode_index = 0;
    int32_t mask_count_set = -1;
    MwMaskTables masks;
};

struct STATUS_REC {
    int32_t pass_no = -1;
    int32_t cur_status = 0;
    int32_t pass_in_status = -1;
    int32_t status_word3 = 0;
    int32_t last_raster = 0;
    // The reason of the last failure (pd::kMwErrNone ..., common/PdError.h), written only by
    // the engine's entries, through pd::ToMwStatus.
    int32_t error = 0;
    int32_t status_word6 = 0;
    uint8_t page_cmds_sent = 0;
    uint8_t advance_pending = 0;
    uint8_t pass_printed = 0;
    int32_t head_pos = 0;
    int32_t next_pos = 0;
};

// RASTERIDX_REC entry flags.
inline constexpr uint16_t kEntryFree = 0x1;      // the entry may be taken for another raster
inline constexpr uint16_t kEntryInMemory = 0x2;  // the data lies in memory, else in the spill file
inline constexpr uint16_t kEntryOwnsBlock = 0x4; // the entry owns the memory block at its data

// One raster of the page in the raster buffer (all colours).
struct RASTERIDX_REC {
    int32_t raster = 0;
    int32_t taken = -1;
    uint16_t mask_fill = 0; // masks of the passes that printed it; 0xFFFF: nothing more to print
    uint16_t entry_flags = 0;
    uintptr_t data = 0;
    std::array<int32_t, kMaxColors> left_blank{};
    std::array<int32_t, kMaxColors> right_blank{};
    std::array<uint8_t, kMaxColors> empty{};
    std::array<uint8_t, kMaxColors> done{};
};

// NOZZLE_REC flag bits.
inline constexpr uint16_t kNozzleBlank = 0x1;    // prints nothing in this pass
inline constexpr uint16_t kNozzleComplete = 0x2; // this pass completes the raster

struct NOZZLE_REC {
    int32_t index = 0;
    int32_t raster = 0;
    uint16_t flags = 0;
    uint16_t mask = 0;
    RASTERIDX_REC* buffer = nullptr;
};

struct HEAD_REC {
    int32_t position = 0;
    int32_t nozzle_count = 0;
    int32_t left_trim = 0;
    int32_t right_trim = 0;
    std::vector<NOZZLE_REC> nozzles;
    int32_t pass_mask = 0xFFFF;
    int32_t band_bytes = 0;
    uint8_t compress = 0;
};

// Parameter block of MW_INIT_REC; kind 0 reads only the first two fields.
struct MW_INIT_PARAM {
    int32_t page_rasters = 0;
    int16_t required_mode = -1;
    const char* hshift_text = nullptr; // may be null
    const int8_t* slant = nullptr;     // may be null
};

struct MW_INIT_REC {
    int32_t kind = 0;
    MW_INIT_PARAM* param = nullptr;
};

// Resources handed from memory instead of the resource folder (a host that holds them, tests).
class MwResourceSource {
public:
    virtual ~MwResourceSource() = default;
    // The whole content of resource `number`, or false when there is none.
    virtual bool get(int32_t number, std::vector<uint8_t>& out) const = 0;
};

// The host's resource context.
struct DRVDEP {
    char res_dir[1024] = {};
    std::FILE* spool = nullptr;
    int32_t reserved = 0;
    int32_t res_folder = 3000;
    const MwResourceSource* source = nullptr; // when set, resources come from it
};

// The raster buffer as the planner sees it: where a raster is held, and the page-start reset.
class MwRasterIndex {
public:
    virtual ~MwRasterIndex() = default;
    // The entry holding `raster`, or null when the raster is not (or no longer) buffered.
    virtual RASTERIDX_REC* find(int32_t raster) = 0;
    // Page start: every entry becomes free.
    virtual void markAllFree() = 0;
};

struct MwBandRange {
    uint8_t active = 0;
    int32_t first_pos = 0;
    int32_t not_printed = 0;
    int32_t length = 0;
};

// Lines handed to MwWrite2. The short form: six planes, then the four numbers.
struct tagInputRaster {
    const uint8_t* planes[6] = {};
    int32_t lead_bytes = 0;
    int32_t line_bytes = 0;
    int32_t first_raster = 0;
    int32_t line_count = 0;
};
// The full form: zero bytes before every stored line, bytes of one line of one plane (also the
// distance between two lines of a plane), the first raster number, the line count, twelve planes.
struct INPUT_RASTER_2 {
    int32_t lead_bytes = 0;
    int32_t line_bytes = 0;
    int32_t first_raster = 0;
    int32_t line_count = 0;
    const uint8_t* planes[kMaxColors] = {};
};
enum InputRasterKind : int32_t { kInputShort = 0, kInputFull = 1 };
struct INPUT_RASTER_PARAM {
    int32_t kind = kInputFull;
    const void* block = nullptr; // tagInputRaster for kind 0, INPUT_RASTER_2 for kind 1
};

// Options of MW_SetOption and values of MW_GetValue.
enum TAG_OPTION : int32_t {
    kOptionCompTop = 0,
    kOptionLeftMargin = 1,
    kOptionFirstPrintable = 2,
    kOptionLineDots = 3,
};
enum TAG_VALUE : int32_t {
    kValueTopOffset = 0,
    kValueExtraOffset = 1,
    kValuePageRasters = 2,
    kValueModeCommand = 3,
    kValueCommandCode = 4,
};

// The engine state of one job.
struct UNI_MW_GLOBAL {
    SETTING_REC settings;
    CMD_SETTING_REC cmd;
    std::array<uint16_t, 2> alt_mask{};
    std::array<MWTPROC_REC, kStatusCount> proc;
    std::array<MW_DATA_REC, kStatusCount> data;
    STATUS_REC status;
    INIT_REC init;
    std::unique_ptr<HEAD_REC> head;
    int32_t raster_capacity = 0;
    MwRasterIndex* raster_index = nullptr;       // set by the raster buffer
    std::unique_ptr<MwRasterIndex> raster_store; // the raster buffer the engine owns
    std::array<int32_t, 32> ring_words{};        // -1 at every page start
    DRVDEP* res_ctx = nullptr;
    std::array<MWTPROC_REC, kStatusCount> saved_proc;
    int32_t saved_raster_count = 0;
    int32_t saved_page_rasters = 0;
    MWTPATTERN_REC saved_feed3;
    MWTPATTERN_REC saved_feed5;
    bool saved_feed5_valid = false;
    MwBandRange band;
    std::vector<uint8_t> line_buffer;
    std::vector<uint8_t> raster_buffer;
    std::vector<uint8_t> blank_buffer;
    // Runs body(0) .. body(count - 1), possibly at the same time on other threads, and returns
    // when all have run; empty: one after the other on the caller's thread. The colour bands of
    // a pass are prepared through it.
    std::function<void(int32_t count, const std::function<void(int32_t)>& body)> parallel;
    // The colour bands of the current pass, prepared before they are sent (MwBandOutput.cpp).
    std::shared_ptr<void> colour_work;
};

} // namespace hl::mw

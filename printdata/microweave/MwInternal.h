// Operations shared by the engine's set-up, planner, mask and footer sources.
#pragma once

#include "common/PdError.h"
#include "microweave/MwEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hl::mw::detail {

// A resource read through the context: its bytes and the value view over them.
struct Resource {
    std::vector<uint8_t> bytes;
    MwValues values() const { return MwValues(bytes); }
};
// The whole content of resource `number` ("%s/%d/%d.bin" below `res_dir`, or from the context's
// source), or nullopt when it is missing.
std::optional<Resource> LoadResource(const DRVDEP* ctx, int32_t number);

// What the print-mode keys give beyond the records.
struct ModeChoice {
    int32_t first_mode = 0;
    int32_t second_mode = -1;
    int32_t band_not_printed = -1;
    int32_t firm_mask_id = -1;
};

// Resource readers (each checks the resource's length before it indexes): kPdOk;
// kPdMissingResource for a resource that is short or malformed (a row past its end, an unknown
// kind, a pattern or row it names that is not there), kPdInvalid when no row of a key, fold or
// six-phase table matches the job.
pd::PdCode ReadDriverDependent(UNI_MW_GLOBAL& g, MwValues v);
pd::PdCode ReadCommands(CMD_SETTING_REC& c, SETTING_REC& s, MwValues v);
pd::PdCode MatchKeyTable(UNI_MW_GLOBAL& g, MwValues v, ModeChoice& choice); // tables 00 and XX
pd::PdCode MatchKeyTable01(UNI_MW_GLOBAL& g, MwValues keys, MwValues lines, MwValues sets,
                           ModeChoice& choice);
pd::PdCode FoldModeIndex(INIT_REC& ini, MwValues v, int32_t& mode);
pd::PdCode FillSinglePhase(UNI_MW_GLOBAL& g, MwValues modes, const DRVDEP* ctx, ModeChoice& choice);
pd::PdCode FillSixPhase(UNI_MW_GLOBAL& g, MwValues v, const ModeChoice& choice);
pd::PdCode LoadPattern(MwValues v, int32_t id, MWTPATTERN_REC& out);
pd::PdCode LoadFirmMask(MwValues v, int32_t id, MWTFIRMMASK_REC& out);
pd::PdCode ReadHeadOffsets(INIT_REC& ini, MwValues v);
pd::PdCode ApplySlant(INIT_REC& ini, MwValues v);
// The mask tables of a nozzle record; also kPdInvalid for an overlap and mask count that have
// no tables.
pd::PdCode BuildMaskTables(MW_DATA_REC& d, MwValues v, int32_t bits_per_dot);
void DeriveOverlap(MW_DATA_REC& d, int32_t paper_type);

// The print-mode choice (keys, folding, table fill) of the initialisation: a reader's code, or
// kPdMissingResource when a resource it reads is missing.
pd::PdCode ChooseMode(UNI_MW_GLOBAL& g, const DRVDEP* ctx, ModeChoice& choice);

// The one place the engine's entries fill the status word (STATUS_REC::error): a failure whose
// code has a word of its own (pd::ToMwStatus) writes it; success and a failure without one
// leave the word as it is. 1 for kPdOk, else 0.
inline int32_t Answer(UNI_MW_GLOBAL& g, pd::PdCode code) {
    if (pd::ToMwStatus(code) != pd::kMwErrNone) {
        g.status.error = pd::ToMwStatus(code);
    }
    return code == pd::kPdOk ? 1 : 0;
}

// The code of the first of `steps` (callables answering a PdCode, run in order until one
// fails), or kPdOk.
template <typename... Steps>
pd::PdCode FirstFailure(Steps&&... steps) {
    pd::PdCode code = pd::kPdOk;
    (void)(((code = steps()) == pd::kPdOk) && ...);
    return code;
}

// Planner. Each answers kPdOk or the reason of its failure: kPdMwFeed for a feed rule that fails
// (an unknown kind, a loop between statuses, a sum beyond 32 bits), kPdMwNoPass when no status
// is left, kPdMwHead when no microweave start covers the header; kPdFailure for a plan that
// cannot be made otherwise (a simulation or mask remap out of its bounds); the set-up also a
// pattern reader's code (kPdMissingResource).
pd::PdCode Feed(UNI_MW_GLOBAL& g, int32_t status, int32_t pass, int32_t& feed);
pd::PdCode FeedSum(UNI_MW_GLOBAL& g, int32_t status, int32_t first, int32_t end, int32_t& sum);
pd::PdCode Simulate(UNI_MW_GLOBAL& g, int32_t status, int32_t first_pass);
bool CoverageHolds(const UNI_MW_GLOBAL& g, std::span<const int32_t> targets,
                   std::span<const int32_t> candidates);
int32_t HeadSpan(const MW_DATA_REC& d);
int32_t NozzleTotal(const MW_DATA_REC& d);
int32_t LargestOffset(const INIT_REC& ini);
pd::PdCode SetUpPassRecords(UNI_MW_GLOBAL& g, const DRVDEP* ctx, const ModeChoice& choice);
pd::PdCode SetUpLimits(UNI_MW_GLOBAL& g);
pd::PdCode Advance(UNI_MW_GLOBAL& g, int32_t position);
// The step to the next pass (MWSetNextHead2), with a failure that has no word of its own read
// as kPdMwFeed.
pd::PdCode NextPass(UNI_MW_GLOBAL& g);
// The head of the current pass placed and its nozzles assigned (MWGetCurrentHead2): kPdOk,
// kPdMwNoPass or kPdMwWaitData when blank skipping finds no raster ahead (at and before the
// page end), kPdMwHead when the nozzles cannot be assigned.
pd::PdCode PlaceHead(UNI_MW_GLOBAL& g);

// Masks: kPdOk, kPdFailure for a mask code, pattern or remap the tables cannot give, or the
// planner's code of a feed they look ahead with.
pd::PdCode AssignNozzles(UNI_MW_GLOBAL& g);
// The vectors the dot division moves dots with: none (a table lookup per byte), 128-bit or
// 256-bit ones; the widest this build and processor offer.
enum class MaskVectors { None, Vector128, Vector256 };
MaskVectors WidestMaskVectors();
// MWBitMask with vectors no wider than `widest` (so that each form can be compared with the
// tables); the same bytes and results whatever `widest` is.
int32_t BitMaskWith(MaskVectors widest, const uint8_t* src, uint8_t* dst, uint16_t code,
                    int32_t* count, const MW_DATA_REC* d, int32_t bits_per_dot);

// The dots of a group of source bytes that go to one output byte, moved by shifts and masks:
// the output is the OR of (group >> shift) & mask (a negative shift moves left), the group's
// bytes read as one little-endian word.
struct MoveTerm {
    int32_t shift;
    uint32_t mask;
};
// The moves of a whole group (its bytes' shifts counted from the group's lowest byte).
struct GroupMoves {
    std::array<MoveTerm, 32> terms; // the first `count` set
    int32_t count = 0;
};
// The moves of a group of at most 4 bytes byte by byte: the terms of byte c within it, `count`
// the most terms any byte has (the others' last terms have mask 0).
struct ByteMoves {
    std::array<std::array<MoveTerm, 8>, 4> terms; // the first `count` of the group's bytes set
    int32_t count = 0;
};

// A dot division by one mask code made ready once for the rows a pass masks with it: the tables
// it reads (`kind` tells how many bytes make a group) and, where they just move dots, the moves
// of the vectors. It stays valid while the nozzle record's tables are unchanged.
struct PreparedMask {
    enum class Kind : uint8_t {
        One,         // one table per source byte
        Two,         // groups of 2 bytes
        Four,        // groups of 4 bytes
        FourOfEight, // every second byte from `first`, groups of 4 of them
        Eight,       // groups of 8 bytes
    };
    Kind kind = Kind::One;
    size_t first = 0;
    int32_t group_bytes = 1; // the source bytes of one output byte
    std::array<const uint8_t*, 8> tables{};
    bool zero_gives_zero = false; // every table maps a zero byte to zero
    bool use_bytes = false;  // the 256-bit kernels with `bytes`
    bool use_groups = false; // the 128-bit kernels with `groups`
    ByteMoves bytes;
    GroupMoves groups;
};
// Prepares the division by `code` with vectors no wider than `widest`; false where MWBitMask
// fails for the code, the record or the dot size.
bool PrepareBitMask(MaskVectors widest, uint16_t code, const MW_DATA_REC& d, int32_t bits_per_dot,
                    PreparedMask& out);
// Divides `n` source bytes (n >= 0) as MWBitMask does with the prepared code; answers the bytes
// written.
int32_t ApplyBitMask(const PreparedMask& p, const uint8_t* src, uint8_t* dst, int32_t n);
// ApplyBitMask for a row whose bytes outside [from, to) are zero: where the tables map zero to
// zero only the groups that hold bytes of [from, to) are divided, the other output bytes are 0.
int32_t ApplyBitMaskWithin(const PreparedMask& p, const uint8_t* src, uint8_t* dst, int32_t n,
                           int32_t from, int32_t to);
pd::PdCode RemapMaskPattern(UNI_MW_GLOBAL& g, int32_t from, int32_t to, int32_t offset);

// Footer: the planner's codes.
pd::PdCode FooterTransition(UNI_MW_GLOBAL& g, int32_t h, int32_t f, int32_t& position);
pd::PdCode ExtendedFirstPass(UNI_MW_GLOBAL& g, int32_t h, int32_t& position);

// Left-offset split of the left margin (raster output shares it). The margin comes in dots of
// the horizontal resolution; `left_margin` gets the part realised by head position, in units of
// the head's resolution (the horizontal one with `cmd_sw6`, else the smaller of it and 720), and
// `left_offset` the rest in dots of the horizontal resolution, as a bit shift of the stored
// data. kPdOk, or kPdInvalid when `bits_per_dot` or the mask count is not positive or the shift
// leaves 32 bits.
pd::PdCode MwSetupLeftOffset(uint32_t left_margin, INIT_REC& ini, int32_t mask_count,
                             uint8_t cmd_sw6, uint8_t keep_line_state);

} // namespace hl::mw::detail

// The UBEC band kernels: one skeleton, told per ink count by a traits row.
#include "ubec/UbecKernels.h"

#include "common/Status.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstdlib>

namespace hl::ubec {

using pd::kStatusBadArgument;
using pd::kStatusOk;

// Position 32 marks both words as used up, so the first bit() and the first twoBits() step their
// word before reading it. The start values themselves are never drawn from.
void init_halftone_rand(UbecRandom* r) {
    pd::init_by_array(pd::kMtReferenceKey, 4, &r->mt);
    r->rand_word[0] = 27428237;
    r->rand_word[1] = 34174285;
    r->rand_bits[0] = 32;
    r->rand_bits[1] = 32;
}

// The loop ends with a top byte that is not zero. A value of 0 wraps to 0xFFFFFFFF in one step; 1
// runs 16, 271, 4606, 78301, 1331116 and stops at 22628971.
uint32_t init_rand_num(pd::MT_STRUCT_tag* mt) {
    uint32_t v = pd::genrand_int32(mt);
    while (v < (1u << 24)) {
        v = v * 17 - 1;
    }
    return v;
}

namespace {

// When a flat pair must not be smoothed with the flat pair before it, as tagStops() decides. Both
// tag rules are idle while the two LUT pointers are equal.
enum class TagRule {
    None,
    TagNotZero, // the two LUTs differ and UL's tag is not 0
    TagChanged, // the two LUTs differ and UL's tag differs from the previous flat pair's
};

// The differences between the kernels of each ink count.
struct KernelRules {
    int32_t inks;
    bool grey;               // one grey channel through lut_1d
    int32_t entryBytes;      // bytes of a 3D LUT entry
    // Counted from the low byte of the entry as loaded, so lookUp() can use it directly as a shift
    // of 8 bits per byte.
    const int32_t* slotByte; // the entry byte that feeds each ink slot
    // Colour kernels index these bytes by plane, so the count must exceed the highest plane used.
    // Changing it also shifts the random sequence of all later pairs.
    int32_t randomBytes;     // random bytes drawn per pair
    int32_t inkDirectKind;   // -1: none
    TagRule tagRule;
    bool fiveSizeKind;   // output kind 34 splits slots 1 and 2 into low and high planes
    bool kind34AsTwoBit; // output kind 34 halftones like kind 2
};

constexpr int32_t kGreyByte[1] = {0};
constexpr KernelRules kMono{1, true, 1, kGreyByte, 1, -1, TagRule::None, false, true};
constexpr KernelRules kFour{4, false, 4, kUbecSlotByte4, 4, 4, TagRule::TagNotZero, true, false};
constexpr KernelRules kSix{6, false, 8, kUbecSlotByte6, 6, 6, TagRule::None, false, false};
// Seven inks use bytes 0 to 6 but still draw eight, which keeps their generator in step with the
// eight-ink kernel.
constexpr KernelRules kSeven{7, false, 8, kUbecSlotByte8, 8, 8, TagRule::TagChanged, false, false};
constexpr KernelRules kEight{8, false, 8, kUbecSlotByte8, 8, 9, TagRule::TagChanged, false, false};

// Planes 0, 1, 2, 3 carry slots 1, 2, 3, 0; planes 4 to 7 slots 4 to 7.
constexpr int32_t kPlaneSlot[8] = {1, 2, 3, 0, 4, 5, 6, 7};
// The inverse of kPlaneSlot: slot 0 goes to plane 3, and kPlaneSlot[3] is 0 again. The two tables
// must change together.
constexpr const int32_t* kSlotPlane = kUbecSlotBuffer;

// A difference of 25 still counts as flat; 26 makes an edge.
constexpr int32_t kEdgeCheck = 25;       // per channel, between the samples of a pair
constexpr int32_t kSmoothCheck = 8;      // channels 0 and 1, between neighbouring flat pairs
constexpr int32_t kSmoothCheckBlue = 20; // channel 2
// Any other tag value selects LUT 1.
constexpr uint8_t kTagLut0 = 0x55;

using StepRow = UbecStepRow;

// The input-step rows, each cyclic.
constexpr StepRow kStepRows[] = {
    {0, {2}, 1},
    {1, {1}, 1},
    {3, {0, 1}, 2},
    {7, {0, 0, 0, 1}, 4},
    {15, {0, 0, 0, 0, 0, 0, 0, 1}, 8},
    {1027, {2, 1}, 2},
    {2051, {0, 3, 1, 1}, 4},
};

// One input pixel. Grey repeats its level in all three channels and has tag 0, so the averaging
// code needs no grey case.
struct Sample {
    int32_t c[3];
    uint8_t tag;
};

// The fast generators of a band.
struct BandRandom {
    // Local to the band and seeded afresh from the twister, while the words behind s carry on into
    // the next band.
    uint32_t r;
    UbecRandom* s;

    // Takes the top byte, because the low bits of such a multiplicative generator repeat after
    // short periods.
    uint8_t nextByte() {
        r = 17 * r - 1;
        return static_cast<uint8_t>(r >> 24);
    }
    // Hands out the 32 bits of a word from the lowest up, then steps the word.
    uint32_t bit() {
        if (s->rand_bits[0] == 32) {
            s->rand_bits[0] = 0;
            s->rand_word[0] = 13 * s->rand_word[0] - 1;
        }
        return (s->rand_word[0] >> s->rand_bits[0]++) & 1;
    }
    // The stored position is that of the last pair taken, so a refill sets -2 and the next read
    // starts at bit 0. At 30 the top two bits are spent; the start value 32 refills as well.
    uint32_t twoBits() {
        if (s->rand_bits[1] >= 30) {
            s->rand_bits[1] = -2;
            s->rand_word[1] = 13 * s->rand_word[1] - 1;
        }
        const uint32_t v = (s->rand_word[1] >> (s->rand_bits[1] + 2)) & 3;
        s->rand_bits[1] += 2;
        return v;
    }
};

// Byte-wise (a + b + bit) >> 1 over eight lanes at once (bytes spread to 16-bit lanes).
uint64_t averageBytes(uint64_t a, uint64_t b, uint32_t bit) {
    // Each byte gets 16 bits of room, since a sum can reach 255 + 255 + 1 = 511 and would
    // otherwise carry into its neighbour. The final mask drops the bit shifted in from the lane
    // above. Bytes 3 and 4 give 3 with bit 0 and 4 with bit 1.
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    const uint64_t add = 0x0001000100010001ull * bit;
    const uint64_t even = (((a & kLanes) + (b & kLanes) + add) >> 1) & kLanes;
    const uint64_t odd = ((((a >> 8) & kLanes) + ((b >> 8) & kLanes) + add) >> 1) & kLanes;
    return even | odd << 8;
}

// The traits row is a template argument, so its choices can be settled at compile time. The object
// holds only the band pointer and the grid size; all results live in the band's buffers. That is
// why pixels() and halftonePlane() can run on separate Kernel objects, provided pixels() has
// succeeded first.
template <const KernelRules& K>
class Kernel {
public:
    explicit Kernel(UbecBand* b) : m_b(b), m_n(b->grid_num) {}

    // A failure in pixels() returns before any output plane is written.
    int32_t run() {
        const int32_t rc = pixels();
        return rc != kStatusOk ? rc : halftoneInks();
    }

    // The band's pixel words and edge flags, and whether its output kind and lines serve.
    int32_t pixels() {
        UbecBand* b = m_b;
        if (b->lines != 1 && b->lines != 2) {
            return kStatusBadArgument;
        }
        // An odd width rounds up: 5 dots make 3 pairs.
        const int32_t pairs = (b->width + 1) / 2;
        // Ink-direct bands skip the step row, the LUT checks and the random draws below; the
        // callback's own code is passed on when it is not 0.
        if (K.inkDirectKind >= 0 && b->input_kind == K.inkDirectKind) {
            if (b->ink_direct == nullptr) {
                return kStatusBadArgument;
            }
            if (const int32_t rc = b->ink_direct(b); rc != kStatusOk) {
                return rc;
            }
            return checkOutput();
        }
        const StepRow* row = ubec_input_step_row(b->input_step_kind);
        // A null row is valid for the four-pixel step only, and the loop below uses that null to
        // recognise it.
        if (row == nullptr && b->input_step_kind != kUbecStepFourPixels) {
            return kStatusBadArgument;
        }
        if (!fits()) {
            return kStatusBadArgument;
        }
        // The twister is advanced only after the checks above, so a band they reject leaves the
        // random state as it was.
        BandRandom rnd{init_rand_num(&b->rand->mt), b->rand};
        // With one line both rows read the upper line, so the lower samples equal the upper ones.
        const int32_t lower = b->lines == 2 ? 1 : 0;
        const uint8_t* img[2] = {b->in_image[0], b->in_image[lower]};
        const uint8_t* tag[2] = {b->in_tag[0], b->in_tag[lower]};
        uint32_t* pix[8];
        for (int32_t k = 0; k < K.inks; ++k) {
            pix[k] = b->pix_buf[kSlotPlane[k]];
        }

        bool prevEdge = true; // the first pair is never smoothed
        Sample prevUL{};
        uint8_t prevTag = 0;
        uint8_t prevAmount[8] = {};
        uint32_t noise = 0;
        uint32_t flagWord = 0;
        int32_t stepAt = 0;
        size_t p = 0;
        for (int32_t k = 0; k < pairs; ++k) {
            // An even pair takes an even number from 0 to 126; the odd pair after it moves that
            // number by 64 within the same range, so 10 is followed by 74 and 100 by 36.
            if ((k & 1) == 0) {
                noise = (rnd.r >> 24) & 126;
            } else {
                noise = noise < 64 ? noise + 64 : noise - 64;
            }
            // Both draws happen for every pair, even where an edge leaves b2 unused, so the random
            // sequence does not depend on the image.
            const uint32_t b1 = rnd.bit();
            const uint32_t b2 = rnd.twoBits();

            Sample ul, ur, ll, lr;
            int32_t step = 2;
            if (row == nullptr) {
                ul = darker(img[0], tag[0], p);
                ur = darker(img[0], tag[0], p + 2);
                ll = darker(img[1], tag[1], p);
                lr = darker(img[1], tag[1], p + 2);
                p += 4;
            } else {
                // Step 3 reads two pixels but advances one, so its right pixel is read again by
                // the next pair. Kind 2051 (0, 3, 1, 1) reads pixel 0, then 0 and 1, then 1, then
                // 2: three pixels for four pairs.
                step = row->steps[stepAt];
                stepAt = stepAt + 1 == row->count ? 0 : stepAt + 1;
                ul = sample(img[0], tag[0], p);
                ll = sample(img[1], tag[1], p);
                if (step >= 2) {
                    ur = sample(img[0], tag[0], p + 1);
                    lr = sample(img[1], tag[1], p + 1);
                    p += step == 2 ? 2 : 1;
                } else {
                    // A one-pixel pair has no horizontal detail, so the right column repeats the
                    // left.
                    ur = ul;
                    lr = ll;
                    p += static_cast<size_t>(step);
                }
            }
            const bool edge = isEdge(ul, ur, ll, lr, step);

            uint8_t amount[4][8];
            if (edge) {
                flagWord |= edge_flag_mask[k & 31];
                // All four corners share the noise and rounding bit, so equal samples give equal
                // ink amounts and the noise adds no contrast inside the pair.
                lookUp(ul, noise, b1, amount[0]);
                lookUp(ur, noise, b1, amount[1]);
                lookUp(ll, noise, b1, amount[2]);
                lookUp(lr, noise, b1, amount[3]);
            } else {
                // A flat pair needs one lookup, on the mean of its samples. b2 (0 to 3) rounds at
                // random: a sum of 402 gives 100 for 0 or 1 and 101 for 2 or 3. The largest case,
                // 1020 + 3, still gives 255.
                Sample avg{};
                for (int32_t c = 0; c < 3; ++c) {
                    avg.c[c] =
                        (ul.c[c] + ur.c[c] + ll.c[c] + lr.c[c] + static_cast<int32_t>(b2)) >> 2;
                }
                avg.tag = ul.tag;
                lookUp(avg, noise, b1, amount[0]);
                // Averages with the pair just before, only if that was flat too, its tag allows it
                // and its upper left sample is close. An edge therefore breaks the run, and the
                // first flat pair after it starts anew.
                if (!prevEdge && !tagStops(ul.tag, prevTag) && !farFrom(ul, prevUL)) {
                    for (int32_t i = 0; i < K.inks; ++i) {
                        amount[0][i] =
                            static_cast<uint8_t>((prevAmount[i] + amount[0][i] + b1) >> 1);
                    }
                }
                // The smoothed amounts are kept, so earlier pairs fade by halves: 100, 50, 50
                // becomes 100, 75, 62 with rounding bits of 0. prevUL keeps the unsmoothed sample,
                // so the closeness test compares real input.
                std::copy_n(amount[0], K.inks, prevAmount);
                prevUL = ul;
                prevTag = ul.tag;
            }
            prevEdge = edge;

            uint8_t r[8];
            for (int32_t q = 0; q < K.randomBytes; ++q) {
                r[q] = rnd.nextByte();
            }
            for (int32_t s = 0; s < K.inks; ++s) {
                // One byte serves all four corners of an ink, while different inks of a colour
                // kernel round independently.
                const uint8_t rb = K.grey ? r[0] : r[kSlotPlane[s]];
                const uint32_t* tbl = b->ink_level_tbl[s];
                if (edge) {
                    // An edge word holds upper left, upper right, lower left and lower right from
                    // the top byte down. A flat word holds a single level in its low byte, so a
                    // word can be read only together with its edge flag.
                    pix[s][k] = level(tbl, amount[0][s], rb) << 24 |
                                level(tbl, amount[1][s], rb) << 16 |
                                level(tbl, amount[2][s], rb) << 8 | level(tbl, amount[3][s], rb);
                } else {
                    pix[s][k] = level(tbl, amount[0][s], rb);
                }
            }
            // One more step per pair beyond the drawn bytes; the noise of the next even pair comes
            // from this value.
            rnd.r = 17 * rnd.r - 1;
            if ((k & 31) == 31) {
                b->edge_buf[k >> 5] = flagWord;
                flagWord = 0;
            }
        }
        // Writes the last, partly filled word. With 64 pairs both words are already stored; with
        // 70 the last six flags go to word 2.
        if ((pairs & 31) != 0) {
            b->edge_buf[pairs >> 5] = flagWord;
        }
        // Checked last, so a band with an unsupported output kind still takes its random numbers
        // and fills its buffers.
        return checkOutput();
    }

    // Ink plane p (0 .. K.inks - 1) of a band whose pixels() succeeded.
    void halftonePlane(int32_t p) const {
        const UbecBand* b = m_b;
        const int32_t kind = outputKind();
        const bool split = kind == kUbecOutFiveSizes && K.fiveSizeKind;
        const UBEC_STRUCT_tag* u = b->ubec;
        // The plane number gives the place in the output, the slot gives the ink settings and the
        // pixel buffer. Plane 0 of a colour kernel prints slot 1.
        const int32_t slot = K.grey ? 0 : kPlaneSlot[p];
        const int32_t outPlane = K.grey ? 0 : p;
        const uint32_t* pix = b->pix_buf[kSlotPlane[slot]];
        const UBEC_COLOR_INFO_STRUCT_tag ink = u->ink[slot];
        if (kind == kUbecOutOneBit) {
            // Slot 1 writes planes 4 and 0, slot 2 planes 5 and 1, while slots 3 and 0 keep planes
            // 2 and 3. The output buffers thus need six planes for four inks.
            ubec_ink_halftone_1bit(u, b->width, b->x_start, b->line_no, b->out_phase, pix,
                                   b->edge_buf, edge_flag_mask, plane(outPlane), ink);
        } else if (split && (slot == 1 || slot == 2)) {
            ubec_ink_halftone_v6(u, b->width, b->x_start, b->line_no, pix, b->edge_buf,
                                 edge_flag_mask, plane(slot + 3), plane(slot - 1), ink);
        } else {
            ubec_ink_halftone(u, b->width, b->x_start, b->line_no, pix, b->edge_buf,
                              edge_flag_mask, plane(outPlane), ink);
        }
    }

private:
    // The LUT indices a band can reach stay inside the LUT.
    bool fits() const {
        const UbecBand* b = m_b;
        if (m_n < 1 || b->level_to_grid == nullptr || b->ink_level_tbl == nullptr ||
            b->edge_buf == nullptr || b->ubec == nullptr || b->rand == nullptr ||
            b->in_image[0] == nullptr || (b->lines == 2 && b->in_image[1] == nullptr)) {
            return false;
        }
        // Grey bands need neither 3D LUTs nor tags, so their tag pointers may be null.
        if (K.grey ? b->lut_1d == nullptr
                   : (b->lut_3d[0] == nullptr || b->lut_3d[1] == nullptr ||
                      b->in_tag[0] == nullptr || (b->lines == 2 && b->in_tag[1] == nullptr))) {
            return false;
        }
        for (int32_t k = 0; k < K.inks; ++k) {
            if (b->pix_buf[kSlotPlane[k]] == nullptr) {
                return false;
            }
        }
        // Testing the largest table value once replaces a range check per lookup. With 17 grid
        // points the limit is 4352: a top of 4096 gives 4350 and passes, 4098 gives 4352 and
        // fails. The 64-bit sum cannot wrap.
        const uint32_t top = *std::max_element(b->level_to_grid, b->level_to_grid + kUbecLevels);
        // The highest noise is 126; the nearest index rounds up by 128.
        return uint64_t{top} + 126 + 128 < uint64_t{static_cast<uint32_t>(m_n)} * 256;
    }

    static Sample sample(const uint8_t* img, const uint8_t* tag, size_t p) {
        if constexpr (K.grey) {
            return Sample{{img[p], img[p], img[p]}, 0};
        } else {
            const uint8_t* px = img + 3 * p;
            return Sample{{px[0], px[1], px[2]}, tag[p]};
        }
    }
    // Of pixels p and p + 1, the one with the smaller weighted sum (p on a tie).
    static Sample darker(const uint8_t* img, const uint8_t* tag, size_t p) {
        const Sample a = sample(img, tag, p), b = sample(img, tag, p + 1);
        if constexpr (K.grey) {
            return b.c[0] < a.c[0] ? b : a;
        } else {
            // Channel 1 counts most and channel 2 least: (10, 10, 10) weighs 130 and is chosen
            // over (0, 0, 255) with 255. The pixel is taken whole, together with its tag.
            auto weight = [](const Sample& s) { return 4 * s.c[0] + 8 * s.c[1] + s.c[2]; };
            return weight(b) < weight(a) ? b : a;
        }
    }
    static bool outside(int32_t d) { return d < -kEdgeCheck || d > kEdgeCheck; }
    // One-pixel pairs compare only upper with lower, as their columns are equal. Other pairs
    // compare upper left with lower right, and upper right with both left samples. One channel
    // over the limit is enough.
    static bool isEdge(const Sample& ul, const Sample& ur, const Sample& ll, const Sample& lr,
                       int32_t step) {
        for (int32_t c = 0; c < (K.grey ? 1 : 3); ++c) {
            if (step < 2 ? outside(ul.c[c] - ll.c[c])
                         : outside(ul.c[c] - lr.c[c]) || outside(ur.c[c] - ul.c[c]) ||
                               outside(ur.c[c] - ll.c[c])) {
                return true;
            }
        }
        return false;
    }
    bool tagStops(uint8_t tag, uint8_t prevTag) const {
        if constexpr (K.tagRule == TagRule::None) {
            return false;
        } else {
            // With a single LUT behind both pointers the tag cannot change the colours, so it does
            // not stop smoothing.
            if (m_b->lut_3d[0] == m_b->lut_3d[1]) {
                return false;
            }
            return K.tagRule == TagRule::TagNotZero ? tag != 0 : tag != prevTag;
        }
    }
    static bool farFrom(const Sample& a, const Sample& b) {
        if constexpr (K.grey) {
            return std::abs(a.c[0] - b.c[0]) > kSmoothCheck;
        } else {
            return std::abs(a.c[0] - b.c[0]) > kSmoothCheck ||
                   std::abs(a.c[1] - b.c[1]) > kSmoothCheck ||
                   std::abs(a.c[2] - b.c[2]) > kSmoothCheckBlue;
        }
    }
    // The index counts entries, not bytes. Loading little-endian makes byte 0 of the entry the low
    // byte on any platform, as slotByte expects.
    uint64_t entry(const uint8_t* lut, size_t index) const {
        const uint8_t* at = lut + index * K.entryBytes;
        if constexpr (K.entryBytes == 8) {
            return hl::LoadLE64(at);
        } else {
            return hl::LoadLE32(at);
        }
    }
    // One ink amount per slot, from the LUT entry at the floor grid indices averaged with the
    // entry at the nearest indices when those differ.
    void lookUp(const Sample& s, uint32_t noise, uint32_t b1, uint8_t* out) const {
        const UbecBand* b = m_b;
        if constexpr (K.grey) {
            const uint32_t pos = b->level_to_grid[s.c[0]] + noise;
            uint32_t a = b->lut_1d[pos >> 8];
            // The nearest index differs from the floor once the fraction reaches 128. Position 712
            // averages entries 2 and 3; position 600 uses entry 2 alone.
            if (((pos + 128) >> 8) != (pos >> 8)) {
                a = (a + b->lut_1d[(pos + 128) >> 8] + b1) >> 1;
            }
            out[0] = static_cast<uint8_t>(a);
        } else {
            const size_t n = static_cast<size_t>(m_n);
            size_t lo = 0, near = 0;
            for (int32_t c = 0; c < 3; ++c) {
                const uint32_t pos = b->level_to_grid[s.c[c]] + noise;
                // Channel 0 is the slowest index: grid indices 1, 2, 3 with 17 points give (1 x 17
                // + 2) x 17 + 3 = 326.
                lo = lo * n + (pos >> 8);
                near = near * n + ((pos + 128) >> 8);
            }
            const uint8_t* lut = b->lut_3d[s.tag == kTagLut0 ? 0 : 1];
            uint64_t v = entry(lut, lo);
            if (near != lo) {
                v = averageBytes(v, entry(lut, near), b1);
            }
            for (int32_t k = 0; k < K.inks; ++k) {
                out[k] = static_cast<uint8_t>(v >> (8 * K.slotByte[k]));
            }
        }
    }
    static uint32_t level(const uint32_t* tbl, uint8_t amount, uint8_t r) {
        const uint32_t v = tbl[amount];
        // The table value has 8 fraction bits, and r rounds it up in proportion to them: 0x1280
        // gives 0x12 for r below 128 and 0x13 from there on. Values above 0xFEFF go straight to
        // 255, which also keeps the sum within 16 bits.
        return v > 0xFEFF ? 255 : ((v + r) >> 8) & 0xFF;
    }

    UbecPlane plane(int32_t p) const {
        // Widened before multiplying, so a large plane offset does not overflow 32 bits.
        const size_t off = static_cast<size_t>(p) * static_cast<size_t>(m_b->out_stride);
        return {m_b->out_upper + off, m_b->out_lower + off};
    }
    // Both the check and the halftoning ask here, so they agree on the kind in use.
    int32_t outputKind() const {
        return m_b->output_kind == kUbecOutFiveSizes && K.kind34AsTwoBit ? kUbecOutTwoBit
                                                                         : m_b->output_kind;
    }
    int32_t checkOutput() const {
        const int32_t kind = outputKind();
        const bool split = kind == kUbecOutFiveSizes && K.fiveSizeKind;
        // Kind 34 passes only for four inks, or for mono, where it has already become kind 2.
        if (kind != kUbecOutOneBit && kind != kUbecOutTwoBit && !split) {
            return kStatusBadArgument;
        }
        if (m_b->out_upper == nullptr || m_b->out_lower == nullptr) {
            return kStatusBadArgument;
        }
        return kStatusOk;
    }
    int32_t halftoneInks() const {
        for (int32_t p = 0; p < K.inks; ++p) {
            halftonePlane(p);
        }
        return kStatusOk;
    }

    // Not owned; the band must outlive the kernel.
    UbecBand* m_b;
    int32_t m_n;
};

} // namespace

// The result points into a static table, so it stays valid and must not be freed.
const UbecStepRow* ubec_input_step_row(int32_t kind) {
    const StepRow* row = std::find_if(std::begin(kStepRows), std::end(kStepRows),
                                      [&](const StepRow& s) { return s.kind == kind; });
    return row == std::end(kStepRows) ? nullptr : row;
}

namespace {

template <const KernelRules& K>
int32_t pixelsOf(UbecBand* band) {
    return Kernel<K>(band).pixels();
}
template <const KernelRules& K>
void planeOf(const UbecBand* band, int32_t plane) {
    // The kernel only reads the band in its planes.
    Kernel<K>(const_cast<UbecBand*>(band)).halftonePlane(plane);
}

// Ties an ink count to its kernel's two steps, so callers can choose the kernel at run time. The
// rules are kept for queries that need no band.
struct SplitRow {
    int32_t inks;
    int32_t (*pixels)(UbecBand*);
    void (*plane)(const UbecBand*, int32_t);
    const KernelRules& rules;
};
constexpr SplitRow kSplitRows[] = {
    {1, pixelsOf<kMono>, planeOf<kMono>, kMono},    {4, pixelsOf<kFour>, planeOf<kFour>, kFour},
    {6, pixelsOf<kSix>, planeOf<kSix>, kSix},       {7, pixelsOf<kSeven>, planeOf<kSeven>, kSeven},
    {8, pixelsOf<kEight>, planeOf<kEight>, kEight},
};

// Null for a count without a kernel, such as 5; the public functions below turn that into an
// error, false, -1 or no action.
const SplitRow* splitRowOf(int32_t inks) {
    const SplitRow* row = std::find_if(std::begin(kSplitRows), std::end(kSplitRows),
                                       [&](const SplitRow& r) { return r.inks == inks; });
    return row == std::end(kSplitRows) ? nullptr : row;
}

} // namespace

int32_t ubec_band_pixels(int32_t inks, UbecBand* band) {
    const SplitRow* row = splitRowOf(inks);
    return row == nullptr ? kStatusBadArgument : row->pixels(band);
}

bool ubec_ink_direct_input(int32_t inks, int32_t input_kind) {
    const SplitRow* row = splitRowOf(inks);
    // The sign test keeps an input kind of -1 from matching a kernel that has no ink-direct input.
    return row != nullptr && row->rules.inkDirectKind >= 0 &&
           row->rules.inkDirectKind == input_kind;
}

int32_t ubec_plane_pixels(int32_t inks, int32_t plane) {
    const SplitRow* row = splitRowOf(inks);
    if (row == nullptr || plane < 0 || plane >= inks) {
        return -1;
    }
    // For colour kernels the two tables cancel out and plane p reads buffer p. Mono prints slot 0
    // and so reads buffer 3.
    return kSlotPlane[row->rules.grey ? 0 : kPlaneSlot[plane]];
}

void ubec_band_plane(int32_t inks, const UbecBand* band, int32_t plane) {
    const SplitRow* row = splitRowOf(inks);
    // A wrong ink count or plane is ignored without a code, so callers must rely on the result of
    // ubec_band_pixels() first.
    if (row != nullptr && plane >= 0 && plane < inks) {
        row->plane(band, plane);
    }
}

// Like the four functions after it, runs both steps in one call on the calling thread, with the
// planes in ascending order.
int32_t ubec_halftone_mono(UbecBand* band) {
    return Kernel<kMono>(band).run();
}
int32_t ubec_halftone_4ink(UbecBand* band) {
    return Kernel<kFour>(band).run();
}
int32_t ubec_halftone_6ink(UbecBand* band) {
    return Kernel<kSix>(band).run();
}
int32_t ubec_halftone_7ink(UbecBand* band) {
    return Kernel<kSeven>(band).run();
}
int32_t ubec_halftone_8ink(UbecBand* band) {
    return Kernel<kEight>(band).run();
}

} // namespace hl::ubec

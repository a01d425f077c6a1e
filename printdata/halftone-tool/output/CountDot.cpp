/*
 * Tallies set dots in rasters of halftoned output, line by line and colour plane by colour plane,
 * and prints each plane's coverage as a share of 255 and in percent. InitCountDot picks the
 * counter for the dot format; Count then takes one line at a time, with the planes lying
 * m_planeStride bytes apart, and PrintFunc turns the sums into a report. Work can be split:
 * NewPart makes an empty counter of the same type, and AddPart adds its sums back and empties it.
 * The 2-bit counters go through a word-counting routine chosen once for the processor.
 * PatCountDotCL instead keeps one plain counter per cell of a test pattern and writes a file row
 * whenever a pattern row ends.
 */
#include "halftone-tool/output/CountDot.h"

#include "common/PdError.h"
#include "common/VectorIntrinsics.h"
#include "halftone-tool/input/PatInput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

namespace hl::genB {

namespace {

constexpr std::array<uint8_t, 256> makeBitCounts() {
    std::array<uint8_t, 256> t{};
    for (size_t i = 0; i < 256; ++i) {
        t[i] = uint8_t(std::popcount(uint8_t(i)));
    }
    return t;
}

// Filled at compile time, so a count costs one lookup a byte and needs no processor feature.
constexpr std::array<uint8_t, 256> kBitCounts = makeBitCounts();

// The high `bits` bits of a byte, or all eight when bits is 0.
constexpr uint8_t highBits(int32_t bits) {
    return bits % 8 == 0 ? 0xFF : uint8_t(0xFF << (8 - bits % 8));
}

// Packs the dot sizes of one byte into a word: the low byte counts code 1, the next code 2, the
// third code 3, and code 0 is left out. Byte 0x1B holds codes 0, 1, 2, 3 and gives 0x010101; 0xFF
// gives 0x040000. A field reaches 4 at most, so none carries into its neighbour.
constexpr std::array<uint32_t, 256> makeVarTable() {
    std::array<uint32_t, 256> t{};
    for (size_t b = 0; b < 256; ++b) {
        uint32_t e = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t code = (b >> (6 - 2 * k)) & 3;
            if (code != 0) {
                e += 1u << (8 * (code - 1));
            }
        }
        t[b] = e;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kVarTable = makeVarTable();

// The set bits of a word whose bits stand only at even positions (one per 2-bit dot), summed
// in registers: the machine's population count is not part of the baseline instruction set.
uint32_t countOnes2(uint64_t x) {
    // Each 2-bit field already holds its own count of 0 or 1, so the usual first folding step is
    // not needed. After this line a nibble holds at most 2, after the next a byte at most 4, and
    // the multiplication gathers the eight bytes in the top one, at most 32.
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return uint32_t((x * 0x0101010101010101u) >> 56);
}

// Share of c in t times scale: 50 of 200 gives 63.75 at scale 255 and 25 at scale 100. A zero
// total gives 0, so a report printed before any line was counted shows zeros instead of dividing
// by zero.
double per(int64_t c, int64_t t, double scale) {
    return t == 0 ? 0.0 : double(c) / double(t) * scale;
}

} // namespace

const std::array<uint8_t, 256>& CountDotCL::BYTE2Count() {
    return kBitCounts;
}

CountDotCL::CountDotCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
                       std::FILE* stream)
    : m_planeStride(planeStride), m_width(width), m_stream(stream) {
    m_type.SetOutputType(outputType);
    // The number of planes follows from the output type, so the type has to be set first. It sizes
    // m_counts below and the tables of the derived counters.
    m_planes = m_type.GetColorNum();
    if (bitOffset > 7 || bitOffset < 0) {
        std::fprintf(stderr, "CountDotCL paramater aOutBitOffset error %d\n", bitOffset);
        bitOffset = bitOffset < 0 ? 0 : bitOffset;
    }
    m_width = std::max(width, 0);
    // Bytes touched by the line, summed in 64 bits so that a large width cannot overflow. Width 10
    // at offset 3 touches (10 + 3 + 7) / 8 = 2 bytes; the first mask is 0x1F and the last 0xF8,
    // which leave 5 + 5 = 10 bits.
    m_lineBytes = int32_t((int64_t(m_width) + bitOffset + 7) / 8);
    m_firstMask = bitOffset >= 8 ? 0 : uint8_t(0xFF >> bitOffset);
    m_lastMask = highBits(int32_t((int64_t(m_width) + bitOffset) % 8));
    m_counts.assign(size_t(m_planes), 0);
}

const char* CountDotCL::name(int32_t plane) const {
    const std::string_view n = m_type.GetColorStr(plane);
    return n.empty() ? "" : n.data(); // the names are NUL-terminated literals
}

// Set bits of one plane line between the first and the last pixel. Bits outside the masks may hold
// anything; they do not count.
int64_t CountDotCL::countBits(const uint8_t* p) const {
    if (m_lineBytes <= 0) {
        return 0;
    }
    // A line inside one byte needs both masks on that byte, or it would be counted twice below.
    // Width 3 at offset 2 gives 0x3F & 0xF8 = 0x38, three bits.
    if (m_lineBytes == 1) {
        return kBitCounts[p[0] & m_firstMask & m_lastMask];
    }
    int64_t n = kBitCounts[p[0] & m_firstMask];
    for (int32_t i = 1; i < m_lineBytes - 1; ++i) {
        n += kBitCounts[p[i]];
    }
    return n + kBitCounts[p[m_lineBytes - 1] & m_lastMask];
}

// The total grows by the width once a line, not once a plane, so each plane's share is measured
// against the pixels of the page area and not against the sum over the planes.
void CountDotCL::Count(const uint8_t* line) {
    m_total += m_width;
    for (int32_t p = 0; p < m_planes; ++p) {
        m_counts[size_t(p)] += countBits(line + size_t(p) * size_t(m_planeStride));
    }
}

void CountDotCL::Clear() {
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_total = 0;
}

// Copies the counter and empties the copy, so a part inherits widths, masks and weights but no
// sums. T is the class whose NewPart makes the call; for an object of a class derived from T the
// copy would lose the derived members, so the result is null instead. A new counter class
// therefore needs its own NewPart to be splittable.
template <typename T>
std::unique_ptr<CountDotCL> CountDotCL::partOf(const T& counter) {
    if (typeid(counter) != typeid(T)) {
        return nullptr;
    }
    std::unique_ptr<CountDotCL> part(new T(counter));
    part->clearPart();
    return part;
}

std::unique_ptr<CountDotCL> CountDotCL::NewPart() const {
    return partOf(*this);
}

// Empties the part right after adding it, so the same part can count on and be added again without
// its earlier lines counting twice.
void CountDotCL::AddPart(CountDotCL& part) {
    addCounts(part);
    part.clearPart();
}

// The part must have as many planes as this counter, because its table is indexed by this one's
// size. NewPart guarantees that by copying.
void CountDotCL::addCounts(const CountDotCL& part) {
    m_total += part.m_total;
    for (size_t p = 0; p < m_counts.size(); ++p) {
        m_counts[p] += part.m_counts[p];
    }
}

// The reset used for parts by NewPart and AddPart. A derived counter with tables of its own
// extends it, as it does addCounts; the two must cover the same members, or a reused part would
// add old sums again.
void CountDotCL::clearPart() {
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_total = 0;
}

// Dots of all planes per pixel, so the result can pass 1: two planes with every pixel set give
// 2.0.
double CountDotCL::OnRateTotal() const {
    int64_t sum = 0;
    for (int64_t c : m_counts) {
        sum += c;
    }
    return m_total == 0 ? 0.0 : double(sum) / double(m_total);
}

void CountDotCL::PrintFunc(std::FILE* s) const {
    std::fputs("               /255      %\n", s);
    int64_t sum = 0;
    for (int32_t p = 0; p < m_planes; ++p) {
        const int64_t c = m_counts[size_t(p)];
        sum += c;
        std::fprintf(s, "%-2s: %9ld,%6.2lf,%6.2lf\n", name(p), long(c), per(c, m_total, 255),
                     per(c, m_total, 100));
    }
    // The total adds the planes' shares and can therefore exceed 100%. With a single plane it
    // would only repeat the line above it.
    if (m_planes > 1) {
        std::fprintf(s, "Total:                   %6.2f%%\n", per(sum, m_total, 100));
    }
}

// ---- Sizes -----------------------------------------------------------------------------------

uint32_t VarCountDotCL::TableEntry(uint8_t byte) {
    return kVarTable[byte];
}

// Sets up a second set of byte count and masks for dots of two bits, with the offset counted in
// dots. The base keeps its one-bit masks beside them, and K2CmyVarCountDotCL uses both sets.
VarCountDotCL::VarCountDotCL(int32_t outputType, int32_t planeStride, int32_t width,
                             int32_t bitOffset, std::FILE* stream)
    : CountDotCL(outputType, planeStride, width, bitOffset, stream) {
    const int32_t o = std::clamp(bitOffset, 0, 7);
    // An offset of 4 dots or more leaves the whole first byte out: counting starts at the byte
    // that holds the first dot, masked by the dots before it in that byte.
    m_varSkip = (2 * o) / 8;
    // The doubling is done in 64 bits to avoid overflow. Width 6 at offset 5: skip 10 / 8 = 1
    // byte, then (22 + 7) / 8 - 1 = 2 bytes; the first mask 0x3F leaves three dots and the last
    // mask 0xFC the other three.
    m_varBytes = int32_t((2 * (int64_t(m_width) + o) + 7) / 8) - m_varSkip;
    m_varFirst = uint8_t(0xFF >> ((2 * o) % 8));
    m_varLast = highBits(int32_t((2 * (int64_t(m_width) + o)) % 8));
    try {
        // Each plane's sizes stand in the order small, medium, big, at index 0, 1 and 2; the
        // counting, weighting and printing rely on it.
        m_sizes.assign(size_t(m_planes), {0, 0, 0});
    } catch (const std::bad_alloc&) {
        std::fputs("Memory can not allocate\n", stderr);
        throw;
    }
}

namespace {

// Small, medium and big dots of `n` bytes of four 2-bit dots, eight bytes at a time: a dot's
// low and high bit give its size (small + big are the dots with the low bit, medium + big
// those with the high bit, big those with both).
struct DotSizes {
    uint64_t small = 0;
    uint64_t medium = 0;
    uint64_t big = 0;
};

// The bit counter is a parameter so that the popcnt and the plain variant share one loop. It only
// gets words with bits at even positions, which countOnes2 depends on.
template <typename Count>
DotSizes countWords(const uint8_t* p, int32_t words, Count count) {
    constexpr uint64_t kLow = 0x5555555555555555u;
    uint64_t lo = 0;
    uint64_t hi = 0;
    uint64_t both = 0;
    for (int32_t i = 0; i < words; ++i) {
        uint64_t w;
        // Copied because p has no particular alignment: countPlane passes the byte after the
        // first. The byte order of the word does not matter, since a dot's two bits stay together
        // in one byte.
        std::memcpy(&w, p + 8 * size_t(i), sizeof w);
        const uint64_t l = w & kLow;
        const uint64_t h = (w >> 1) & kLow;
        lo += count(l);
        hi += count(h);
        both += count(l & h);
    }
    // Dots 1, 2 and 3 once each give lo = 2, hi = 2, both = 1, hence one of each size. No
    // difference can go below zero, as a dot in `both` is also in the other two.
    return DotSizes{lo - both, hi - both, both};
}

// The machine's population count where the processor has one (it is not part of the baseline
// instruction set), or its 512-bit or 256-bit vectors, else the same sums in registers; all give
// the same counts.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("popcnt"))) DotSizes countWordsPopcnt(const uint8_t* p, int32_t words) {
    return countWords(p, words, [](uint64_t x) { return uint64_t(__builtin_popcountll(x)); });
}

// By nibble (two dots): its small dots with its medium dots four bits up, and its big dots.
struct NibbleDots {
    // The 16-byte alignment is required by the aligned loads in countWordsVector.
    alignas(16) uint8_t smallMedium[16];
    alignas(16) uint8_t big[16];
};
constexpr NibbleDots kNibbleDots = [] {
    NibbleDots t{};
    for (int32_t n = 0; n < 16; ++n) {
        auto dots = [n](int32_t code) {
            return int32_t(n >> 2 == code) + int32_t((n & 3) == code);
        };
        // Nibble 6 (codes 1 and 2) gives 0x11, nibble 5 (code 1 twice) gives 0x02. A count is 2 at
        // most, so the entries of a byte's two nibbles add up to at most 4 per half and nothing
        // spills from small into medium.
        t.smallMedium[n] = uint8_t(dots(1) | dots(2) << 4);
        t.big[n] = uint8_t(dots(3));
    }
    return t;
}();

// Four words (32 bytes) at a time: each nibble looks up its dots (NibbleDots); a byte gains at
// most four of each size a step, so the byte sums go into 64-bit lanes every 63 steps, before
// they can overflow. The words left over go one at a time.
__attribute__((target("avx2,popcnt"))) DotSizes countWordsVector(const uint8_t* p, int32_t words) {
    // The table is repeated in both halves because the byte shuffle looks up within each 128-bit
    // half separately.
    const __m256i tableSm = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kNibbleDots.smallMedium)));
    const __m256i tableBig = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kNibbleDots.big)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    __m256i sumSmall = zero, sumMedium = zero, sumBig = zero; // 64-bit lanes
    const int32_t steps = words / 4;
    for (int32_t done = 0; done < steps;) {
        // 63 steps of at most 4 make 252, which still fits a byte; a 64th could make 256 and wrap
        // to 0.
        const int32_t batch = std::min(steps - done, 63);
        __m256i s = zero, m = zero, b = zero; // byte sums
        for (int32_t i = 0; i < batch; ++i, ++done) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * size_t(done)));
            const __m256i lo = _mm256_and_si256(v, nibble);
            // The shift works on 16-bit units and drags in bits of the neighbouring byte. The mask
            // removes them, and it also keeps every index below 16 for the lookup.
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
            const __m256i sm = _mm256_add_epi8(_mm256_shuffle_epi8(tableSm, lo),
                                               _mm256_shuffle_epi8(tableSm, hi));
            s = _mm256_add_epi8(s, _mm256_and_si256(sm, nibble));
            m = _mm256_add_epi8(m, _mm256_and_si256(_mm256_srli_epi16(sm, 4), nibble));
            b = _mm256_add_epi8(b, _mm256_add_epi8(_mm256_shuffle_epi8(tableBig, lo),
                                                   _mm256_shuffle_epi8(tableBig, hi)));
        }
        // The sum of absolute differences against zero adds up each group of eight bytes into its
        // 64-bit lane.
        sumSmall = _mm256_add_epi64(sumSmall, _mm256_sad_epu8(s, zero));
        sumMedium = _mm256_add_epi64(sumMedium, _mm256_sad_epu8(m, zero));
        sumBig = _mm256_add_epi64(sumBig, _mm256_sad_epu8(b, zero));
    }
    alignas(32) uint64_t lanes[3][4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sumSmall);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), sumMedium);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), sumBig);
    uint64_t total[3] = {};
    for (int32_t k = 0; k < 3; ++k) {
        total[k] = lanes[k][0] + lanes[k][1] + lanes[k][2] + lanes[k][3];
    }
    // At most three words are left over. With fewer than four words the loop above does not run
    // and this call does all the work.
    const DotSizes rest = countWordsPopcnt(p + 32 * size_t(steps), words - 4 * steps);
    return DotSizes{total[0] + rest.small, total[1] + rest.medium, total[2] + rest.big};
}

// Eight words (64 bytes) at a time with a population count per 64-bit lane: the dots' low bits,
// their high bits and both, as countWords. The words left over go one at a time.
__attribute__((target("avx512f,avx512vpopcntdq,popcnt"))) DotSizes
countWordsVector512(const uint8_t* p, int32_t words) {
    const __m512i low = _mm512_set1_epi64(0x5555555555555555);
    __m512i lo = _mm512_setzero_si512(), hi = lo, both = lo;
    const int32_t steps = words / 8;
    for (int32_t i = 0; i < steps; ++i) {
        const __m512i w = _mm512_loadu_si512(p + 64 * size_t(i));
        const __m512i l = _mm512_and_si512(w, low);
        const __m512i h = _mm512_and_si512(_mm512_srli_epi64(w, 1), low);
        lo = _mm512_add_epi64(lo, _mm512_popcnt_epi64(l));
        hi = _mm512_add_epi64(hi, _mm512_popcnt_epi64(h));
        both = _mm512_add_epi64(both, _mm512_popcnt_epi64(_mm512_and_si512(l, h)));
    }
    const auto l = uint64_t(_mm512_reduce_add_epi64(lo));
    const auto h = uint64_t(_mm512_reduce_add_epi64(hi));
    const auto b = uint64_t(_mm512_reduce_add_epi64(both));
    const DotSizes rest = countWordsPopcnt(p + 64 * size_t(steps), words - 8 * steps);
    // The sums of the vector loop are still low bits, high bits and both, so they are separated
    // into sizes here, while `rest` already holds sizes.
    return DotSizes{l - b + rest.small, h - b + rest.medium, b + rest.big};
}
#endif

// Needs nothing beyond the baseline instruction set, so it is the choice when no other variant
// fits.
DotSizes countWordsPlain(const uint8_t* p, int32_t words) {
    return countWords(p, words, [](uint64_t x) { return uint64_t(countOnes2(x)); });
}

using CountWordsFn = DotSizes (*)(const uint8_t*, int32_t);

// Tries the widest variant first. Each test must name every feature its function is compiled for,
// including popcnt, which the vector variants use for their leftover words; running one on a
// processor without them would stop the program with an illegal instruction.
CountWordsFn pickCountWords() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Needed before the feature queries because this runs during static initialisation, when the
    // processor data may not have been set up yet.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq") &&
        __builtin_cpu_supports("popcnt")) {
        return countWordsVector512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        return countWordsVector;
    }
    if (__builtin_cpu_supports("popcnt")) {
        return countWordsPopcnt;
    }
#endif
    return countWordsPlain;
}

const CountWordsFn kCountWords = pickCountWords();

} // namespace

// Adds one plane line to the plane's sizes. The first and last byte go through their masks, the
// bytes between them are counted whole. Sums are kept in 32 bits for the line and join the 64-bit
// totals at the end.
void VarCountDotCL::countPlane(int32_t plane, const uint8_t* line) {
    const uint8_t* p = line + m_varSkip;
    uint32_t small = 0;
    uint32_t medium = 0;
    uint32_t big = 0;
    auto add = [&](uint8_t b) {
        const uint32_t e = kVarTable[b];
        small += e & 0xFF;
        medium += (e >> 8) & 0xFF;
        big += (e >> 16) & 0xFF;
    };
    if (m_varBytes == 1) {
        add(p[0] & m_varFirst & m_varLast);
    } else if (m_varBytes > 1) {
        add(p[0] & m_varFirst);
        // The inner bytes 32 dots at a time.
        const int32_t words = (m_varBytes - 2) / 8;
        const DotSizes sizes = kCountWords(p + 1, words);
        small += uint32_t(sizes.small);
        medium += uint32_t(sizes.medium);
        big += uint32_t(sizes.big);
        for (int32_t i = 1 + 8 * words; i < m_varBytes - 1; ++i) {
            add(p[i]);
        }
        add(p[m_varBytes - 1] & m_varLast);
    }
    auto& s = m_sizes[size_t(plane)];
    s[0] += small;
    s[1] += medium;
    s[2] += big;
}

std::unique_ptr<CountDotCL> VarCountDotCL::NewPart() const {
    return partOf(*this);
}

// The cast is unchecked, so the part must come from NewPart of the same kind of counter. The base
// call brings in the total and m_counts, where K2CmyVarCountDotCL keeps its last plane.
void VarCountDotCL::addCounts(const CountDotCL& part) {
    CountDotCL::addCounts(part);
    const auto& sizes = static_cast<const VarCountDotCL&>(part).m_sizes;
    for (size_t p = 0; p < m_sizes.size(); ++p) {
        for (size_t k = 0; k < 3; ++k) {
            m_sizes[p][k] += sizes[p][k];
        }
    }
}

void VarCountDotCL::clearPart() {
    CountDotCL::clearPart();
    std::fill(m_sizes.begin(), m_sizes.end(), std::array<int64_t, 3>{});
}

void VarCountDotCL::Count(const uint8_t* line) {
    m_total += m_width;
    for (int32_t p = 0; p < m_planes; ++p) {
        countPlane(p, line + size_t(p) * size_t(m_planeStride));
    }
}

// Prints big, medium, small, the reverse of the order in m_sizes. The number of planes is a
// parameter because K2CmyVarCountDotCL has no sizes for its last one.
void VarCountDotCL::printSizes(std::FILE* s, int32_t planes) const {
    std::fputs("         Big   /255      %|      Mid   /255      %|    Small   /255      %\n", s);
    for (int32_t p = 0; p < planes; ++p) {
        std::fprintf(s, "%-2s:", name(p));
        const auto& z = m_sizes[size_t(p)];
        for (int k : {2, 1, 0}) {
            std::fprintf(s, "%9ld,%6.2lf,%6.2lf|", long(z[size_t(k)]),
                         per(z[size_t(k)], m_total, 255), per(z[size_t(k)], m_total, 100));
        }
        std::fputs("\n", s);
    }
}

void VarCountDotCL::PrintFunc(std::FILE* s) const {
    printSizes(s, m_planes);
}

VarCCountDotCL::VarCCountDotCL(int32_t outputType, int32_t planeStride, int32_t width,
                               int32_t bitOffset, std::FILE* stream, double small, double medium)
    : VarCountDotCL(outputType, planeStride, width, bitOffset, stream), m_small(small),
      m_medium(medium) {}

std::unique_ptr<CountDotCL> VarCCountDotCL::NewPart() const {
    return partOf(*this);
}

double VarCCountDotCL::Volume(int32_t plane) const {
    const auto& z = m_sizes[size_t(plane)];
    return double(z[2]) + double(z[1]) * m_medium + double(z[0]) * m_small;
}

void VarCCountDotCL::PrintFunc(std::FILE* s) const {
    printSizes(s, m_planes);
    std::fprintf(s, "               /255      %%  Mid = %.2f  Small = %.2f\n", m_medium, m_small);
    double sum = 0;
    for (int32_t p = 0; p < m_planes; ++p) {
        const double v = Volume(p);
        const double t = double(m_total);
        sum += t == 0 ? 0 : v / t * 100;
        // Only the printed count is rounded; both shares come from the unrounded volume.
        std::fprintf(s, "%-2s:%9ld,%6.1lf,%6.2lf\n", name(p), long(std::lround(v)),
                     t == 0 ? 0 : v / t * 255, t == 0 ? 0 : v / t * 100);
    }
    if (m_planes > 1) {
        std::fprintf(s, "Total:              %6.2f%%\n", sum);
    }
}

std::unique_ptr<CountDotCL> K2CmyVarCountDotCL::NewPart() const {
    return partOf(*this);
}

// Handles lines of mixed depth: all planes but the last hold 2-bit dots, the last one bit per
// pixel. That plane goes through the base's one-bit masks into m_counts, the others into m_sizes.
void K2CmyVarCountDotCL::Count(const uint8_t* line) {
    m_total += m_width;
    for (int32_t p = 0; p + 1 < m_planes; ++p) {
        countPlane(p, line + size_t(p) * size_t(m_planeStride));
    }
    if (m_planes > 0) {
        m_counts[size_t(m_planes - 1)] +=
            countBits(line + size_t(m_planes - 1) * size_t(m_planeStride));
    }
}

void K2CmyVarCountDotCL::PrintFunc(std::FILE* s) const {
    const int32_t colours = std::max(m_planes - 1, 0);
    printSizes(s, colours);
    std::fprintf(s, "            /255      %%  Mid = %.2f  Small = %.2f\n", m_medium, m_small);
    const double t = double(m_total);
    for (int32_t p = 0; p < colours; ++p) {
        const double v = Volume(p);
        std::fprintf(s, "%-2s%9ld,%6.1lf,%6.2lf\n", name(p), long(std::lround(v)),
                     t == 0 ? 0 : v / t * 255, t == 0 ? 0 : v / t * 100);
    }
    if (m_planes > 0) {
        const int64_t c = m_counts[size_t(m_planes - 1)];
        // The factor 0.5 halves the shares of the one-bit plane: with every pixel set it prints
        // 127.5 and 50.00, where a plane full of big dots prints 255.0 and 100.00.
        std::fprintf(s, "%c%9ld,%6.1lf,%6.2lf\n", 'K', long(c), per(c, m_total, 0.5 * 255),
                     per(c, m_total, 0.5 * 100));
    }
}

// ---- Four bits ---------------------------------------------------------------------------

int32_t B4K7CountDotCL::KindOf(uint8_t code) {
    switch (code & 0xF) {
    case 4:
        return 0;
    case 1:
        return 1;
    case 8:
        return 2;
    case 2:
        return 3;
    case 10:
        return 4;
    case 15:
        return 5;
    default:
        return 6;
    }
}

B4K7CountDotCL::B4K7CountDotCL(int32_t outputType, int32_t planeStride, int32_t width,
                               int32_t bitOffset, std::FILE* stream)
    : CountDotCL(outputType, planeStride, width, 0, stream) {
    // Count finds a pixel's nibble from x alone, so a line has to start on a byte boundary. The
    // base gets 0 in any case, and a nonzero offset ends here with an exception, which
    // InitCountDot turns into null.
    if (bitOffset != 0) {
        throw pd::PdError(pd::kPdInvalid);
    }
    try {
        m_kinds.assign(size_t(m_planes), {});
    } catch (const std::bad_alloc&) {
        std::fputs("Memory can not allocate\n", stderr);
        throw;
    }
}

std::unique_ptr<CountDotCL> B4K7CountDotCL::NewPart() const {
    return partOf(*this);
}

void B4K7CountDotCL::addCounts(const CountDotCL& part) {
    CountDotCL::addCounts(part);
    const auto& kinds = static_cast<const B4K7CountDotCL&>(part).m_kinds;
    for (size_t p = 0; p < m_kinds.size(); ++p) {
        for (size_t k = 0; k < m_kinds[p].size(); ++k) {
            m_kinds[p][k] += kinds[p][k];
        }
    }
}

void B4K7CountDotCL::clearPart() {
    CountDotCL::clearPart();
    std::fill(m_kinds.begin(), m_kinds.end(), std::array<int64_t, 7>{});
}

void B4K7CountDotCL::Count(const uint8_t* line) {
    m_total += m_width;
    for (int32_t p = 0; p < m_planes; ++p) {
        const uint8_t* bytes = line + size_t(p) * size_t(m_planeStride);
        auto& kinds = m_kinds[size_t(p)];
        for (int32_t x = 0; x < m_width; ++x) {
            // Two pixels a byte, the left one in the high nibble: pixel 5 is the low nibble of
            // byte 2.
            const uint8_t b = bytes[x / 2];
            ++kinds[size_t(KindOf(x % 2 == 0 ? uint8_t(b >> 4) : uint8_t(b & 0xF)))];
        }
    }
}

void B4K7CountDotCL::PrintFunc(std::FILE* s) const {
    std::fputs("       B02   /255      %|     B01   /255      %|      M02   /255      %\n", s);
    std::fputs("       M01   /255      %|     S02   /255      %|      S01   /255      %\n", s);
    for (int32_t p = 0; p < m_planes; ++p) {
        std::fprintf(s, "%-2s ", name(p));
        const auto& k = m_kinds[size_t(p)];
        for (int kind : {5, 4, 3}) {
            std::fprintf(s, "%8ld,%6.1lf,%6.2lf|", long(k[size_t(kind)]),
                         per(k[size_t(kind)], m_total, 255), per(k[size_t(kind)], m_total, 100));
        }
        std::fputs("\n  ", s);
        for (int kind : {2, 1, 0}) {
            std::fprintf(s, "%8ld,%6.1lf,%6.2lf|", long(k[size_t(kind)]),
                         per(k[size_t(kind)], m_total, 255), per(k[size_t(kind)], m_total, 100));
        }
        std::fputs("\n", s);
    }
}

// ---- Phases ------------------------------------------------------------------------------

CountDot4pCL::CountDot4pCL(int32_t outputType, int32_t planeStride, int32_t width,
                           int32_t bitOffset, std::FILE* stream, int32_t mwOpt)
    : CountDotCL(outputType, planeStride, width, bitOffset, stream) {
    m_phases.assign(size_t(m_planes), {});
    // From 16 upwards the low four bits choose the phases for an extra column: 26 (0x1A) switches
    // it on with selection 0xA.
    if (mwOpt >= 16) {
        m_flag = true;
        m_selection = mwOpt & 0xF;
    }
}

// Which phase a dot belongs to depends on whether its line number is odd, so a part must know
// where it starts. It takes this counter's current line as the base for StartPart.
std::unique_ptr<CountDotCL> CountDot4pCL::NewPart() const {
    auto part = partOf(*this);
    if (part) {
        auto& phases = static_cast<CountDot4pCL&>(*part);
        phases.m_partBase = phases.m_partStart = m_line;
    }
    return part;
}

void CountDot4pCL::StartPart(int64_t line) {
    m_line = m_partStart = m_partBase + line;
}

void CountDot4pCL::addCounts(const CountDotCL& part) {
    CountDotCL::addCounts(part);
    const auto& phases = static_cast<const CountDot4pCL&>(part);
    for (size_t p = 0; p < m_phases.size(); ++p) {
        for (size_t k = 0; k < 4; ++k) {
            m_phases[p][k] += phases.m_phases[p][k];
        }
    }
    // Advances by the lines the part has counted: started at 107 and now at 117, it adds 10. This
    // must happen before clearPart, which moves m_partStart up to m_line and would make the
    // difference zero.
    m_line += phases.m_line - phases.m_partStart;
}

void CountDot4pCL::clearPart() {
    CountDotCL::clearPart();
    std::fill(m_phases.begin(), m_phases.end(), std::array<int64_t, 4>{});
    m_partStart = m_line;
}

void CountDot4pCL::Count(const uint8_t* line) {
    CountDotCL::Count(line);
    // Slots 0 and 1 belong to even lines, 2 and 3 to odd ones; within a pair the even pixels come
    // first.
    const size_t odd = (m_line % 2 != 0) ? 2 : 0;
    for (int32_t p = 0; p < m_planes; ++p) {
        const uint8_t* bytes = line + size_t(p) * size_t(m_planeStride);
        auto& ph = m_phases[size_t(p)];
        for (int32_t i = 0; i < m_lineBytes; ++i) {
            uint8_t b = bytes[i];
            // Both masks apply when the line fits in one byte, as in countBits, so the four phases
            // together gain as much as m_counts.
            if (i == 0) {
                b &= m_firstMask;
            }
            if (i == m_lineBytes - 1) {
                b &= m_lastMask;
            }
            // 0xAA takes the first, third, fifth and seventh pixel of a byte, 0x55 the others.
            // Even and odd refer to the position in the byte, so at offset 1 the first counted
            // pixel is an odd one.
            ph[odd] += kBitCounts[b & 0xAA];
            ph[odd + 1] += kBitCounts[b & 0x55];
        }
    }
    ++m_line;
}

void CountDot4pCL::Clear() {
    for (auto& ph : m_phases) {
        ph = {};
    }
}

void CountDot4pCL::PrintFunc(std::FILE* s) const {
    int64_t sum = 0;
    for (int32_t p = 0; p < m_planes; ++p) {
        const int64_t c = m_counts[size_t(p)];
        sum += c;
        const auto& ph = m_phases[size_t(p)];
        std::fprintf(s, "%c: %7ld %6.1lf/255,%5.1lf%% (%6ld %6ld %6ld %6ld)", name(p)[0], long(c),
                     per(c, m_total, 255), per(c, m_total, 100), long(ph[0]), long(ph[1]),
                     long(ph[2]), long(ph[3]));
        if (m_flag) {
            // Selection bits: 0 odd line odd pixels, 1 odd line even, 2 even line odd, 3 even
            // line even.
            int64_t picked = 0;
            for (int bit = 0; bit < 4; ++bit) {
                if (m_selection & (1 << bit)) {
                    // The slots run opposite to the selection bits: selection 0xA has bits 1 and 3
                    // and adds slots 2 and 0.
                    picked += ph[size_t(3 - bit)];
                }
            }
            std::fprintf(s, " (%6ld %5.1lf%%)", long(picked), per(picked, m_total, 100));
        }
        std::fputs("\n", s);
    }
    if (m_planes > 1) {
        std::fprintf(s, "Total:               %6.1f%%\n", per(sum, m_total, 100));
    }
}

// The order of the tests decides: mode 2 wins over any bit depth, and vdotFlag 1 wins over the
// 4-bit counter. Depths above 1 that match neither get the 2-bit counter. Any exception, such as
// failed memory or a refused bit offset, comes back as null, so the result has to be checked.
std::unique_ptr<CountDotCL> InitCountDot(int32_t countDotMode, int32_t bits, int32_t vdotFlag,
                                         int32_t outputType, int32_t planeStride, int32_t width,
                                         int32_t bitOffset, std::FILE* stream, double small,
                                         double medium, int32_t mwOpt) {
    try {
        if (countDotMode == 2) {
            return std::make_unique<CountDot4pCL>(outputType, planeStride, width, bitOffset, stream,
                                                  mwOpt);
        }
        if (bits <= 1) {
            return std::make_unique<CountDotCL>(outputType, planeStride, width, bitOffset, stream);
        }
        if (vdotFlag == 1) {
            return std::make_unique<VarCCountDotCL>(outputType, planeStride, width, bitOffset,
                                                    stream, small, medium);
        }
        if (bits == 4) {
            return std::make_unique<B4K7CountDotCL>(outputType, planeStride, width, bitOffset,
                                                    stream);
        }
        return std::make_unique<VarCountDotCL>(outputType, planeStride, width, bitOffset, stream);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CountDotCL> InitCountDot(const HtInternalParamST& ip, int32_t outputBits,
                                         std::FILE* log) {
    return InitCountDot(ip.count_dot_mode, outputBits, ip.vdot_flag, ip.output, ip.plane_stride,
                        ip.out_width, ip.out_bit_ofs, log, ip.vdot_small, ip.vdot_medium,
                        ip.mw_opt);
}

// The base gets width 0 because the cells do the counting; it supplies the plane count and the
// names. The report is opened here, and failure to open it throws.
PatCountDotCL::PatCountDotCL(int32_t outputType, int32_t planeStride, int32_t bitOffset,
                             const std::string& reportPath, const PatternGrid& pattern)
    : CountDotCL(outputType, planeStride, 0, bitOffset, nullptr), m_pattern(pattern),
      m_bitOffset(std::clamp(bitOffset, 0, 7)) {
    m_file = std::fopen(reportPath.c_str(), "w");
    if (m_file == nullptr) {
        std::fprintf(stderr, "Error!! file %scan not open!!\n", reportPath.c_str());
        throw pd::PdError(pd::kPdOpenFailed);
    }
    if (std::fputs(" x  y:  R  G  B   Cdot   Mdot   Ydot   Kdot: Total  :  C/255  M/255 Y/255 "
                   "K/255\n",
                   m_file) < 0) {
        // A failed write does not stop the counting; it is remembered and reported by Close.
        m_writeFailed = true;
    }
    const std::vector<int32_t>& ends = pattern.RetXunit();
    const int64_t strideBits = int64_t{std::max(planeStride, 0)} * 8;
    try {
        int32_t start = 0;
        for (size_t c = 0; c < ends.size() && c < size_t(pattern.XdviQ()); ++c) {
            // The cell's first bit, split into a byte position used by Count and a rest of 0 to 7
            // given to the cell's counter. With offset 3 and a cell starting at 100 the first bit
            // is 103: byte 12, bit 7.
            const int64_t first = int64_t{m_bitOffset} + start;
            // The cell's width less the boundary, held inside the plane line.
            int64_t width = int64_t{ends[c]} - start - pattern.BoundaryWidthQ();
            // Keeps a cell from running past its plane: with a stride of 20 bytes (160 bits) a
            // cell starting at bit 103 gets at most 57 pixels. A boundary wider than the cell
            // gives width 0.
            width = std::clamp<int64_t>(width, 0, std::max<int64_t>(strideBits - first, 0));
            m_starts.push_back(start);
            m_cells.push_back(std::make_unique<CountDotCL>(outputType, planeStride, int32_t(width),
                                                           int32_t(first % 8), nullptr));
            start = ends[c];
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the file must be
        // closed here.
        std::fclose(m_file);
        throw;
    }
}

// Closes the file if Close was not called, but then nobody learns whether the last writes
// succeeded.
PatCountDotCL::~PatCountDotCL() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

// A line is added to the cells before the end of the row is tested, so a row's last line is still
// part of its figures. After the row is written, the cells start again from zero.
void PatCountDotCL::Count(const uint8_t* line) {
    if (m_pattern.CountPatY() == 1) {
        for (size_t c = 0; c < m_cells.size(); ++c) {
            m_cells[c]->Count(line + (m_bitOffset + m_starts[c]) / 8);
        }
    }
    if (m_pattern.CountEndY() == 1) {
        FileOut();
        ++m_row;
        for (auto& cell : m_cells) {
            cell->Clear();
        }
    }
}

void PatCountDotCL::FileOut() {
    if (m_file == nullptr) {
        return;
    }
    const int32_t planes = m_planes;
    for (size_t c = 0; c < m_cells.size(); ++c) {
        const CountDotCL& cell = *m_cells[c];
        int32_t r = 0, g = 0, b = 0;
        // Past the pattern's last row there is no colour to ask for, and the row shows 0 0 0.
        if (m_row < m_pattern.YdivQ()) {
            m_pattern.PatRGB(r, g, b, int32_t(c), m_row);
        }
        int ok = std::fprintf(m_file, "%2d %2d:%3d %3d %3d :", int32_t(c), m_row, r, g, b);
        // After a failed write the rest of this cell's row is skipped and the failure noted below.
        for (int32_t p = 0; p < planes && ok >= 0; ++p) {
            ok = std::fprintf(m_file, "%6ld ", long(cell.PlaneCount(p)));
        }
        if (ok >= 0) {
            ok = std::fprintf(m_file, ": %2ld :", long(cell.Total()));
        }
        for (int32_t p = 0; p < planes && ok >= 0; ++p) {
            ok = std::fprintf(m_file, " %5.1f", per(cell.PlaneCount(p), cell.Total(), 255.0));
        }
        if (ok < 0 || std::fputs("\n", m_file) < 0) {
            m_writeFailed = true;
        }
    }
}

bool PatCountDotCL::Close() {
    if (m_file == nullptr) {
        return !m_writeFailed;
    }
    // Output is buffered, so a write error such as a full disk may show only on closing; hence the
    // result of fclose counts too. Clearing m_file keeps the destructor from closing it again and
    // makes later FileOut calls do nothing.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed && !m_writeFailed;
}

} // namespace hl::genB

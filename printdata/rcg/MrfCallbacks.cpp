/*
 * Supplies the table of host functions through which the raster command generator allocates
 * memory, finds blank bytes, loads resources and emits its output. Two context pointers go into
 * the table with the functions: the job stream, to which sends are appended, and the resource
 * folder, which owns each loaded file until it is handed back or the folder itself is destroyed.
 * The stream and the folder belong to the caller and must outlive any use of the table.
 */
#include "rcg/MrfCallbacks.h"

#include "common/CpuFeatures.h"
#include "common/ResourcePull.h"
#include "common/VectorIntrinsics.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace hl::rcg {

namespace {
constexpr size_t kDebugTextBytes = 1024;

bool wordAligned(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 3u) == 0; }
// Copying through memcpy reads the four bytes without an aliasing or alignment assumption.
uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
#if defined(__x86_64__)
// The length of the zero bytes that lead p[0, len) in whole steps of 32.
__attribute__((target("avx2"))) int32_t zeroLead256(const uint8_t* p, int32_t len) {
    int32_t i = 0;
    // Stops before the first block that holds a non-zero byte, so the answer is a multiple of 32
    // and may fall short of the exact count: 70 zero bytes give 64, and the caller checks the last
    // 6.
    for (; i + 32 <= len; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        if (!_mm256_testz_si256(v, v)) {
            break;
        }
    }
    return i;
}

// The length of the zero bytes that end p[0, len) in whole steps of 32.
__attribute__((target("avx2"))) int32_t zeroTrail256(const uint8_t* p, int32_t len) {
    int32_t n = len;
    for (; n >= 32; n -= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32));
        if (!_mm256_testz_si256(v, v)) {
            break;
        }
    }
    return len - n;
}
#endif
} // namespace

// A blank stretch is passed 32 bytes a step where the processor has 256-bit vectors, the rest
// a word at a time.
int32_t MRF_memsearch(const void* ptr, int32_t len) {
    const auto* p = static_cast<const uint8_t*>(ptr);
    int32_t i = 0;
#if defined(__x86_64__)
    if (pd::HasVector256()) {
        i = zeroLead256(p, len);
    }
#endif
    // Alignment is judged by address, not by index, so up to three single bytes may pass before
    // the word loop starts.
    while (i < len && !wordAligned(p + i)) {
        if (p[i] != 0) {
            return i;
        }
        ++i;
    }
    while (len - i >= 4 && loadWord(p + i) == 0) {
        i += 4;
    }
    // Finds the exact byte inside the word that stopped the loop above, or the tail of under four
    // bytes. With p aligned and the first non-zero byte at p[6], the words end at i = 4 and this
    // loop answers 6.
    while (i < len && p[i] == 0) {
        ++i;
    }
    return i;
}

int32_t MRF_memrsearch(const void* ptr, int32_t len) {
    const auto* p = static_cast<const uint8_t*>(ptr);
    int32_t n = len; // bytes not yet known to be zero, from the start
#if defined(__x86_64__)
    if (pd::HasVector256()) {
        n -= zeroTrail256(p, len);
    }
#endif
    // Here p + n is the end of the unchecked part; once it is aligned, the word just below it is
    // aligned too.
    while (n > 0 && !wordAligned(p + n)) {
        if (p[n - 1] != 0) {
            return len - n;
        }
        --n;
    }
    while (n >= 4 && loadWord(p + n - 4) == 0) {
        n -= 4;
    }
    while (n > 0 && p[n - 1] == 0) {
        --n;
    }
    return len - n;
}

int32_t MRF_SendData(void* context, const uint8_t* data, int32_t len, int32_t) {
    auto* file = static_cast<std::FILE*>(context);
    // A negative length must be refused before the cast to size_t, which would turn it into a huge
    // count.
    if (file == nullptr || len < 0) {
        return 0;
    }
    // A partial write counts as failure although some bytes may already be in the stream; a length
    // of 0 succeeds.
    return std::fwrite(data, 1, static_cast<size_t>(len), file) == static_cast<size_t>(len) ? 1 : 0;
}

void MRF_DebugLog(const char* format, ...) {
    char text[kDebugTextBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument, so a percent sign in it is not taken for a
    // format again.
    std::printf("%s", text);
}

// Deletes what was never given back, so pointers from MRF_GetResource end with the folder at the
// latest.
MrfResourceFolder::~MrfResourceFolder() {
    for (std::vector<uint8_t>* r : held) {
        delete r;
    }
}

const uint8_t* MRF_GetResource(void* context, uint32_t number, size_t* length) {
    auto* rf = static_cast<MrfResourceFolder*>(context);
    if (rf == nullptr) {
        return nullptr;
    }
    // The number is formatted here, never through a template from outside.
    char name[16];
    // Number 0x1A gives "1a.bin"; eight digits, the extension and the terminator take 13 of the 16
    // bytes.
    std::snprintf(name, sizeof name, "%x.bin", number);
    auto bytes = hl::ReadRegularFile(rf->folder / "MW" / (rf->prefix + name), pd::kMaxResourceBytes);
    if (!bytes) {
        return nullptr;
    }
    // The bytes stay at one address while the held list grows, because the list stores only
    // pointers to the vectors.
    auto* kept = new std::vector<uint8_t>(std::move(*bytes));
    rf->held.push_back(kept);
    *length = kept->size();
    return kept->data();
}

void MRF_FreeResource(void* context, const uint8_t* resource) {
    auto* rf = static_cast<MrfResourceFolder*>(context);
    if (rf == nullptr || resource == nullptr) {
        return;
    }
    // The owner is found by its data address, so a pointer that is not in the list is ignored.
    auto it = std::find_if(rf->held.begin(), rf->held.end(),
                           [&](const std::vector<uint8_t>* r) { return r->data() == resource; });
    if (it != rf->held.end()) {
        delete *it;
        rf->held.erase(it);
    }
}

IRACS_CALLBACK MRF_CallbackTable(std::FILE* job, MrfResourceFolder* resources) {
    IRACS_CALLBACK cb{};
    cb.malloc = std::malloc;
    cb.realloc = std::realloc;
    cb.free = std::free;
    cb.memcpy = std::memcpy;
    cb.memmove = std::memmove;
    cb.memset = [](void* p, int v, size_t n) { return std::memset(p, v & 0xFF, n); };
    cb.memsearch = MRF_memsearch;
    cb.memrsearch = MRF_memrsearch;
    cb.SendData = MRF_SendData;
    cb.send_context = job;
    cb.GetResource = MRF_GetResource;
    cb.resource_context = resources;
    cb.FreeResource = MRF_FreeResource;
    cb.DebugLog = MRF_DebugLog;
    return cb;
}

} // namespace hl::rcg

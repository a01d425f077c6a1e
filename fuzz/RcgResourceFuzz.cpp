// The raster command generator's microweave resources come from the print-data plug-in's resource
// folder; arbitrary bytes must never make the parser, or a job built on what it accepted, crash,
// read past a resource's end or leave memory behind. The first byte picks the authored weave
// (print-mode key 1 to 4), the second which of its resources the rest replaces (0 the directory,
// 1 the colour translation, 2 the print mode); an accepted set then prints a small page. With bit
// 5 of the second byte the set is the second resource format's (keys 1 and 2, the unit replaced
// for 2).
#include "FuzzCheck.h"
#include "mwgen/RcgWeaves.h"
#include "mwgen/RcgWeavesE.h"
#include "rcg/Irac.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace hl::rcg;

namespace {

struct FuzzHost {
    std::map<uint32_t, std::vector<uint8_t>> resources;
    size_t held = 0;
    size_t allocs = 0;
};
FuzzHost* g_host = nullptr;

IRACS_CALLBACK Callbacks(FuzzHost& h) {
    IRACS_CALLBACK cb{};
    cb.malloc = [](size_t n) -> void* {
        // A huge allocation is refused as a host with little memory would.
        if (n > (8u << 20) || ++g_host->allocs > 100000) {
            return nullptr;
        }
        ++g_host->held;
        return std::malloc(n);
    };
    cb.realloc = [](void*, size_t) -> void* { return nullptr; };
    cb.free = [](void* p) {
        --g_host->held;
        std::free(p);
    };
    cb.memcpy = [](void* d, const void* s, size_t n) { return std::memcpy(d, s, n); };
    cb.memmove = [](void* d, const void* s, size_t n) { return std::memmove(d, s, n); };
    cb.memset = [](void* p, int v, size_t n) { return std::memset(p, v, n); };
    cb.memsearch = [](const void* p, int32_t n) {
        int32_t i = 0;
        while (i < n && static_cast<const uint8_t*>(p)[i] == 0) {
            ++i;
        }
        return i;
    };
    cb.memrsearch = [](const void* p, int32_t n) {
        int32_t i = 0;
        while (i < n && static_cast<const uint8_t*>(p)[n - 1 - i] == 0) {
            ++i;
        }
        return i;
    };
    cb.SendData = [](void*, const uint8_t*, int32_t, int32_t) -> int32_t { return 1; };
    cb.send_context = &h;
    cb.GetResource = [](void* ctx, uint32_t number, size_t* len) -> const uint8_t* {
        auto& r = static_cast<FuzzHost*>(ctx)->resources;
        auto it = r.find(number);
        if (it == r.end()) {
            return nullptr;
        }
        *len = it->second.size();
        return it->second.data();
    };
    cb.resource_context = &h;
    cb.FreeResource = [](void*, const uint8_t*) {};
    return cb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    FuzzHost host;
    g_host = &host;
    const bool formatE = (data[1] & 0x20) != 0;
    const auto set = formatE ? hl::res::RcgWeaveResourcesE() : hl::res::RcgWeaveResources();
    for (auto& [number, bytes] : set) {
        host.resources[number] = bytes;
    }
    const uint8_t weave = static_cast<uint8_t>(1 + data[0] % (formatE ? 2 : 4));
    const uint32_t unit = formatE ? hl::res::RcgUnitNumberE(static_cast<hl::res::RcgWeaveE>(weave))
                                  : 0x200u + weave;
    const uint32_t replaced = data[1] % 3 == 0   ? 256
                              : data[1] % 3 == 1 ? hl::res::kRcgColourMap
                                                 : unit;
    // Exactly the input's bytes, so that a read past the end is caught.
    host.resources[replaced] = std::vector<uint8_t>(data + 2, data + size);
    const IRACS_CALLBACK cb = Callbacks(host);
    const int8_t ids[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    IRACS_MODE mode{weave, data[1] / 3 % 5};
    IRACS_IMAGE image{12, 40, 8};
    IRACS_OPTION option{static_cast<int16_t>(data[1] & 0x10 ? 20 : 0), ids, 0};
    IRACS_VALUE value{};
    IRACS_MEMSIZE mem{};
    IRAC_GetMemorySize(&mode, &image, &option, &mem, &cb);
    hl::fuzz::Check(host.held == 0);
    IRAC_JOB* job = nullptr;
    if (IRAC_StartJob(&job, &mode, &image, &option, &value, &cb) == RcgCode::Ok) {
        if (IRAC_StartPage(job, 5, hl::res::kRcgPageColours) == RcgCode::Ok) {
            std::vector<uint8_t> row(12 * 8);
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = data[(i * 7) % size];
            }
            const uint8_t* rows[1] = {row.data()};
            for (int32_t y = 0; y < 40; y += 3) {
                IRACS_DRAWDATA d{rows, 12, 1, y};
                if (IRAC_DrawData(job, &d) != RcgCode::Ok) {
                    break;
                }
            }
            IRAC_EndPage(job);
        }
        IRAC_EndJob(job);
    }
    hl::fuzz::Check(host.held == 0);
    g_host = nullptr;
    return 0;
}

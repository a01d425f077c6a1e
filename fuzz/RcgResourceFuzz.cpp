// The raster command generator's microweave resources come from the print-data plug-in's resource
// folder; arbitrary bytes must never make the parser, or a job built on what it accepted, crash,
// read past a resource's end or leave memory behind.
// Byte layout of an input:
//   byte 0     the authored weave: print-mode key 1 + b0 % 4 of the first format; with the
//              second format 1 + b0 % 7 (RcgWeaveE: 1 and 2 from the sample set, 3 to 7 with
//              their entry added to the directory); b0 0 and 1 pick keys 1 and 2 in both
//   byte 1     b1 % 3 the resource the rest replaces (0 the directory, 1 the colour translation
//              or colour map, 2 the print mode or unit); b1 / 3 % 5 the mode index; bit 4 a left
//              position of 20; bit 5 the second resource format (tag 4)
//   bytes 2..  the replaced resource, exactly these bytes
// The first format's set prints a page of 40 rasters, one raster in three from the input's
// bytes. The second format's set prints a page of 64 rasters twice, with the resources as they
// are and with the blank skip on in the chosen mode (an authored unit edited to skip over a
// window of 16 lines, a replaced unit with its mode record's blank-skip byte set): input bytes on
// rasters 0-7 and 48-63, blank on 8-23 and 40-47, black alone on 24-39, so that the blank skip
// and the colour/mono switch act.
#include "FuzzCheck.h"
#include "mwgen/RcgWeaves.h"
#include "mwgen/RcgWeavesE.h"
#include "rcg/Irac.h"
#include "rcg/RscLayout.h"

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

constexpr int8_t kIds[8] = {1, 2, 3, 0, 4, 5, 7, 11};
constexpr int32_t kBytesPerPlane = 12;
constexpr int32_t kBlackPlane = 3; // page colour 0

// The first format: the page of one raster in three.
void PrintD(FuzzHost& host, const uint8_t* data, size_t size, int32_t weave) {
    const IRACS_CALLBACK cb = Callbacks(host);
    IRACS_MODE mode{weave, data[1] / 3 % 5};
    IRACS_IMAGE image{kBytesPerPlane, 40, 8};
    IRACS_OPTION option{static_cast<int16_t>(data[1] & 0x10 ? 20 : 0), kIds, 0};
    IRACS_VALUE value{};
    IRACS_MEMSIZE mem{};
    IRAC_GetMemorySize(&mode, &image, &option, &mem, &cb);
    hl::fuzz::Check(host.held == 0);
    IRAC_JOB* job = nullptr;
    if (IRAC_StartJob(&job, &mode, &image, &option, &value, &cb) == RcgCode::Ok) {
        if (IRAC_StartPage(job, 5, hl::res::kRcgPageColours) == RcgCode::Ok) {
            std::vector<uint8_t> row(kBytesPerPlane * 8);
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = data[(i * 7) % size];
            }
            const uint8_t* rows[1] = {row.data()};
            for (int32_t y = 0; y < 40; y += 3) {
                IRACS_DRAWDATA d{rows, kBytesPerPlane, 1, y};
                if (IRAC_DrawData(job, &d) != RcgCode::Ok) {
                    break;
                }
            }
            IRAC_EndPage(job);
        }
        IRAC_EndJob(job);
    }
    hl::fuzz::Check(host.held == 0);
}

// The second format's page: input bytes, blank and black stretches, handed over one or two
// rasters at a time.
std::vector<std::vector<uint8_t>> PageE(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> page(64, std::vector<uint8_t>(kBytesPerPlane * 8, 0));
    for (int32_t y = 0; y < 64; ++y) {
        auto& row = page[static_cast<size_t>(y)];
        if (y < 8 || y >= 48) {
            for (size_t i = 0; i < row.size(); ++i) {
                row[i] = data[(i * 7 + static_cast<size_t>(y) * 5) % size];
            }
        } else if (y >= 24 && y < 40) {
            std::fill_n(row.begin() + kBlackPlane * kBytesPerPlane, kBytesPerPlane, 0xFF);
        }
    }
    return page;
}

void PrintE(FuzzHost& host, const uint8_t* data, int32_t weave,
            const std::vector<std::vector<uint8_t>>& page) {
    const IRACS_CALLBACK cb = Callbacks(host);
    IRACS_MODE mode{weave, data[1] / 3 % 5};
    IRACS_IMAGE image{kBytesPerPlane, static_cast<int32_t>(page.size()), 8};
    IRACS_OPTION option{static_cast<int16_t>(data[1] & 0x10 ? 20 : 0), kIds, 0};
    IRACS_VALUE value{};
    IRACS_MEMSIZE mem{};
    IRAC_GetMemorySize(&mode, &image, &option, &mem, &cb);
    hl::fuzz::Check(host.held == 0);
    IRAC_JOB* job = nullptr;
    if (IRAC_StartJob(&job, &mode, &image, &option, &value, &cb) == RcgCode::Ok) {
        if (IRAC_StartPage(job, 1, hl::res::kRcgPageColours) == RcgCode::Ok) {
            const int32_t rasters = static_cast<int32_t>(page.size());
            for (int32_t y = 0; y < rasters;) {
                const int16_t n = (y % 5 == 1 || y + 1 == rasters) ? 1 : 2;
                const uint8_t* rows[2] = {page[static_cast<size_t>(y)].data(),
                                          n == 2 ? page[static_cast<size_t>(y) + 1].data() : nullptr};
                IRACS_DRAWDATA d{rows, kBytesPerPlane, n, y};
                if (IRAC_DrawData(job, &d) != RcgCode::Ok) {
                    break;
                }
                y += n;
            }
            IRAC_EndPage(job);
        }
        IRAC_EndJob(job);
    }
    hl::fuzz::Check(host.held == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    FuzzHost host;
    g_host = &host;
    const bool formatE = (data[1] & 0x20) != 0;
    const int32_t modeIndex = data[1] / 3 % 5;
    if (!formatE) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResources()) {
            host.resources[number] = bytes;
        }
        const uint8_t weave = static_cast<uint8_t>(1 + data[0] % 4);
        const uint32_t replaced = data[1] % 3 == 0   ? 256
                                  : data[1] % 3 == 1 ? hl::res::kRcgColourMap
                                                     : 0x200u + weave;
        // Exactly the input's bytes, so that a read past the end is caught.
        host.resources[replaced] = std::vector<uint8_t>(data + 2, data + size);
        PrintD(host, data, size, weave);
        g_host = nullptr;
        return 0;
    }
    const auto w = static_cast<hl::res::RcgWeaveE>(1 + data[0] % 7);
    const uint32_t unit = hl::res::RcgUnitNumberE(w);
    for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
        host.resources[number] = bytes;
    }
    if (w != hl::res::RcgWeaveE::SingleRow && w != hl::res::RcgWeaveE::PolInterleave) {
        host.resources[256] = hl::res::WriteRcgDirectory(hl::res::RcgWeaveDirectoryEWith(w));
    }
    hl::res::RcgUnitE authored = hl::res::RcgWeaveUnitE(w);
    host.resources[unit] = hl::res::WriteRcgUnitE(authored);
    const uint32_t replaced = data[1] % 3 == 0   ? 256
                              : data[1] % 3 == 1 ? hl::res::kRcgColourMap
                                                 : unit;
    host.resources[replaced] = std::vector<uint8_t>(data + 2, data + size);
    const auto page = PageE(data, size);
    PrintE(host, data, static_cast<int32_t>(w), page);
    // Again with the blank skip on in the chosen mode.
    if (replaced == unit) {
        const size_t at = hl::rcg::layout::kModeRecords +
                          static_cast<size_t>(modeIndex) * hl::rcg::layout::kModeRecordSize +
                          hl::rcg::layout::kRecHeadTop;
        auto& bytes = host.resources[unit];
        if (at >= bytes.size() || bytes[at] != 0) {
            g_host = nullptr;
            return 0; // nothing to turn on: the first print had it as it stands
        }
        bytes[at] = 1;
    } else {
        hl::res::RcgModeValues& m = authored.modes[static_cast<size_t>(modeIndex)];
        m.head_top = 1;
        if (m.table_select[2] < 0) {
            m.table_select[2] = m.table_select[0]; // the restart's weave
        }
        if (authored.skip_window_end == 0) {
            authored.skip_window_end = 15;
        }
        host.resources[unit] = hl::res::WriteRcgUnitE(authored);
    }
    PrintE(host, data, static_cast<int32_t>(w), page);
    g_host = nullptr;
    return 0;
}


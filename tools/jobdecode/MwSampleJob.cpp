/*
 * Builds a repeatable halftone page from a seed and turns it into printer job bytes in memory.
 * MakeSamplePage fills the packed rows; RunSampleJob hands them line by line to the microweave
 * engine, which gets its resources by number from an in-memory set and its spool as a memory
 * stream. The bytes are copied out only after the engine has been ended and the stream flushed.
 */
#include "jobdecode/MwSampleJob.h"

#include "microweave/MwHost.h"
#include "mwgen/MwAuthoredSet.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace hl::jobdecode {

namespace {

class AuthoredSource : public hl::mw::MwResourceSource {
public:
    AuthoredSource() {
        for (auto& f : hl::res::AuthoredMicroweaveSet()) {
            m_files[f.number] = std::move(f.bytes);
        }
    }
    // Copies the resource into `out`; an unknown number leaves `out` untouched.
    bool get(int32_t number, std::vector<uint8_t>& out) const override {
        auto it = m_files.find(number);
        if (it == m_files.end()) {
            return false;
        }
        out = it->second;
        return true;
    }

private:
    std::map<int32_t, std::vector<uint8_t>> m_files;
};

struct MemStream {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = nullptr;
    // The stream is closed before the buffer is freed, since fclose may still write to it.
    ~MemStream() {
        if (file != nullptr) {
            std::fclose(file);
        }
        std::free(buffer);
    }
};

} // namespace

// Needs a plane_stride of at least 1, because the noise position is taken modulo the stride.
SamplePage MakeSamplePage(int32_t h_res, int32_t v_res, int32_t plane_stride, int32_t lines,
                          uint32_t seed) {
    SamplePage page;
    page.h_res = h_res;
    page.v_res = v_res;
    page.plane_stride = plane_stride;
    page.lines = lines;
    page.data.assign(size_t(lines) * size_t(page.planes) * size_t(plane_stride), 0);
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, so they are dropped.
        return state >> 8;
    };
    for (int32_t l = 0; l < lines; ++l) {
        for (int32_t p = 0; p < page.planes; ++p) {
            uint8_t* row = page.data.data() +
                           (size_t(l) * size_t(page.planes) + size_t(p)) * size_t(plane_stride);
            // Every seventh line of a plane is blank; the others carry a solid run of one dot
            // size and a stretch of noise at places that move with the line.
            if ((l + p) % 7 == 3) {
                // A blank row draws no random numbers, so changing which rows are blank alters the
                // later ones too.
                continue;
            }
            const int32_t start = int32_t((l * 13 + p * 29) % std::max(1, plane_stride / 2));
            const int32_t run = 1 + int32_t(next() % uint32_t(std::max(1, plane_stride / 4)));
            static constexpr uint8_t kSizes[] = {0x55, 0xAA, 0xFF, 0xE4};
            for (int32_t i = start; i < std::min(plane_stride, start + run); ++i) {
                row[i] = kSizes[(l / 5 + p) % 4];
            }
            const int32_t noise = int32_t(next() % uint32_t(plane_stride));
            for (int32_t i = noise; i < std::min(plane_stride, noise + 6); ++i) {
                row[i] = uint8_t(next());
            }
        }
    }
    return page;
}

std::optional<SampleJob> RunSampleJob(const SamplePage& page) {
    using namespace hl::mw;
    // Built on the first call and shared by later ones.
    static const AuthoredSource source;
    DRVDEP ctx;
    ctx.source = &source;
    MemStream job;
    job.file = open_memstream(&job.buffer, &job.size);
    if (job.file == nullptr) {
        return std::nullopt;
    }
    ctx.spool = job.file;
    UNI_MW_GLOBAL* g = nullptr;
    if (MwInit2(&g, 1, uint16_t(page.h_res), uint16_t(page.v_res), 16, page.flags, page.left_margin,
                uint32_t(page.plane_stride), page.lines, &ctx, nullptr) == 0) {
        return std::nullopt;
    }
    // Declared after ctx and job, so on an early return MwEnd runs while both still exist.
    std::unique_ptr<UNI_MW_GLOBAL, int32_t (*)(UNI_MW_GLOBAL*)> engine(g, MwEnd);
    INPUT_RASTER_2 block;
    block.line_bytes = page.plane_stride;
    block.line_count = 1;
    INPUT_RASTER_PARAM param{kInputFull, &block};
    for (int32_t l = 0; l < page.lines; ++l) {
        block.first_raster = l;
        for (int32_t p = 0; p < page.planes; ++p) {
            block.planes[p] = page.line(l, p);
        }
        if (MwWrite2(g, &param, 0, 1, 0) == 0) {
            return std::nullopt;
        }
    }
    if (MwWrite2(g, &param, 1, 1, 1) == 0) {
        return std::nullopt;
    }
    // These values are read before the reset, which ends the engine and leaves g dangling.
    SampleJob out;
    out.top_offset = g->init.top_offset;
    out.bits_per_dot = g->init.bits_per_dot;
    engine.reset();
    // An open_memstream buffer and size are only up to date after a flush or close.
    if (std::fflush(job.file) != 0) {
        return std::nullopt;
    }
    out.bytes.assign(job.buffer, job.buffer + job.size);
    return out;
}

} // namespace hl::jobdecode

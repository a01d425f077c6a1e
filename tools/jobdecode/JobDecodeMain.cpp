// jobdecode: decodes a printer job and reports its commands, its raster bands, the dots of each
// colour and every malformed command with its offset.
//   jobdecode [--h-res N] [--v-res N] [--bits N] [--commands] <job file>
//   jobdecode --fuzz-corpus <folder>   writes sample jobs as the decoder fuzz target's seeds
// Exit status: 0 for a job without errors, 1 for a job with errors, 2 for a usage or file error.
#include "foundation/SafeFiles.h"
#include "jobdecode/JobDecoder.h"
#include "jobdecode/MwSampleJob.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Upper bound handed to ReadRegularFile, 1 GiB: the whole job is held in memory while it is
// decoded.
constexpr size_t kMaxJobBytes = size_t(1) << 30;
// The fuzz runs read at most this much of an input; longer seeds are cut to it.
constexpr size_t kSeedBytes = 4096;

// Returns the exit status of a usage error, so that a caller can print and leave in one statement.
int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--h-res N] [--v-res N] [--bits N] [--commands] <job>\n"
                 "       %s --fuzz-corpus <folder>\n",
                 self, self);
    return 2;
}

// Accepts the text only when the number uses all of it: "720" passes, while "720x", an empty text
// and a value beyond int32_t fail. A minus sign is accepted. After "720x" out already holds 720,
// so it counts only on true.
bool number(const char* text, int32_t& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}

// Makes one sample job per mode and writes them as seed0, seed1 and seed2.
int writeCorpus(const std::filesystem::path& folder) {
    struct Mode {
        int32_t h, v, stride, lines;
        uint32_t flags;
    };
    static constexpr Mode kModes[] = {
        {720, 720, 16, 24, 0x90}, {1440, 720, 8, 10, 0x90}, {1440, 720, 8, 10, 0x10}};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int n = 0;
    for (const Mode& m : kModes) {
        hl::jobdecode::SamplePage page =
            hl::jobdecode::MakeSamplePage(m.h, m.v, m.stride, m.lines, uint32_t(n + 1));
        page.flags = m.flags;
        auto job = hl::jobdecode::RunSampleJob(page);
        if (!job) {
            std::fprintf(stderr, "the engine refused sample page %d\n", n);
            return 1;
        }
        // The minimum keeps a job shorter than the limit at its own length; a plain resize would
        // pad it with zeros.
        job->bytes.resize(std::min(job->bytes.size(), kSeedBytes));
        // An error from creating the folder or from an earlier seed skips the later writes and is
        // reported once after the loop.
        if (!ec) {
            ec = hl::WriteFileAtomically(folder / ("seed" + std::to_string(n++)), job->bytes);
        }
    }
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    hl::jobdecode::DecodeOptions options;
    bool listCommands = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--fuzz-corpus") {
            // The folder must be the last argument: with argc 3 and the option at 1, 1 + 2 == 3
            // holds.
            return i + 2 == argc ? writeCorpus(argv[i + 1]) : usage(argv[0]);
        }
        if (a == "--commands") {
            listCommands = true;
            continue;
        }
        // A resolution of 0 lets the decoder take it from the job's ESC ( U, or 720 without one.
        // The bits apply to ESC . bands only, since ESC i carries its own.
        int32_t* target = a == "--h-res"   ? &options.h_res
                          : a == "--v-res" ? &options.v_res
                          : a == "--bits"  ? &options.bits_per_dot
                                           : nullptr;
        if (target != nullptr) {
            // The bound is tested before ++i steps onto the value, so an option at the end never
            // reads past the arguments.
            if (i + 1 >= argc || !number(argv[++i], *target)) {
                return usage(argv[0]);
            }
            continue;
        }
        if (path != nullptr || a.starts_with("--")) {
            return usage(argv[0]);
        }
        path = argv[i];
    }
    if (path == nullptr) {
        return usage(argv[0]);
    }
    std::error_code ec;
    auto bytes = hl::ReadRegularFile(path, kMaxJobBytes, ec);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", path, ec.message().c_str());
        return 2;
    }
    const hl::jobdecode::DecodedJob job = hl::jobdecode::DecodeJob(*bytes, options);
    if (listCommands) {
        for (const auto& c : job.commands) {
            std::printf("%08zx %s (%zu parameter bytes)\n", c.offset, c.name.c_str(),
                        c.params.size());
        }
    }
    std::printf("%zu commands, %d raster bands, %d pages, %d x %d dpi\n", job.commands.size(),
                job.raster_bands, job.pages, job.h_res, job.v_res);
    // This is the format in force at the last completed raster band, or at the end of decoding
    // when there was none.
    if (job.page.bottom_margin) {
        std::printf("page format: top margin at raster %d, bottom margin at raster %d\n",
                    job.page.top_margin, *job.page.bottom_margin);
    }
    for (const auto& [code, plane] : job.planes) {
        size_t dots = 0;
        for (const auto& [raster, row] : plane.rows) {
            for (uint8_t v : row) {
                // Each byte of a row is one column's dot value, not packed bits, so a dot of value
                // 3 counts once.
                dots += v != 0 ? 1 : 0;
            }
        }
        std::printf("colour %d: %zu rasters with dots, %zu dots", code, plane.rows.size(), dots);
        // A plane is created before its band's rows are read, so a blank band leaves one without
        // rows, where begin() must not be dereferenced.
        if (!plane.rows.empty()) {
            std::printf(", rasters %d to %d of the page", plane.rows.begin()->first,
                        plane.rows.rbegin()->first);
        }
        std::printf("\n");
    }
    // Counts each hit on a column already set: a dot printed three times adds 2.
    if (job.overlapping_dots != 0) {
        std::printf("%d dots printed by more than one pass\n", job.overlapping_dots);
    }
    // Decoding stops at a malformed command, so the totals above then cover only what came before
    // it.
    for (const auto& e : job.errors) {
        std::printf("error at offset %zu (0x%zx): %s\n", e.offset, e.offset, e.message.c_str());
    }
    return job.ok() ? 0 : 1;
}

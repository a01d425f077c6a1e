// One whole table generation as a program, so that its time from process start to end can be
// set against other calibration tools run on the same measurements. A benchmark tool: it is
// not installed.
//
//   gencal_run <measurement set> <tables>
//
// The measurement set is text, fields separated by tabs or spaces: a first line
//   <ink type> <patch count> <ct_paper_a> <ct_paper_b> <ct_stand_a> <ct_stand_b>
// then one line per patch with the level of each ink, the target L* a* b* and the measured
// L* a* b*. The generation runs at precision 16; the tables file receives 256 little-endian
// 16-bit values per ink. Exit status: 0 done, 1 unusable arguments, input or output file,
// 2 the generation failed.
#include "calib/Gencal.h"
#include "foundation/ByteOrder.h"
#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Far above any chart: a few hundred patches of a few dozen fields.
constexpr size_t kMaxSetBytes = 16u << 20;
// Memory kept by the program's allocator instead of returned at once (see main).
constexpr int kKeptMemory = 32 << 20;

struct MeasurementSet {
    int32_t inkType = 0;
    int32_t inks = 0;
    hl::ThresholdInfo thresholds;
    std::vector<int32_t> grad;
    std::vector<double> target;
    std::vector<double> sample;
};

template <class T>
bool Parse(std::string_view field, T& value) {
    const char* end = field.data() + field.size();
    const auto [at, ec] = std::from_chars(field.data(), end, value);
    return ec == std::errc{} && at == end;
}

// The set, or nothing with the reason in `error`.
std::optional<MeasurementSet> ReadSet(const char* path, std::string& error) {
    std::error_code ec;
    const auto bytes = hl::ReadRegularFile(path, kMaxSetBytes, ec);
    if (!bytes) {
        error = std::string(path) + ": " + ec.message();
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const auto lines = hl::GetLineViewsFromCSV(text, "\t ");
    MeasurementSet set;
    int32_t patches = 0;
    if (lines.empty() || lines[0].size() != 6 || !Parse(lines[0][0], set.inkType) ||
        !Parse(lines[0][1], patches) || !Parse(lines[0][2], set.thresholds.ct_paper_a) ||
        !Parse(lines[0][3], set.thresholds.ct_paper_b) ||
        !Parse(lines[0][4], set.thresholds.ct_stand_a) ||
        !Parse(lines[0][5], set.thresholds.ct_stand_b)) {
        error = "the first line is not: ink type, patch count, four thresholds";
        return std::nullopt;
    }
    set.inks = hl::CGencal::InkNumFromInkType(set.inkType);
    if (set.inks < 1 || patches < 1 || static_cast<size_t>(patches) != lines.size() - 1) {
        error = "unknown ink type, or the patch count does not match the lines";
        return std::nullopt;
    }
    const auto entries = static_cast<size_t>(patches);
    set.grad.reserve(entries * static_cast<size_t>(set.inks));
    set.target.reserve(entries * 3);
    set.sample.reserve(entries * 3);
    for (int32_t p = 0; p < patches; ++p) {
        const auto& fields = lines[static_cast<size_t>(p) + 1];
        bool ok = fields.size() == static_cast<size_t>(set.inks) + 6;
        for (size_t f = 0; ok && f < fields.size(); ++f) {
            if (f < static_cast<size_t>(set.inks)) {
                ok = Parse(fields[f], set.grad.emplace_back());
            } else {
                auto& side = f < static_cast<size_t>(set.inks) + 3 ? set.target : set.sample;
                ok = Parse(fields[f], side.emplace_back());
            }
        }
        if (!ok) {
            error = "patch " + std::to_string(p + 1) + ": expected " + std::to_string(set.inks) +
                    " levels and six Lab values";
            return std::nullopt;
        }
    }
    return set;
}

bool WriteTables(const char* path, const std::vector<uint16_t>& tables) {
    std::vector<uint8_t> bytes(tables.size() * 2);
    for (size_t k = 0; k < tables.size(); ++k) {
        hl::StoreLE16(bytes.data() + 2 * k, tables[k]);
    }
    // A plain write: the atomic replacement would flush to disk, and the time measured is
    // the generation's, not the disk's. For the same reason the file is overwritten and then
    // cut to its length instead of opened with O_TRUNC: some file systems (ext4) write a file
    // truncated to nothing out to disk when it is closed.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0664);
    if (fd < 0) {
        return false;
    }
    const bool written =
        !hl::WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    return ::close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gencal_run <measurement set> <tables>\n");
        return 1;
    }
    // A program that ends after one generation keeps the memory it has freed for the next
    // allocations: handing it back to the system and faulting it in again (in every worker
    // thread's arena anew) cost more than the generation's own work.
    ::mallopt(M_TRIM_THRESHOLD, kKeptMemory);
    ::mallopt(M_TOP_PAD, kKeptMemory);
    ::mallopt(M_MMAP_THRESHOLD, kKeptMemory);
    std::string error;
    const auto set = ReadSet(argv[1], error);
    if (!set) {
        std::fprintf(stderr, "gencal_run: %s\n", error.c_str());
        return 1;
    }
    const std::vector<int32_t> codes(static_cast<size_t>(set->inks), 1);
    const auto patches = static_cast<int32_t>(set->target.size() / 3);
    hl::CGencal gencal;
    const int32_t rc =
        gencal.Generate(set->inkType, codes, hl::kGenerationPrecision, patches, set->grad.data(),
                        set->target.data(), set->grad.data(), set->sample.data(), &set->thresholds);
    std::vector<uint16_t> tables(static_cast<size_t>(set->inks) * hl::kGradCount);
    if (rc != hl::CGencal::kOk ||
        gencal.GetGenTable(tables.data(), tables.size() * sizeof(uint16_t)) != hl::CGencal::kOk) {
        std::fprintf(stderr, "gencal_run: the generation failed (%d)\n", rc);
        return 2;
    }
    if (!WriteTables(argv[2], tables)) {
        std::fprintf(stderr, "gencal_run: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}

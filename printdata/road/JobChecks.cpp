/*
 * Judges a chart and a job request before the job is written: whether they can be used, how big
 * the job will be and whether its volume has room. Both estimates turn pixels into printed inches
 * and inches into dots, count two bytes a dot and scale by the percent of the first table row with
 * the job's resolutions; one reads the chart's own tags, the other gets the numbers from its
 * caller. The space checks take such a size and ask for the free bytes through a query passed in.
 * No state is kept between calls.
 */
#include "road/JobChecks.h"

#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "road/TiffFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tiffio.h>

namespace hl::road {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kResolutionUnitCentimetre = 3;

// Each tag is optional on its own, so that EstimateJobSize can answer a missing vertical
// resolution with a different code from the other missing tags.
struct TiffTags {
    std::optional<uint32_t> width, length;
    std::optional<float> xres, yres;
    std::optional<uint16_t> unit;
};

// Reads the size tags of the chart; none when it does not open. Nothing is printed
// (OpenTiffQuietly).
std::optional<TiffTags> ReadTiffTags(const fs::path& path) {
    TIFF* tiff = OpenTiffQuietly(path.string(), "r");
    if (tiff == nullptr) {
        return std::nullopt;
    }
    TiffTags tags;
    uint32_t u32 = 0;
    float f = 0;
    uint16_t u16 = 0;
    // The scratch variables are shared between reads, so a value is copied only when libtiff
    // answers 1; otherwise a missing length would take over the width.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &u32) == 1) {
        tags.width = u32;
    }
    if (TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &u32) == 1) {
        tags.length = u32;
    }
    // libtiff answers a resolution the file lacks as 0 when the file holds the other one.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &f) == 1 &&
        DirectoryHasTag(tiff, TIFFTAG_XRESOLUTION)) {
        tags.xres = f;
    }
    if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &f) == 1 &&
        DirectoryHasTag(tiff, TIFFTAG_YRESOLUTION)) {
        tags.yres = f;
    }
    // TIFFGetField does not fill in the default inch unit, so a chart without the tag leaves this
    // empty and the estimate answers kPdReadFailed.
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &u16) == 1) {
        tags.unit = u16;
    }
    TIFFClose(tiff);
    return tags;
}

// Output dots of a printed length: negative taken as 0, truncated to 32 bits.
uint32_t Dots(float inches, uint32_t resolution) {
    const double dots = static_cast<double>(inches) * resolution;
    // The negated comparison also sends NaN to 0, which a plain dots <= 0 would let through.
    if (!(dots > 0)) {
        return 0;
    }
    // The limit is tested before the cast because converting a double outside the uint32_t range
    // is undefined. 8.5 inches at 720 gives 6120 dots.
    return dots >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(dots);
}

// Horizontal resolution comes first, so 720 x 1440 and 1440 x 720 are different rows. A pair
// without a row makes the estimates answer kPdInvalid.
constexpr PrnFileSizeRow kSizeSettingsFile[] = {
    {720, 720, 70}, {720, 1440, 70}, {1440, 720, 70}, {1440, 1440, 60}, {2880, 1440, 40},
};
constexpr PrnFileSizeRow kSizeCompiledTable[] = {
    {720, 720, 70}, {1440, 720, 70}, {1440, 1440, 60}, {2880, 1440, 40},
};

uint32_t SaturatedU32(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 4294967295.0) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(v);
}

} // namespace

// Answers 1 for a match, unlike the C comparison functions, where 0 means equal. Only the tail is
// compared: for "A.TIF" and ".tif" it starts at offset 5 - 4 = 1.
int32_t strcaserncmp(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) {
        return 0;
    }
    const std::size_t n = std::strlen(text);
    const std::size_t m = std::strlen(suffix);
    // With a text shorter than the suffix, n - m would wrap around and point outside the string.
    if (n < m) {
        return 0;
    }
    return CompareNoCase(std::string_view(text + n - m, m), suffix) == 0 ? 1 : 0;
}

bool Opens(const fs::path& path) {
    std::error_code ec;
    return OpenRegularFile(path, ec).valid();
}

std::optional<uint64_t> GetVolumeFreeSpace(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Both factors are widened first, since a 32-bit product would overflow on volumes of 4 GiB
    // and more. f_frsize is the unit that f_bavail counts in.
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

// A chart of 7200 x 3600 pixels at 720 dots per inch is 10 x 5 inches; at 1440 x 720 that is 14400
// x 3600 dots, 103680000 bytes raw, and 72576000 with a 70 percent row. The outputs are written
// only on kPdOk.
PdCode EstimateJobSize(const JobRequest& request, std::span<const PrnFileSizeRow> table,
                       uint32_t* size, float* heightInches, float* widthInches) {
    if (size == nullptr) {
        return kPdInvalid;
    }
    const auto tags = ReadTiffTags(request.chart);
    if (!tags) {
        return kPdMissingResource;
    }
    // The vertical resolution is left out here on purpose of the codes: kPdNoVerticalResolution
    // below means that it is the one tag missing.
    if (!tags->width || !tags->length || !tags->xres || !tags->unit) {
        return kPdReadFailed;
    }
    if (!tags->yres) {
        return kPdNoVerticalResolution;
    }
    const float xres = *tags->xres;
    const float yres = *tags->yres;
    if (!(xres > 0) || !(yres > 0) || *tags->width == 0 || *tags->length == 0) {
        return kPdInvalid;
    }
    float wInch = 0;
    float lInch = 0;
    // Any unit other than centimetre, including "no unit", is treated as inch.
    if (*tags->unit == kResolutionUnitCentimetre) {
        // The centimetre resolution is not cut to a whole number: 1000 pixels at 100 per
        // centimetre are 1000 / 254, about 3.94 inches.
        wInch = static_cast<float>(*tags->width) / (xres * 2.54f);
        lInch = static_cast<float>(*tags->length) / (yres * 2.54f);
    } else {
        // The resolution is taken as a whole number: one below 1 would divide by zero.
        if (xres < 1 || yres < 1 || !std::isfinite(xres) || !std::isfinite(yres)) {
            return kPdInvalid;
        }
        // A resolution of 720.9 counts as 720, so 1440 pixels come to 2 inches.
        wInch = static_cast<float>(*tags->width) / std::trunc(xres);
        lInch = static_cast<float>(*tags->length) / std::trunc(yres);
    }
    const uint32_t hDots = Dots(wInch, request.hRes);
    const uint32_t vDots = Dots(lInch, request.vRes);
    // Computed in double because two full 32-bit counts times 2 need more than 64 bits.
    const double raw = static_cast<double>(hDots) * static_cast<double>(vDots) * 2.0;
    for (const PrnFileSizeRow& row : table) {
        if (row.h_res == request.hRes && row.v_res == request.vRes) {
            if (row.percent <= 0) {
                return kPdInvalid;
            }
            const double estimate = std::clamp(raw * row.percent / 100.0, 0.0, 4294967295.0);
            *size = static_cast<uint32_t>(estimate);
            if (heightInches != nullptr) {
                *heightInches = lInch;
            }
            if (widthInches != nullptr) {
                *widthInches = wInch;
            }
            return kPdOk;
        }
    }
    return kPdInvalid;
}

PdCode CheckDiskSpace(const char* jobPath, uint32_t size, const FreeSpaceQuery& freeSpace) {
    if (jobPath == nullptr) {
        return kPdInvalid;
    }
    try {
        fs::path folder = fs::path(jobPath).parent_path();
        // A bare file name has no parent path; the job then lands in the current directory, so
        // that volume is asked.
        if (folder.empty()) {
            folder = ".";
        }
        // Even a job estimated at 0 bytes writes its header and footer.
        const auto free = freeSpace(folder);
        if (!free) {
            return kPdWriteFailed;
        }
        // The size is widened before the frame is added, so 4294967295 + 4096 does not wrap to a
        // small number.
        return *free >= static_cast<uint64_t>(size) + kJobFrameBytes ? kPdOk : kPdDiskFull;
    } catch (...) {
        return kPdFailure;
    }
}

int32_t CheckJobRequest(const JobRequest& request, bool needExpand) {
    const char* chart = request.chart.c_str();
    // Refused only when both suffixes fail; either one is enough.
    if (strcaserncmp(chart, ".tif") == 0 &&
        strcaserncmp(chart, ".tiff") == 0) {
        return 0;
    }
    if (!Opens(request.chart)) {
        return 0;
    }
    if (needExpand && request.expand == 0) {
        return 0;
    }
    if (request.calibration != road::CalibrationData::None) {
        std::error_code ec;
        const UniqueFd third = OpenRegularFile(request.calibrationPath, ec);
        struct stat st {};
        // The size is taken from the open descriptor, so it belongs to the file just opened and
        // not to whatever the path names later.
        if (!third.valid() || ::fstat(third.get(), &st) != 0 ||
            uint64_t(st.st_size) > kMaxThirdPathBytes) {
            return 0;
        }
    }
    return 1;
}

PdCode CheckJobDiskSpace(const fs::path& job, uint32_t size,
                         const FreeSpaceQuery& freeSpace) {
    if (job.empty()) {
        return kPdInvalid;
    }
    // Answered before the query, so a size of 0 passes even when the folder is missing.
    if (size == 0) {
        return kPdOk;
    }
    fs::path folder = job.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // The volume the job is written to, not the start-up volume.
    const auto free = freeSpace(folder);
    if (!free) {
        return kPdWriteFailed;
    }
    // No frame bytes are added here: 1000 free bytes are enough for a size of 1000, while
    // CheckDiskSpace would want 5096.
    return *free < uint64_t(size) ? kPdDiskFull : kPdOk;
}

std::span<const PrnFileSizeRow> PrnFileSizeSettingsFile() { return kSizeSettingsFile; }
std::span<const PrnFileSizeRow> PrnFileSizeCompiledTable() { return kSizeCompiledTable; }

// Unlike EstimateJobSize, this takes both image resolutions as they come, without a unit or
// rounding to whole numbers. `size` is left alone unless the answer is kPdOk.
PdCode EstimatePrnSize(std::span<const PrnFileSizeRow> table, uint32_t width, uint32_t length,
                       float imageHRes, float imageVRes, float hRes, float vRes, uint32_t& size) {
    if (!(imageHRes > 0.0f) || !(imageVRes > 0.0f) || width == 0 || length == 0) {
        return kPdInvalid;
    }
    // Dots in single precision, as the estimate has always been made.
    const uint32_t hDots = SaturatedU32(static_cast<float>(width) / imageHRes * hRes);
    const uint32_t vDots = SaturatedU32(static_cast<float>(length) / imageVRes * vRes);
    const double raw = 2.0 * static_cast<double>(hDots) * static_cast<double>(vDots);
    for (const PrnFileSizeRow& row : table) {
        // The row's 16-bit values convert to float exactly, so this equality is reliable; 720.5
        // matches no row.
        if (row.h_res == hRes && row.v_res == vRes) {
            if (row.percent <= 0) {
                return kPdInvalid;
            }
            size = SaturatedU32(raw * row.percent / 100.0);
            return kPdOk;
        }
    }
    return kPdInvalid;
}

PdCode StagedToolRequest(const JobRequest& request, const StagedJobFile& staged,
                         JobRequest& working) {
    // Equality is refused too, because the field must also hold the terminating null.
    if (staged.path().size() >= sizeof(HTMW_INFO_EX::prn_path)) {
        return kPdInvalid;
    }
    working = request;
    working.job = staged.path();
    return kPdOk;
}

} // namespace hl::road

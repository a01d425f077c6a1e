// The checks every job driver makes before it writes anything: the chart's name, the job-size
// estimate against a model's job-size table and the free space of the job folder's volume.
#pragma once

#include "common/PdError.h"
#include "road/JobRequest.h"
#include "road/StagedJobFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace hl::road {

// One row of a job-size table: the job is about raw size x percent / 100.
struct PrnFileSizeRow {
    uint16_t h_res;
    uint16_t v_res;
    int16_t percent;
};

// A job-size table (the functions below).
using SizeTable = std::span<const PrnFileSizeRow> (*)();

// 1 when the text ends with the suffix, without regard to case, else 0 (0 for null).
int32_t strcaserncmp(const char* text, const char* suffix);

// The free bytes of the volume that holds a folder, or none when it cannot be asked.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;

// Whether the name is a regular file that opens for reading (it is closed again). The open does
// not block, so a pipe or a device planted under the name is refused at once (OpenRegularFile).
bool Opens(const std::filesystem::path& path);

// The free bytes available to the caller on the volume of `folder` (statvfs), or none.
std::optional<uint64_t> GetVolumeFreeSpace(const std::filesystem::path& folder);

// What the job needs besides the estimated raster size (header, footer, page records).
inline constexpr uint64_t kJobFrameBytes = 4096;

// The job-size estimate of front ends B and B2: the chart's printed size from its size tags
// (inches: whole dots per inch, or dots per centimetre x 2.54), the job's dots at its
// resolutions, two bytes a dot, times the percent of the first `table` row of the resolutions.
// kPdOk with `size` and, when asked, the printed height and width in inches;
// kPdNoVerticalResolution, kPdReadFailed (a tag missing), kPdInvalid (bad values, no size row,
// a null `size`), kPdMissingResource (the chart does not open).
PdCode EstimateJobSize(const JobRequest& request, std::span<const PrnFileSizeRow> table,
                       uint32_t* size, float* heightInches = nullptr,
                       float* widthInches = nullptr);
// The free-space check of front ends B and B2: kPdOk when the job folder's volume has room for
// the job, kPdDiskFull when not, kPdWriteFailed when the volume cannot be asked (the folder is
// missing), kPdInvalid for a null path, kPdFailure when the path cannot be taken apart.
PdCode CheckDiskSpace(const char* jobPath, uint32_t size, const FreeSpaceQuery& freeSpace);

// 1 when `request` passes the chart-job drivers' own checks, else 0: the chart is named ".tif"
// or ".tiff" (any letter case) and opens, the file at the third path opens when the job brings
// one and holds at most kMaxThirdPathBytes (a larger file is no record: it is refused before it
// is read), and with `needExpand` the first resolution-ratio word is not 0. Each opens as
// Opens does: a pipe or a device is refused at once.
int32_t CheckJobRequest(const JobRequest& request, bool needExpand);
// The free-space check of the chart-job drivers: kPdOk when the volume of the job's folder has
// `size` bytes free (always for 0); kPdDiskFull when not; kPdInvalid for an empty job path;
// kPdWriteFailed when the volume cannot be asked.
PdCode CheckJobDiskSpace(const std::filesystem::path& job, uint32_t size,
                         const FreeSpaceQuery& freeSpace);

// The job-size tables of the chart-job drivers: the rows of the drivers whose print modes come
// from the bundle's settings file, and those of the drivers with a compiled print-mode table
// (no 720 x 1440).
std::span<const PrnFileSizeRow> PrnFileSizeSettingsFile();
std::span<const PrnFileSizeRow> PrnFileSizeCompiledTable();

// The chart-job drivers' estimate of an image of `width` x `length` pixels at the image
// resolutions, printed at hRes x vRes: 2 bytes a dot times the percent of the first matching
// row, limited to 32 bits. kPdInvalid for a resolution not above 0, an empty image, no row, or
// a row's percent not above 0.
PdCode EstimatePrnSize(std::span<const PrnFileSizeRow> table, uint32_t width, uint32_t length,
                       float imageHRes, float imageVRes, float hRes, float vRes, uint32_t& size);

// The request a halftone tool's job runs with: `request` with the staged file's path as its job
// path. kPdInvalid when that path would not fit the record's job-path field, which the tool's
// path fields are held to.
PdCode StagedToolRequest(const JobRequest& request, const StagedJobFile& staged,
                         JobRequest& working);

} // namespace hl::road

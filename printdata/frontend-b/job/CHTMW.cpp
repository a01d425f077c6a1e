#include "frontend-b/job/CHTMW.h"
#include "frontend-b/job/StagedJobFile.h"

#include "frontend-b/input/TiffAccess.h"
#include "frontend-b/job/CCommand.h"
#include "frontend-b/job/CCreatePrnFile.h"
#include "frontend-b/tool/ToolMain.h"

#include "foundation/SafeFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tiffio.h>
#include <unistd.h>

namespace hl::genB {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kResolutionUnitCentimetre = 3;
constexpr const char* kMicroweaveFolder = "/MW";
// The staged job path goes where the record's job path went: into the tool's path fields.
static_assert(kPathField == sizeof(HTMW_INFO_EX::prn_path));

int SilentTiffHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffTags {
    std::optional<uint32_t> width, length;
    std::optional<float> xres, yres;
    std::optional<uint16_t> unit;
};

// Reads the size tags of the chart; none when it does not open. The library's warnings and
// errors are silenced for this handle only.
std::optional<TiffTags> ReadTiffTags(const fs::path& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return std::nullopt;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, &SilentTiffHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &SilentTiffHandler, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return std::nullopt;
    }
    TiffTags tags;
    uint32_t u32 = 0;
    float f = 0;
    uint16_t u16 = 0;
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
    if (TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &u16) == 1) {
        tags.unit = u16;
    }
    TIFFClose(tiff);
    return tags;
}

// Output dots of a printed length: negative taken as 0, truncated to 32 bits.
uint32_t Dots(float inches, uint32_t resolution) {
    const double dots = static_cast<double>(inches) * resolution;
    if (!(dots > 0)) {
        return 0;
    }
    return dots >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(dots);
}

} // namespace

bool Opens(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    return true;
}

std::optional<uint64_t> GetVolumeFreeSpace(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

CHTMW::CHTMW(const FrontendBModel& model)
    : m_model(model),
      m_tool([&model](int32_t argc, char** argv, const char* mwFolder, int jobFile) {
          return exemain(argc, argv, mwFolder, model.keywords, jobFile);
      }),
      m_freeSpace(&GetVolumeFreeSpace) {}

int32_t CHTMW::strcaserncmp(const char* text, const char* suffix) {
    return genB::strcaserncmp(text, suffix);
}

int32_t CHTMW::CheckParam(const JobRequest& request) {
    const char* path = request.chart.c_str();
    if (!strcaserncmp(path, ".tif") && !strcaserncmp(path, ".tiff")) {
        return 0;
    }
    if (!Opens(request.chart) || request.expand == 0) {
        return 0;
    }
    if (request.calibration != CalibrationData::None && !Opens(request.calibrationPath)) {
        return 0;
    }
    return 1;
}

PdCode CHTMW::GetPrnFileSize(const JobRequest& request, uint32_t* size) const {
    return EstimateJobSize(request, m_model.prnFile_size, size);
}

PdCode EstimateJobSize(const JobRequest& request, std::span<const PrnFileSizeRow> table,
                       uint32_t* size, float* heightInches, float* widthInches) {
    if (size == nullptr) {
        return kPdInvalid;
    }
    const auto tags = ReadTiffTags(request.chart);
    if (!tags) {
        return kPdMissingResource;
    }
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
    if (*tags->unit == kResolutionUnitCentimetre) {
        wInch = static_cast<float>(*tags->width) / (xres * 2.54f);
        lInch = static_cast<float>(*tags->length) / (yres * 2.54f);
    } else {
        // The resolution is taken as a whole number: one below 1 would divide by zero.
        if (xres < 1 || yres < 1 || !std::isfinite(xres) || !std::isfinite(yres)) {
            return kPdInvalid;
        }
        wInch = static_cast<float>(*tags->width) / std::trunc(xres);
        lInch = static_cast<float>(*tags->length) / std::trunc(yres);
    }
    const uint32_t hDots = Dots(wInch, request.hRes);
    const uint32_t vDots = Dots(lInch, request.vRes);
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

PdCode CHTMW::CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const {
    return CheckDiskSpace(jobPath, size, m_freeSpace);
}

PdCode CheckDiskSpace(const char* jobPath, uint32_t size, const FreeSpaceQuery& freeSpace) {
    if (jobPath == nullptr) {
        return kPdInvalid;
    }
    try {
        fs::path folder = fs::path(jobPath).parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        // Even a job estimated at 0 bytes writes its header and footer.
        const auto free = freeSpace(folder);
        if (!free) {
            return kPdWriteFailed;
        }
        return *free >= static_cast<uint64_t>(size) + kJobFrameBytes ? kPdOk : kPdDiskFull;
    } catch (...) {
        return kPdFailure;
    }
}

PdCode CHTMW::DoMakePrnFile(const JobRequest& request, const char* resourceFolder) {
    return CatchingRoad([&] { return Road(request, resourceFolder); });
}

PdCode CHTMW::Road(const JobRequest& request, const char* resourceFolder) {
    CCommand command(m_model);
    CCreatePrnFile writer(m_model, m_clock);
    if (CheckParam(request) == 0 || resourceFolder == nullptr) {
        return kPdInvalid;
    }
    const std::string jobPath = request.job.string();
    uint32_t size = 0;
    if (const PdCode code = GetPrnFileSize(request, &size); code != kPdOk) {
        return code;
    }
    if (const PdCode code = CheckDiskSpaceForPrn(jobPath.c_str(), size); code != kPdOk) {
        return code;
    }
    // Every refusal of the vector comes before anything is written.
    if (const PdCode code = command.SetArgv(request, resourceFolder); code != kPdOk) {
        return code;
    }

    StagedJobFile staged;
    if (const PdCode code = staged.Create(request.job); code != kPdOk) {
        return code;
    }
    // The three writers write through the staged file's descriptor; the tool's "out" names the
    // file. Its name is held to what the record's job-path field could carry, as the tool's
    // path fields are.
    if (staged.path().size() >= kPathField) {
        return kPdInvalid;
    }
    JobRequest working = request;
    working.job = staged.path();
    if (const PdCode code = command.SetArgv(working, resourceFolder); code != kPdOk) {
        return code;
    }
    const std::string mwFolder = std::string(resourceFolder) + kMicroweaveFolder;
    if (const PdCode code = writer.SetPrnFileHedder(working, staged.fd()); code != kPdOk) {
        return code;
    }
    if (const PdCode code = pd::FromToolResult(
            m_tool(command.Count(), command.Argv(), mwFolder.c_str(), staged.fd()));
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = writer.SetPrnFileFotter(working, resourceFolder, staged.fd());
        code != kPdOk) {
        return code;
    }
    return staged.Commit();
}

} // namespace hl::genB

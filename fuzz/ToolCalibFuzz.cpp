// The halftone tool of front ends B and B2 (QM04HT to QM08HT) reads the user calibration file
// the job's third path names and hands it to the colour engine by its address alone: a
// calibration record (gradmender_data), which the engine reads up to the record's own size
// word, or dot-size index correction data (smb_calib), which it reads up to their count. So
// whatever the file holds, it is read within its cap and either refused or read by the engine
// wholly within the bytes loaded (the engine is handed a copy exactly that long).
//
// Input: byte 0 bit 0 the kind (0 calibration record, 1 dot-size index data); the rest is the
// file.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "common/MemoryManager.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "foundation/ByteOrder.h"
#include "halftone-tool/tool/HtParams.h"
#include "road/JobRequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <span>
#include <unistd.h>

namespace {

std::filesystem::path g_file;
int g_quiet = -1;  // /dev/null
int g_stderr = -1; // the standard error as the run began

// The loader's refusal message would fill the log at every refused input: it goes nowhere
// while the loader runs, and the standard error (libFuzzer's and the sanitizers' reports) is
// back before anything else runs.
bool QuietLoad(hl::genB::UserCmCalibData& calib, hl::road::CalibrationData kind) {
    std::fflush(stderr);
    ::dup2(g_quiet, STDERR_FILENO);
    const bool loaded = calib.LoadFile(kind);
    std::fflush(stderr);
    ::dup2(g_stderr, STDERR_FILENO);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = hl::fuzz::MakeScratchFolder("fuzz-toolcalib") / "calibration.clb";
    g_quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    g_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    hl::fuzz::Check(g_quiet >= 0 && g_stderr >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool dotSizeData = (data[0] & 1) != 0;
    hl::fuzz::WriteScratchFile(g_file, std::span<const uint8_t>(data + 1, size - 1));
    hl::genB::UserCmCalibData calib;
    calib.present = 1;
    calib.path = g_file.string();
    const auto kind = dotSizeData ? hl::road::CalibrationData::ColorId
                                  : hl::road::CalibrationData::CalibrationRecord;
    if (!QuietLoad(calib, kind)) {
        return 0;
    }
    hl::fuzz::Check(calib.bytes.size() == size - 1);
    // A copy exactly as long as the file, so that a read past it is reported.
    const size_t length = calib.bytes.size();
    const auto copy = std::make_unique<uint8_t[]>(length);
    std::copy(calib.bytes.begin(), calib.bytes.end(), copy.get());
    if (dotSizeData) {
        // The colour engine's read of the data (CalibNew): the count byte, then count - 1
        // values from the fourth byte on.
        const int32_t count = copy[1] - 1;
        unsigned sum = 0;
        if (count >= 1 && count <= 128) {
            for (int32_t i = 0; i < count; ++i) {
                sum += copy[size_t(3 + i)];
            }
        }
        (void)sum;
    } else {
        // As the engine's stage reads an entry without a length: within the size word.
        hl::genB::Ht2MemchkCL reset;
        auto info = std::make_unique<hl::genB::SmbTotalInfo>();
        (void)hl::genB::read_calib_data_400(info.get(), copy.get(), hl::LoadLE32(copy.get()));
    }
    return 0;
}

#include "chart/PrintDataChart.h"

#include "chart/MakeTiffFile.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <array>
#include <new>
#include <unistd.h>
#include <vector>

namespace hl {

namespace {

constexpr std::size_t kMaxReadChannels = 16;
constexpr uint16_t kColourChannels = 4; // C, M, Y, K; the channels after them are extra samples
constexpr uint8_t kNoInk = 0;

// Where output channel j takes its ink from, and how a sample's ink is read and stored.
struct ChannelMap {
    std::array<int32_t, kMaxReadChannels> source{}; // chart channel, -1 for no ink
    std::array<bool, kMaxReadChannels> sourceExtra{};
    std::array<bool, kMaxReadChannels> extra{};
    std::size_t channels = 0;
};

ChannelMap MapOf(std::span<const int32_t> chartInks, uint16_t chartExtras,
                 std::span<const int32_t> readInks) {
    ChannelMap m;
    m.channels = readInks.size();
    const auto chartChannels = static_cast<int32_t>(chartInks.size());
    for (std::size_t j = 0; j < readInks.size(); ++j) {
        const auto it = std::find(chartInks.begin(), chartInks.end(), readInks[j]);
        const auto k = it == chartInks.end() ? -1 : static_cast<int32_t>(it - chartInks.begin());
        m.source[j] = k;
        m.sourceExtra[j] = k >= 0 && chartExtras > 0 && k + chartExtras >= chartChannels;
        m.extra[j] = j >= kColourChannels;
    }
    return m;
}

CoreCode WriteRows(int fd, const std::filesystem::path& output, STiffAttribute& chart,
                   const ChannelMap& m) {
    // libtiff closes the descriptor it is given; the replacement still needs its own.
    const int copy = ::dup(fd);
    if (copy < 0) {
        return kChartOpenFailed;
    }
    TIFF* tif = TIFFFdOpen(copy, output.c_str(), "wl");
    if (tif == nullptr) {
        ::close(copy);
        return kChartOpenFailed;
    }
    const auto channels = static_cast<uint16_t>(m.channels);
    const std::vector<uint16_t> extras(channels > kColourChannels ? channels - kColourChannels : 0,
                                       EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, chart.m_ulWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, chart.m_ulLength);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t{8});
    TIFFSetField(tif, TIFFTAG_COMPRESSION, chart.m_usCompression);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, chart.m_usPhotometric);
    if (!extras.empty()) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extras.size()),
                     extras.data());
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1U);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, chart.m_usPlanarConfig);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, chart.m_fXResolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, chart.m_fYResolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, chart.m_usResolutionUnit);

    CoreCode code = kCoreOK;
    const std::size_t width = chart.m_ulWidth;
    const std::size_t in = chart.m_usSamplesPerPixel;
    std::vector<uint8_t> source;
    std::vector<uint8_t> row;
    try {
        source.resize(std::max<std::size_t>(static_cast<std::size_t>(chart.m_lScanlineSize),
                                            width * in));
        row.resize(width * m.channels);
    } catch (const std::bad_alloc&) {
        code = kCoreNoMemory;
    }
    for (uint32_t r = 0; code == kCoreOK && r < chart.m_ulLength; ++r) {
        if (TIFFReadScanline(chart.m_pTiff, source.data(), r, 0) < 0) {
            code = kChartRowIO;
            break;
        }
        const uint8_t* from = source.data();
        uint8_t* to = row.data();
        for (std::size_t x = 0; x < width; ++x, from += in, to += m.channels) {
            for (std::size_t j = 0; j < m.channels; ++j) {
                const int32_t k = m.source[j];
                uint8_t ink = kNoInk;
                if (k >= 0) {
                    ink = m.sourceExtra[j] ? uint8_t(255 - from[k]) : from[k];
                }
                to[j] = m.extra[j] ? uint8_t(255 - ink) : ink;
            }
        }
        if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
            code = kChartRowIO;
        }
    }
    if (code == kCoreOK && TIFFFlush(tif) != 1) {
        code = kChartRowIO;
    }
    TIFFClose(tif); // closes the copy
    return code;
}

} // namespace

CoreCode WriteChartForPrintData(const std::filesystem::path& chart,
                                std::span<const int32_t> chartInks,
                                std::span<const int32_t> readInks,
                                const std::filesystem::path& output) {
    if (readInks.empty() || readInks.size() > kMaxReadChannels) {
        return kChartInvalid;
    }
    STiffAttribute a;
    struct Close {
        STiffAttribute& a;
        ~Close() { TiffClose(a); }
    } close{a};
    if (const CoreCode code = TiffOpenAndCheck(chart.c_str(), a); code != kCoreOK) {
        return code;
    }
    if (a.m_usPhotometric != PHOTOMETRIC_SEPARATED || a.m_usBitsPerSample != 8 ||
        a.m_usSamplesPerPixel != chartInks.size()) {
        return kChartInvalid;
    }
    const ChannelMap map = MapOf(chartInks, a.m_usExtraSamples, readInks);
    CoreCode code = kCoreOK;
    const std::error_code ec = WriteFileAtomicallyWith(output, [&](int fd) {
        code = WriteRows(fd, output, a, map);
        // Any code but success abandons the replacement; the code says why.
        return code == kCoreOK ? std::error_code() : std::make_error_code(std::errc::io_error);
    });
    if (code != kCoreOK) {
        return code;
    }
    if (ec) {
        return ec == std::errc::no_space_on_device ? kChartDiskFull : kChartOpenFailed;
    }
    return kCoreOK;
}

} // namespace hl

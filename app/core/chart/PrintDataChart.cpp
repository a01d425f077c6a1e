/*
 * Rewrites an 8-bit separated chart TIFF so that its channels follow a different list of inks. The
 * chart is opened and checked, each wanted ink is looked up once in the chart's ink list, and the
 * resulting map is applied to every row as WriteTiffRows asks for it. Samples pass through a plain
 * ink amount on the way, because colour channels store ink directly while extra samples store its
 * complement.
 */
#include "chart/PrintDataChart.h"

#include "chart/MakeTiffFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <vector>

namespace hl {

namespace {

constexpr std::size_t kMaxReadChannels = 16;
constexpr uint16_t kColourChannels = 4; // C, M, Y, K; the copy's channels after them are extras
constexpr uint8_t kNoInk = 0;

// Where each channel of the copy takes its ink from, and how a sample's ink is read and stored.
struct ChannelMap {
    // Entries at or beyond channels are unused.
    std::array<int32_t, kMaxReadChannels> source{}; // chart channel, -1 for no ink
    std::array<bool, kMaxReadChannels> sourceExtra{};
    std::array<bool, kMaxReadChannels> extra{};
    std::size_t channels = 0;
};

// The arrays are filled without a bounds check, so readInks must hold at most kMaxReadChannels
// entries; WriteChartForPrintData checks this first. If an ink occurs twice in chartInks, the
// first channel is used.
ChannelMap MapOf(std::span<const int32_t> chartInks, uint16_t chartExtras,
                 std::span<const int32_t> readInks) {
    ChannelMap m;
    m.channels = readInks.size();
    const auto chartChannels = static_cast<int32_t>(chartInks.size());
    for (std::size_t j = 0; j < readInks.size(); ++j) {
        const auto it = std::find(chartInks.begin(), chartInks.end(), readInks[j]);
        const auto k = it == chartInks.end() ? -1 : static_cast<int32_t>(it - chartInks.begin());
        m.source[j] = k;
        // Extras are the last channels of the chart: with 6 channels and 2 extras, k = 4 gives 4 +
        // 2 >= 6 and is an extra, while k = 3 gives 5 and is a colour.
        m.sourceExtra[j] = k >= 0 && chartExtras > 0 && k + chartExtras >= chartChannels;
        m.extra[j] = j >= kColourChannels;
    }
    return m;
}

void MapRow(const ChannelMap& m, const uint8_t* from, std::size_t fromChannels, uint8_t* to,
            std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, from += fromChannels, to += m.channels) {
        for (std::size_t j = 0; j < m.channels; ++j) {
            const int32_t k = m.source[j];
            uint8_t ink = kNoInk;
            if (k >= 0) {
                ink = m.sourceExtra[j] ? uint8_t(255 - from[k]) : from[k];
            }
            // An ink the chart lacks becomes 0 in a colour channel but 255 in an extra. A chart
            // extra stored as 55 is ink 200, written as 200 to a colour channel or 55 to an extra.
            to[j] = m.extra[j] ? uint8_t(255 - ink) : ink;
        }
    }
}

} // namespace

CoreCode WriteChartForPrintData(const std::filesystem::path& chart,
                                std::span<const int32_t> chartInks,
                                std::span<const int32_t> readInks,
                                const std::filesystem::path& output) {
    if (readInks.empty() || readInks.size() > kMaxReadChannels) {
        return kChartInvalid;
    }
    STiffAttribute in;
    // Closes the input on every return, including a failed open, which can leave the file open.
    struct Close {
        STiffAttribute& a;
        ~Close() { TiffClose(a); }
    } close{in};
    if (const CoreCode code = TiffOpenAndCheck(chart.c_str(), in); code != kCoreOK) {
        return code;
    }
    if (in.m_usPhotometric != PHOTOMETRIC_SEPARATED || in.m_usBitsPerSample != 8 ||
        in.m_usSamplesPerPixel != chartInks.size()) {
        return kChartInvalid;
    }
    const ChannelMap map = MapOf(chartInks, in.m_usExtraSamples, readInks);
    const std::size_t width = in.m_ulWidth;
    // The row size must fit the signed 32-bit m_lScanlineSize.
    if (width * map.channels > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return kChartInvalid;
    }
    // Size, resolution and compression carry over from the chart; the handle is cleared because in
    // alone owns it.
    STiffAttribute out = in;
    out.m_pTiff = nullptr;
    out.m_usSamplesPerPixel = static_cast<uint16_t>(map.channels);
    out.m_usExtraSamples =
        map.channels > kColourChannels ? static_cast<uint16_t>(map.channels - kColourChannels) : 0;
    out.m_lScanlineSize = static_cast<int32_t>(width * map.channels);
    std::vector<uint8_t> source;
    try {
        out.m_pusExtraSamples.assign(out.m_usExtraSamples, EXTRASAMPLE_UNSPECIFIED);
        // Large enough both for what libtiff writes per scanline and for what MapRow reads.
        source.resize(std::max(static_cast<std::size_t>(in.m_lScanlineSize),
                               width * in.m_usSamplesPerPixel));
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    // The chart's rows are read in order, as a compressed strip must be.
    return WriteTiffRows(output, out, [&](uint32_t r, uint8_t* row) {
        if (TIFFReadScanline(in.m_pTiff, source.data(), r, 0) < 0) {
            return kChartRowIO;
        }
        MapRow(map, source.data(), in.m_usSamplesPerPixel, row, width);
        return kCoreOK;
    });
}

} // namespace hl

// Everything the Eye-One head and the i1iO table answer is outside input: call results, option
// texts (device type, integration time, filter), sample counts, Lab values and table positions.
// An SDK here answers every call from the input's bytes (a device that answers nothing more is
// gone). The first byte chooses the layer: the head's device functions, the table's accessor
// through a whole chart, or the hand-held reading worker. Counts handed on stay within what was
// asked for, texts within their fields, and no arithmetic on the answers is undefined.
#include "FuzzCheck.h"
#include "instruments/eyeone/EyeOneDevice.h"
#include "instruments/eyeone/I1ioDevice.h"
#include "instruments/eyeone/ReadingWorker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using hl::fuzz::Check;
using namespace hl::eyeone;

// An SDK whose every answer is the next bytes of the input.
class AnsweringSdk final : public Sdk {
public:
    explicit AnsweringSdk(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool drained() const { return m_at >= m_bytes.size(); }

    int32_t IsConnected() override { return result(); }
    int32_t GetOption(std::string_view key, std::string& value) override {
        const int32_t r = result();
        if (r == kI1Ok) {
            // A few well-formed answers, so the layers get past their checks.
            const std::uint8_t pick = byte();
            if (key == "DeviceType" && pick < 0xC0) {
                value = "EyeOne";
            } else if (key == "PhysicalFilter" && pick < 0x80) {
                value = pick < 0x40 ? "1" : "2";
            } else {
                value = text();
            }
        }
        return r;
    }
    int32_t SetOption(std::string_view, std::string_view) override {
        return m_keyAlwaysPressed ? kI1Ok : result();
    }
    int32_t Calibrate() override { return result(); }
    int32_t KeyPressed() override { return m_keyAlwaysPressed ? kI1Ok : result(); }
    int32_t TriggerMeasurement() override { return result(); }
    int32_t GetNumberOfAvailableSamples() override {
        // Mostly small counts near a line's length, sometimes any 32-bit value.
        const std::uint8_t kind = byte();
        return kind < 0xF0 ? static_cast<int32_t>(byte()) : static_cast<int32_t>(word());
    }
    int32_t GetTriStimulus(Lab& out, int32_t) override {
        const int32_t r = result();
        if (r == kI1Ok) {
            for (float& v : out) {
                v = real();
            }
        }
        return r;
    }
    int32_t GetDensities(Densities& out, int32_t) override {
        const int32_t r = result();
        for (float& v : out) {
            v = real();
        }
        return r;
    }
    int32_t IsTableConnected() override { return result(); }
    int32_t GoToHomePosition() override { return result(); }
    int32_t SetPosition(float, float) override { return result(); }
    int32_t GetPosition(float& x, float& y) override {
        const int32_t r = result();
        x = real();
        y = real();
        return r;
    }
    int32_t Scan(float, float, float, float) override { return result(); }

    // For the reading worker: the button is down and options are taken, so every poll reads.
    void keyAlwaysPressed() { m_keyAlwaysPressed = true; }

private:
    std::uint8_t byte() { return drained() ? 0 : m_bytes[m_at++]; }
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= uint32_t{byte()} << (8 * i);
        }
        return v;
    }
    // Mostly success; a lost device once the input is used up.
    int32_t result() {
        if (drained()) {
            return kI1DeviceNotConnected;
        }
        const std::uint8_t b = byte();
        constexpr std::array<int32_t, 6> kOthers = {kI1Failed,         kI1DeviceNotConnected,
                                                    kI1KeyNotPressed,  kI1NotCalibrated,
                                                    kI1TableNotConnected, -1};
        return b < 0xD0 ? kI1Ok : kOthers[b % kOthers.size()];
    }
    // Any float, NaN and infinities included.
    float real() {
        const uint32_t bits = word();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A text of up to 63 bytes.
    std::string text() {
        const std::size_t at = std::min<std::size_t>(m_at, m_bytes.size());
        const std::size_t n = std::min<std::size_t>(byte() % 64, m_bytes.size() - at);
        std::string t(reinterpret_cast<const char*>(m_bytes.data() + at), n);
        m_at = at + n;
        return t;
    }

    std::span<const std::uint8_t> m_bytes;
    std::atomic<std::size_t> m_at = 0; // the worker's thread reads too
    bool m_keyAlwaysPressed = false;
};

void CheckInfo(const DeviceInfo& info) {
    for (const auto* field : {&info.version, &info.serialNumber, &info.filter, &info.illumination,
                              &info.observer, &info.colorSpace, &info.whiteBase,
                              &info.densityStandard}) {
        Check(std::memchr(*field, 0, sizeof *field) != nullptr);
    }
}

void HeadFunctions(AnsweringSdk& sdk, std::uint8_t wanted) {
    (void)MRi1_Open(sdk);
    (void)MRi1_Calibrate(sdk);
    (void)MRi1_KeyPressed(sdk);
    DeviceInfo info;
    std::memset(&info, 'x', sizeof info);
    (void)MRi1_GetInfo(sdk, info);
    CheckInfo(info);
    while (!sdk.drained()) {
        std::vector<Lab> line(wanted % (kMaxLineSamples + 1));
        int32_t count = -7;
        const DeviceCode r = MRi1_LabScan(sdk, line, count);
        Check(count == -7 || (count >= 0 && static_cast<std::size_t>(count) <= line.size()));
        Check(r != kMRi1Ok || static_cast<std::size_t>(count) == line.size());
        Lab spot{};
        (void)MRi1_LabSpot(sdk, spot);
        (void)MRi1_isConnected(sdk);
    }
    (void)MRi1_Close(sdk);
}

void TableChart(AnsweringSdk& sdk, std::uint8_t shape) {
    i1iO_Accessor table(sdk);
    const uint32_t rowLength = 2 + shape % 16;
    const uint32_t numOfSets = rowLength * (1 + shape / 16);
    if (table.i1iOInitialize(numOfSets, rowLength) != kAccessorOk) {
        return;
    }
    DeviceInfo info{};
    (void)table.i1iOGetInfo(info);
    CheckInfo(info);
    uint16_t uv = 9;
    (void)table.i1iOGetUVFilter(uv);
    Check(uv <= 1 || uv == 9);
    (void)table.i1iOCalibrate();
    (void)table.i1iOPrepareGetBasePosition();
    for (int32_t i = 0; i < table.i1iOGetBasePosNum(); ++i) {
        (void)table.i1iOKeyPressed();
        (void)table.i1iOGetBasePosition(i);
    }
    if (table.i1iOPrepareScan() != kAccessorOk) {
        return;
    }
    const MeasureInfo& m = table.measureInfo();
    Check(m.pitch >= kMinPitch);
    std::vector<Lab> line(rowLength);
    uint8_t reverse = 0;
    for (int32_t k = 0; k * rowLength < numOfSets && !sdk.drained(); ++k) {
        (void)table.i1iOLineScan(k, reverse, line);
        Check(reverse <= 1);
        (void)table.i1iOIsTableConnected();
    }
    (void)table.i1iOTerminate();
}

void HandHeldWorker(AnsweringSdk& sdk, std::uint8_t setup) {
    // The button is pressed at once, so each input takes its reading without a poll's pause.
    sdk.keyAlwaysPressed();
    ReadingWorker worker(sdk);
    if (worker.i1_Open() != kMRi1Ok) {
        return;
    }
    const int32_t wanted = setup % 64 - 4; // a few impossible counts too
    const int32_t mode = (setup & 0x40) != 0 ? kSpotMode : kLineMode;
    if (worker.startScan(wanted, mode) != kMRi1Ok) {
        return;
    }
    // One reading: the worker pauses after each, and the run must stay quick.
    while (worker.isScan() != kReadingWaiting) {
        std::this_thread::yield();
    }
    std::array<Lab, kMaxLineSamples> out{};
    int32_t count = -7;
    Check(worker.getLab(out, wanted, count) == kLabTaken);
    Check(count >= 0 && count <= std::max(mode == kSpotMode ? 1 : wanted, 0));
    (void)worker.stopScan();
    (void)worker.i1_Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    AnsweringSdk sdk({data + 2, size - 2});
    switch (data[0] % 3) {
    case 0:
        HeadFunctions(sdk, data[1]);
        break;
    case 1:
        TableChart(sdk, data[1]);
        break;
    default:
        HandHeldWorker(sdk, data[1]);
        break;
    }
    return 0;
}

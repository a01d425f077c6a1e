#include "road/EngineLink.h"

#include "common/Status.h"
#include "foundation/SafeFiles.h"
#include "foundation/WorkerPool.h"
#include "road/BandPipeline.h"
#include "road/ModelTable.h"
#include "road/PlaneWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace hl::road {

namespace {

constexpr std::string_view kNumber = "%3.3d";
constexpr int32_t kInputTypeEight = 9;

} // namespace

ResourceTemplate ResourceTemplate::Split(const std::string& whole) {
    const size_t slash = whole.rfind('/');
    if (slash == std::string::npos) {
        return {std::filesystem::path(), whole};
    }
    return {std::filesystem::path(whole.substr(0, slash)), whole.substr(slash + 1)};
}
std::filesystem::path ResourceTemplate::PathOf(int32_t n) const {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    std::string name = namePattern;
    if (const size_t at = name.find(kNumber); at != std::string::npos) {
        name.replace(at, kNumber.size(), digits);
    }
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}
PdCode ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    out.clear();
    if (path.empty()) {
        return kPdInvalid;
    }
    std::error_code ec;
    auto bytes = ReadRegularFile(path, kAnyFileSize, ec);
    if (!bytes) {
        return ec == std::errc::not_enough_memory ? kPdNoMemory : kPdMissingResource;
    }
    out = std::move(*bytes);
    return kPdOk;
}
void LinkLines::Allocate(const CDataInput& input, const genB::HT_INFO& ht) {
    const uint32_t f = uint32_t(ht.word[genB::kHtExpansion]) + 1;
    const uint32_t bits = uint32_t(ht.word[genB::kHtBitsPerDot]);
    dots = input.GetPixelNo() * input.GetExpX() * f;
    planeBytes = uint32_t((uint64_t(dots) * bits + 7) / 8);
    batch = ht.word[genB::kHtTwoLines] == 0 ? 2 : 1;
    for (uint32_t i = 0; i < batch; ++i) {
        in[i].assign(input.GetDstLineSize(), 0);
    }
    for (auto& line : out) {
        line.assign(size_t(kPlanes) * planeBytes, 0);
    }
}
void LinkLines::Release() {
    for (auto& line : in) {
        line = {};
    }
    for (auto& line : out) {
        line = {};
    }
}

namespace {

// What one batch's read gave: the lines read, the lines the engine is given and the output lines
// the batch hands to the writer.
struct BatchShape {
    uint32_t read = 0;
    uint32_t given = 0;
    uint32_t outputs = 0;
};

// Pulls up to `batch` input lines and points `src` at them (null past the lines given): at the
// input's own line while no later line of the batch is read over it, else at its copy in
// `copies`. A short last batch of an 8-channel input repeats its last line. The input's code when
// it failed.
PdCode ReadBatch(CDataInput& input, const genB::HT_INFO& ht, uint32_t batch,
                 std::array<std::vector<uint8_t>, 4>& copies, const uint8_t* (&src)[4],
                 BatchShape& shape) {
    shape = {};
    std::fill(std::begin(src), std::end(src), nullptr);
    for (; shape.read < batch; ++shape.read) {
        if (shape.read > 0 && input.NextLineReads()) {
            // Mostly the lines of a batch repeat one source line, so this copy is rare.
            for (uint32_t k = 0; k < shape.read; ++k) {
                if (src[k] != copies[k].data()) {
                    std::memcpy(copies[k].data(), src[k], copies[k].size());
                    src[k] = copies[k].data();
                }
            }
        }
        uint8_t* line = nullptr;
        PdCode error = kPdOk;
        const LineResult result = input.Get1Line(&line, error);
        if (result == LineResult::Failed) {
            return error;
        }
        if (result == LineResult::End) {
            break;
        }
        src[shape.read] = line;
    }
    shape.given = shape.read;
    if (shape.read > 0 && shape.read < batch && ht.word[genB::kHtInputType] == kInputTypeEight) {
        // The engine is still given a whole batch: the missing lines repeat the last one read.
        for (uint32_t i = shape.read; i < batch; ++i) {
            src[i] = src[shape.read - 1];
        }
        shape.given = batch;
    }
    const uint32_t perLine = uint32_t(ht.word[genB::kHtTwoLines]) + 1;
    shape.outputs = std::min<uint32_t>(shape.read * perLine, 2);
    return kPdOk;
}

// The output lines the engine fills for a batch (null past them).
void OutputPointers(std::array<std::vector<uint8_t>, 2>& out, const BatchShape& shape,
                    uint8_t* (&dst)[2]) {
    for (uint32_t k = 0; k < 2; ++k) {
        dst[k] = k < std::max(shape.given, shape.outputs) ? out[k].data() : nullptr;
    }
}

// The end of the input: kPdOk when every expected line went out, else kPdFailure.
PdCode EndOfInput(uint32_t written, uint64_t expected) {
    return written == expected ? kPdOk : kPdFailure;
}

} // namespace

PdCode HalftoneBatch(CDataInput& input, CCreatePrn& writer, const genB::HT_INFO& ht,
                     LinkLines& lines, uint64_t expected, uint32_t& written, bool& ended,
                     const BatchHalftone& halftone) {
    ended = false;
    for (auto& line : lines.out) {
        std::fill(line.begin(), line.end(), 0);
    }
    BatchShape shape;
    const uint8_t* src[4] = {};
    if (const PdCode code = ReadBatch(input, ht, lines.batch, lines.in, src, shape);
        code != kPdOk) {
        return code;
    }
    if (shape.read == 0) {
        const PdCode code = EndOfInput(written, expected);
        ended = code == kPdOk;
        return code;
    }
    uint8_t* dst[2] = {};
    OutputPointers(lines.out, shape, dst);
    if (const int32_t engine = halftone(src, dst, shape.given); engine != 0) {
        return EngineCodeToPdCode(engine);
    }
    for (uint32_t k = 0; k < shape.outputs; ++k) {
        if (const PdCode code = writer.WriteData(lines.out[k].data(), lines.out[k].size());
            code != kPdOk) {
            return code;
        }
    }
    written += shape.outputs;
    return kPdOk;
}
// This thread reads each batch and runs its ordered step (every random number of the band, whose
// one sequence fixes this order), handing the bands to the plane workers in groups (a slot); the
// output stage writes the slots' lines in page order once their planes have run.
PdCode HalftonePipelined(CDataInput& input, CCreatePrn& writer, const genB::HT_INFO& ht,
                         const LinkLines& lines, uint64_t expected, const BandSplit& split) {
    // Enough bands in flight to carry the ordered step over the diffused planes' uneven pace.
    constexpr size_t kSlots = 8;
    constexpr int32_t kBandsPerSlot = 8;
    // The output clears a band's lines once it has written them, for the band that next uses
    // its place (the engine adds its dots to cleared lines).
    struct Band {
        std::array<std::vector<uint8_t>, 2> out;
        uint32_t outputs = 0;
    };
    struct Slot {
        std::vector<Band> bands = std::vector<Band>(kBandsPerSlot);
        std::vector<genB::HtBandPlanes> planes = std::vector<genB::HtBandPlanes>(kBandsPerSlot);
        std::atomic<bool> done{false};
        int32_t count = 0;
    };
    std::vector<std::unique_ptr<Slot>> slots;
    for (size_t i = 0; i < kSlots; ++i) {
        slots.push_back(std::make_unique<Slot>());
        for (Band& band : slots.back()->bands) {
            for (size_t k = 0; k < band.out.size(); ++k) {
                band.out[k].assign(lines.out[k].size(), 0);
            }
        }
        // A band's input lines are read over by the next batch's, so the ordered step converts
        // each band itself (the same dots as a conversion left to the planes' threads).
        for (genB::HtBandPlanes& planes : slots.back()->planes) {
            planes.ConvertInOrderedStep(true);
        }
    }
    std::array<std::vector<uint8_t>, 4> copies; // a batch's lines that the next line would replace
    for (uint32_t k = 0; k < lines.batch; ++k) {
        copies[k].assign(lines.in[k].size(), 0);
    }

    // Slots handed from this thread to the output.
    std::mutex slotMutex;
    std::condition_variable slotMoved;
    uint64_t submitted = 0, drained = 0;
    bool closed = false, cancelled = false;
    PdCode writeFailure = kPdOk;
    auto end = [&](bool cancel) {
        {
            std::lock_guard lock(slotMutex);
            (cancel ? cancelled : closed) = true;
        }
        slotMoved.notify_all();
    };

    // Declared after the slots: the workers end before the bands they run go, and the output
    // before the workers. This output has no helpers: their threads run planes instead, which
    // gives each diffused plane a worker of its own and leaves one for the other planes and for
    // a plane that falls behind (the page took 10-12 % less time than with the diffused planes'
    // workers running the other planes too); workers beyond those stay asleep.
    road::PlaneWorkers workers(ModuleWorkerPool(),
                               road::HalftonePlaneThreads() + road::HalftoneOutputHelpers());
    WorkerPool::Stages stages(ModuleWorkerPool());
    stages.start([&] {
        try {
            for (uint64_t n = 0;; ++n) {
                {
                    std::unique_lock lock(slotMutex);
                    slotMoved.wait(lock, [&] { return cancelled || closed || submitted > n; });
                    if (cancelled || submitted == n) {
                        return; // cancelled, or every slot is out
                    }
                }
                Slot& s = *slots[n % kSlots];
                {
                    std::unique_lock lock(workers.Mutex());
                    workers.Done().wait(lock, [&] { return s.done.load(); });
                }
                for (int32_t b = 0; b < s.count; ++b) {
                    Band& band = s.bands[size_t(b)];
                    for (uint32_t k = 0; k < band.outputs; ++k) {
                        const PdCode code = writer.WriteData(band.out[k].data(), band.out[k].size());
                        if (code != kPdOk) {
                            {
                                std::lock_guard lock(slotMutex);
                                writeFailure = code;
                            }
                            end(true);
                            return;
                        }
                    }
                    for (auto& line : band.out) {
                        std::fill(line.begin(), line.end(), 0);
                    }
                }
                {
                    std::lock_guard lock(slotMutex);
                    ++drained;
                }
                slotMoved.notify_all();
            }
        } catch (...) {
            end(true); // thrown again by stages.wait()
            throw;
        }
    });
    // However this thread leaves, the output stops waiting for slots.
    struct Closing {
        decltype(end)& close;
        ~Closing() { close(true); }
    } closing{end};

    Slot* slot = nullptr; // the slot being filled
    auto submit = [&] {
        if (slot != nullptr && slot->count > 0) {
            workers.Submit(slot->planes.data(), slot->count, slot->done);
            {
                std::lock_guard lock(slotMutex);
                ++submitted;
            }
            slotMoved.notify_all();
        }
        slot = nullptr;
    };
    // The next slot to fill, once one is free; false when the output has stopped.
    auto nextSlot = [&] {
        std::unique_lock lock(slotMutex);
        slotMoved.wait(lock, [&] { return cancelled || submitted - drained < kSlots; });
        if (cancelled) {
            return false;
        }
        slot = slots[submitted % kSlots].get();
        slot->count = 0;
        return true;
    };

    uint32_t written = 0; // output lines halftoned, in page order
    PdCode result = kPdOk;
    for (;;) {
        if (slot == nullptr && !nextSlot()) {
            break; // the output failed
        }
        Band* band = &slot->bands[size_t(slot->count)];
        BatchShape shape;
        const uint8_t* src[4] = {};
        if (result = ReadBatch(input, ht, lines.batch, copies, src, shape); result != kPdOk) {
            break;
        }
        if (shape.read == 0) {
            result = EndOfInput(written, expected);
            break;
        }
        auto step = [&](bool idle) {
            uint8_t* dst[2] = {};
            OutputPointers(band->out, shape, dst);
            return split(src, dst, shape.given, written, idle, slot->planes[size_t(slot->count)]);
        };
        int32_t engine = step(false);
        if (engine == pd::kStatusWaitForPlanes) {
            // The band changes what earlier planes read: they all run first, and the band moves
            // to a slot of its own.
            if (slot->count > 0) {
                Band& full = *band; // past the bands of its slot, which it leaves
                submit();
                if (!nextSlot()) {
                    break;
                }
                band = &slot->bands[0];
                std::swap(*band, full);
            }
            workers.WaitIdle();
            engine = step(true);
        }
        if (engine != 0) {
            result = EngineCodeToPdCode(engine);
            break;
        }
        band->outputs = shape.outputs;
        written += shape.outputs;
        if (++slot->count == kBandsPerSlot) {
            submit();
        }
    }
    submit(); // the bands before the end or a failure go out
    end(false);
    stages.wait();
    return writeFailure != kPdOk ? writeFailure : result;
}
} // namespace hl::road

/*
 * Sets up, runs and releases a halftone job behind a handle, and gives the road's engine interface
 * the same calls. Set-up builds either a colour or a mono-photo path object and notes the choice
 * in the handle's kind, by which the band and page-end calls then pick the matching library
 * routine. The handle and its path object live in one memory manager, so ending the job is a
 * single delete. A colour band can also be split: an ordered step first, then one job per ink
 * plane, while mono-photo bands are done whole. Two further queries give the output colours of a
 * job without setting it up.
 */
#include "gen-e/engine/ImagingEngine.h"

#include "gen-e/engine/MonoPhotoPath.h"
#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvPrintMode.h"
#include "gen-e/omvo/OmvoBandE.h"
#include "gen-e/setup/QzvColourSetup.h"

#include "engine-b/kernels/BandJobs.h"
#include "road/SplitBands.h"

#include <cstddef>

namespace hl::genE {

namespace {

bool twoRecords(const MrhtInitParam& p) {
    return static_cast<uint32_t>(p.two_cm) == 1;
}

// The first checks of MrhtInit, in the order the callers see them.
int32_t checkArguments(QzvHandle** handle, int32_t version, const MrhtInitParam* p) {
    // The order decides which code a caller gets when several arguments are bad: a null parameter
    // record is reported before a wrong version, and the version is checked before any field of
    // the record is read.
    if (handle == nullptr) {
        return kQzvNullHandlePlace;
    }
    if (p == nullptr) {
        return kQzvBadParameter;
    }
    if (version != road::kMrhtInterfaceVersion) {
        return kQzvBadVersion;
    }
    // The unsigned compare also refuses negative values: -1 becomes 4294967295, so only 0 and 1
    // pass.
    if (p->cmm_info1 == nullptr || p->ht_info == nullptr || static_cast<uint32_t>(p->two_cm) > 1) {
        return kQzvBadParameter;
    }
    // Both records must agree on the colour mode because the set-up picks the path from the first
    // one alone.
    if (twoRecords(*p) &&
        (p->cmm_info2 == nullptr ||
         p->cmm_info2->word[pd::kCmmColourMode] != p->cmm_info1->word[pd::kCmmColourMode])) {
        return kQzvBadParameter;
    }
    return kQzvOk;
}

// The path object of the job, with the managers and the job's row and colours.
void* initPath(const MrhtInitParam& p, uint32_t kind, const PRINT_MODE_STRUCT* row,
               const QzvColorInfo* colours, MemManageBlock* memory, ResManageInfo* resources,
               int32_t* error) {
    const BrsParam brs = QzvBrsParamOf(p);
    if (kind == kQzvPathMonoPhoto) {
        return QzvInitMonoPhoto(p.cmm_info1, p.ht_info, &brs, row, colours, memory, resources,
                                error);
    }
    // With one record the second record and its option go in as null and 0, so whatever the caller
    // left in those fields has no effect.
    const bool two = twoRecords(p);
    return QZVInitColor3d(p.cmm_info1, two ? p.cmm_info2 : nullptr, p.ht_info, p.option1,
                          two ? p.option2 : 0, &brs, row, colours, memory, resources, error);
}

} // namespace

// The two pointer fields are taken as plain numbers and never dereferenced. Only the low 32 bits
// are kept, as a signed value: 0xFFFFFFFF gives -1.
BrsParam QzvBrsParamOf(const MrhtInitParam& param) {
    return {{static_cast<int32_t>(reinterpret_cast<uintptr_t>(param.gmd_param1)),
             static_cast<int32_t>(reinterpret_cast<uintptr_t>(param.gmd_param2))}};
}

// Builds in dependency order: memory manager, handle, resource manager, print-mode row, output
// colours, path object. The caller's handle place stays untouched when the argument checks fail,
// is null after any later failure, and gets the handle only once everything has succeeded.
int32_t MrhtInit(QzvHandle** handle, int32_t version, const MrhtInitParam* param) {
    const int32_t checked = checkArguments(handle, version, param);
    if (checked != kQzvOk) {
        return checked;
    }
    *handle = nullptr;
    int32_t error = kQzvOk;
    MemManageBlock* memory = QZVCreateMemMgr(&error);
    if (memory == nullptr) {
        return error;
    }
    // The handle is allocated from the manager it will own, so deleting that manager frees the
    // handle too, and no separate free may follow.
    auto* h = static_cast<QzvHandle*>(QZVMemAlloc(memory, sizeof(QzvHandle), 1, &error));
    if (h == nullptr) {
        QZVDeleteMemMgr(memory);
        return error;
    }
    h->memory = memory;

    // Declared ahead of the lambda, which captures it by reference and so sees whether a resource
    // manager exists at the moment of failure.
    ResManageInfo* resources = nullptr;
    // Everything of the job goes at once; the first code is the job's.
    auto fail = [&](int32_t code) {
        // Resources go first, since their manager was created on the memory manager deleted next.
        if (resources != nullptr) {
            QZVDeleteResMgr(resources);
        }
        QZVDeleteMemMgr(memory);
        return code;
    };
    resources = QZVCreateResMgr(memory, param->resource_access, &error);
    if (resources == nullptr) {
        return fail(error);
    }
    SEARCH_PRINT_MODE_INFO key{};
    QZVGetSearchPrintModeInfo(&key, param->cmm_info1, param->ht_info);
    const PRINT_MODE_STRUCT* row = QZVPMCreate(memory, resources, &key, &error);
    if (row == nullptr) {
        return fail(error);
    }
    // The row must be found first: its black ink code goes into the colour list.
    QzvColorInfo colours{};
    error = QZVOutputColorCreate(&colours, param->ht_info->word[pd::kHtOutputType],
                                 QZVGetBkInkCodeFromPrintMode(row), 0);
    if (error != kQzvOk) {
        return fail(error);
    }
    h->kind = param->cmm_info1->word[pd::kCmmColourMode] == pd::kCmmColourModeMonoPhoto
                  ? kQzvPathMonoPhoto
                  : kQzvPathColour;
    h->object = initPath(*param, h->kind, row, &colours, memory, resources, &error);
    if (h->object == nullptr) {
        // A null object without a code still has to fail; returning kQzvOk here would report
        // success with a null handle.
        return fail(error != kQzvOk ? error : kQzvBadArgument);
    }
    // The resource manager serves the set-up only, so band calls must not count on it.
    error = QZVDeleteResMgr(resources);
    // Cleared before the code is looked at, so that a failed delete is not followed by a second
    // one in the failure path.
    resources = nullptr;
    if (error != kQzvOk) {
        return fail(error);
    }
    *handle = h;
    return kQzvOk;
}

int32_t Halftone(QzvHandle* handle, const uint8_t* const* input, uint8_t* const* output,
                 uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                 uint32_t lines, uint32_t line_number, int32_t unused, const void* unused_pointer) {
    if (handle == nullptr) {
        return kQzvNoBandObject;
    }
    switch (handle->kind) {
    case kQzvPathColour:
        // The colour path only reads the two line arrays.
        return QZVHtColor3d(static_cast<Color3dInfo*>(handle->object),
                            const_cast<const uint8_t**>(input), const_cast<uint8_t**>(output),
                            plane_bytes, phase, count, start, lines, line_number, unused,
                            unused_pointer);
    case kQzvPathMonoPhoto:
        return QZVHtOmvo(static_cast<OmvoInfo*>(handle->object), input, output, plane_bytes, phase,
                         count, start, lines, line_number, unused, unused_pointer);
    default:
        return kQzvNoBandObject;
    }
}

// Returns kQzvOk with `planes` 0 when the band is already finished, and with `planes` above 0 when
// that many inks are still to be run.
int32_t HalftoneSplit(QzvHandle* handle, const uint8_t* const* input, uint8_t* const* output,
                      uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                      uint32_t lines, uint32_t line_number, QzvSplitBand* band) {
    if (band == nullptr) {
        return kQzvBadArgument;
    }
    // The record is reused from band to band, so a count left from the previous band must not
    // survive a whole-band call or an early error.
    band->planes = 0;
    if (handle == nullptr || handle->kind != kQzvPathColour) {
        return Halftone(handle, input, output, plane_bytes, phase, count, start, lines,
                        line_number, 0, nullptr);
    }
    auto* colour = static_cast<Color3dInfo*>(handle->object);
    // The split goes straight to the halftone object inside the colour object, so both are checked
    // here.
    if (colour == nullptr || colour->halftone == nullptr) {
        return kQzvNoBandObject;
    }
    return QZVHalftoneSplit(colour->halftone, input, const_cast<uint8_t**>(output), plane_bytes,
                            phase, count, start, lines, line_number, band);
}

int32_t HalftonePageEnd(QzvHandle* handle) {
    if (handle == nullptr) {
        return kQzvNoPageObject;
    }
    switch (handle->kind) {
    case kQzvPathColour:
        return QZVHtPageEndColor3d(static_cast<Color3dInfo*>(handle->object));
    case kQzvPathMonoPhoto:
        return QZVHtPageEndOmvo(static_cast<OmvoInfo*>(handle->object));
    default:
        return kQzvNoPageObject;
    }
}

int32_t MrhtEnd(QzvHandle* handle) {
    // The manager holds the handle itself, so the handle is dangling after this call.
    return handle == nullptr ? kQzvOk : QZVDeleteMemMgr(handle->memory);
}

int64_t MrhtWorkSize(const QzvHandle* handle) {
    return handle == nullptr ? 0 : QZVMemCount(handle->memory);
}

int32_t HalftoneOutColorNum(int32_t output_type) {
    QzvColorInfo colours{};
    // No job is at hand, so black ink code 0 is used; a failure counts as 0 colours.
    return QZVOutputColorCreate(&colours, output_type, 0, 1) == kQzvOk ? QZVOutputColorNum(&colours)
                                                                       : 0;
}

// Returns the number of codes written, or -1. Failing to find the black ink code is not an error:
// the order is then made with code 0.
int32_t HalftoneOutColorOrder(uint8_t* codes, int32_t capacity, int32_t version,
                              const MrhtInitParam* param) {
    if (version != road::kMrhtInterfaceVersion || param == nullptr || codes == nullptr ||
        param->ht_info == nullptr) {
        return -1;
    }
    const int32_t output_type = param->ht_info->word[pd::kHtOutputType];
    // The black-ink code of the job's row, read with managers of this call alone; 0 whenever
    // the row cannot be had.
    int32_t black = 0;
    int32_t error = kQzvOk;
    if (MemManageBlock* memory = QZVCreateMemMgr(&error); memory != nullptr) {
        if (ResManageInfo* resources = QZVCreateResMgr(memory, param->resource_access, &error);
            resources != nullptr) {
            if (param->cmm_info1 != nullptr) {
                SEARCH_PRINT_MODE_INFO key{};
                QZVGetSearchPrintModeInfo(&key, param->cmm_info1, param->ht_info);
                black = QZVGetBkInkCode(memory, resources, &key, &error);
            }
            if (QZVDeleteResMgr(resources) != kQzvOk) {
                black = 0;
            }
        }
        if (QZVDeleteMemMgr(memory) != kQzvOk) {
            black = 0;
        }
    }
    QzvColorInfo colours{};
    if (QZVOutputColorCreate(&colours, output_type, black < 0 ? 0 : black, 1) != kQzvOk) {
        return -1;
    }
    const int32_t count = QZVOutputColorNum(&colours);
    // Checked before the first write: 5 colours with a capacity of 4 give -1 and leave the
    // caller's array as it was.
    if (count <= 0 || count > capacity) {
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        codes[i] = static_cast<uint8_t>(QZVOutputColorCode(&colours, i));
    }
    return count;
}

// ---- The road's engine ------------------------------------------------------------------------
// The road keeps the handle without looking into it; only these entries turn it back.

namespace {

QzvHandle* own(road::MrhtCommonHandle* handle) {
    return reinterpret_cast<QzvHandle*>(handle);
}

// A band's own buffers and UBEC planes, kept with its planes from band to band.
struct SplitBand final : genB::kern::BandWork {
    QzvSplitBand band;
};

// The cast relies on the engine's split call having placed a SplitBand in these jobs. The band
// record and the output lines must stay in place until the last plane has run.
void runSplitPlane(const genB::kern::BandJobs& jobs, int32_t plane, genB::kern::EdWave*) {
    // The ordered step checked everything a plane needs.
    (void)QZVHalftonePlane(&static_cast<const SplitBand&>(*jobs.work).band, plane);
}

} // namespace

int32_t ImagingEngine::MrhtInit(road::MrhtCommonHandle** handle, int32_t version,
                                const road::MRHT_INIT_INFO& param) {
    if (handle == nullptr) {
        return kQzvNullHandlePlace;
    }
    QzvHandle* h = nullptr;
    // The local handle stays null on every failure, so the road's place is always overwritten,
    // even where the library call leaves its own place alone.
    const int32_t rc = genE::MrhtInit(&h, version, &param);
    *handle = reinterpret_cast<road::MrhtCommonHandle*>(h);
    return rc;
}

int32_t ImagingEngine::Halftone(road::MrhtCommonHandle* handle, const uint8_t* const* in,
                                uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                                uint32_t lines, uint32_t lineNo) {
    // The road's bands are whole lines: phase and start are 0, and `dots` is the count.
    return genE::Halftone(own(handle), in, out, planeBytes, 0, dots, 0, lines, lineNo, 0, nullptr);
}

int32_t ImagingEngine::HalftoneSplit(road::MrhtCommonHandle* handle, const uint8_t* const* in,
                                     uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                                     uint32_t lines, uint32_t lineNo, bool /*idle*/,
                                     genB::HtBandPlanes& planes) {
    // Drops the jobs of the band before, so an error or a band done whole leaves no planes to run.
    planes.Clear();
    genB::kern::BandJobs& jobs = planes.Jobs();
    SplitBand& split = road::SplitWorkOf<SplitBand>(jobs);
    const int32_t rc = genE::HalftoneSplit(own(handle), in, out, planeBytes, 0, dots, 0, lines,
                                           lineNo, &split.band);
    if (rc == kQzvOk && split.band.planes > 0) {
        road::LeaveSplitPlanes(jobs, split.band.planes, runSplitPlane);
    }
    return rc;
}

int32_t ImagingEngine::HalftonePageEnd(road::MrhtCommonHandle* handle) {
    return genE::HalftonePageEnd(own(handle));
}

int32_t ImagingEngine::MrhtEnd(road::MrhtCommonHandle* handle) {
    return genE::MrhtEnd(own(handle));
}

} // namespace hl::genE

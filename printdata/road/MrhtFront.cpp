/*
 * Builds, drives and tears down one job's engine through the function tables of an EngineSelector.
 * Set-up allocates a record, makes one or two colour conversions, then makes the halftone object
 * from their LUT references, pulling numbered resources for each before moving on. The record owns
 * all of these plus the option copies the conversions point into, so a failure at any stage is
 * undone from the record alone. Band, page-end and size calls forward to the selector remembered
 * in the record, and SelectorEngine offers the same functions through the job road's interface.
 */
#include "road/MrhtFront.h"

#include "common/MemoryManager.h"
#include "road/ResourceAccess.h"

namespace hl::road {

namespace {

// The resource pull of one engine: fetch, feed, release, until the engine names -1.
template <typename SetResource>
int32_t pullResources(void* context, int32_t& next, SetResource set_resource) {
    // `next` is the caller's variable, and the callers' lambdas hand its address to the engine, so
    // each feed both consumes one resource and names the following one. If creation already left
    // -1, nothing is fetched and the result is kStatusOk.
    while (next != -1) {
        const MrhtResource resource = MrhtGetResource(context, next);
        if (resource.data == nullptr) {
            // A file not delivered is the engine's "nothing done"; one that did not fit in
            // memory is an allocation failure, not a missing file.
            return resource.noMemory ? kStatusAllocFailed : kStatusNothingDone;
        }
        const int32_t rc = set_resource(resource.data, resource.length);
        // Released before the code is looked at, so a refused resource is given back too. The
        // engine must therefore take what it needs from the bytes during the call.
        MrhtFreeResource(context, resource);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

// Builds the option list one conversion sees into `copy`: the caller's pairs, every pair of
// tag kTagClearInk pointing at the clear-ink byte, or that pair appended when there is none.
int32_t copyOptions(const CMM_INFO& cmm, int32_t clear_ink, CmOptionCopy& copy) {
    const CMM_OPTION_LIST* given = cmm.options;
    const int32_t count = given != nullptr ? given->count : 0;
    // A null list counts as zero pairs and is accepted; a negative count, or a positive count
    // without entries, is refused before anything is allocated.
    if (count < 0 || (count > 0 && given->entries == nullptr)) {
        return kStatusBadArgument;
    }
    int32_t error = kStatusOk;
    // One entry more than given leaves room for the appended pair: 3 pairs without the tag need 4
    // entries, and an empty list still needs 1. The block's handle goes straight into `copy`, so
    // the record's clean-up frees it even if a later step fails.
    auto* pairs = static_cast<CMM_OPTION_ENTRY*>(
        HhtLocalAlloc(&copy.block, &error,
                      static_cast<int32_t>(sizeof(CMM_OPTION_ENTRY) * (size_t(count) + 1)), 0));
    if (pairs == nullptr) {
        return error;
    }
    // Only the low byte counts: 257 is stored as 1.
    copy.clear_ink = static_cast<uint8_t>(clear_ink & 0xFF);
    bool set = false;
    for (int32_t i = 0; i < count; ++i) {
        pairs[i] = given->entries[i];
        if (pairs[i].tag == kTagClearInk) {
            // Redirecting the copied pair leaves the caller's own value untouched. The pointer
            // leads into `copy` itself, so `copy` must stay at its address while the conversion
            // lives.
            pairs[i].data = &copy.clear_ink;
            pairs[i].length = sizeof copy.clear_ink;
            set = true;
        }
    }
    int32_t used = count;
    if (!set) {
        pairs[used++] = {kTagClearInk, &copy.clear_ink, sizeof copy.clear_ink};
    }
    // `used` equals `count` when the tag was found, otherwise `count` + 1.
    copy.list = {used, pairs};
    return kStatusOk;
}

// Sets up one colour conversion into *cm with its LUT reference into *lut; on failure the
// conversion already made stays in *cm for the caller's clean-up.
int32_t cmm_init_with_clear_info(const EngineSelector& layer, void** cm, CmLutRef** lut,
                                 void* context, const CMM_INFO* cmm, const HT_INFO* ht,
                                 int32_t clear_ink, CmOptionCopy& copy) {
    *lut = nullptr;
    if (cm == nullptr || cmm == nullptr || ht == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = copyOptions(*cmm, clear_ink, copy);
    if (rc != kStatusOk) {
        return rc;
    }
    // The caller's record is const and stays as it was; only this local copy gets the replaced
    // option list. The list itself sits in the engine record, so it outlasts this function.
    CMM_INFO seen = *cmm;
    seen.options = &copy.list;
    // Starting at -1 means a conversion that names no resource skips the pull below.
    int32_t next = -1;
    rc = layer.cm->create(&seen, ht, nullptr, &next, cm);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = pullResources(context, next, [&](const uint8_t* data, size_t length) {
        return layer.cm->set_resource(*cm, data, length, &next);
    });
    if (rc != kStatusOk) {
        return rc;
    }
    *lut = layer.cm->get_lut(*cm);
    return kStatusOk;
}

// Releases what the record holds, then the record; every result is ignored.
void error_proc_memory_free(MrhtCommonHandle* h) {
    // Works on a partly built record: a null member was never made or is already gone, and each
    // pointer is cleared once its object is destroyed. Conversions and halftone object go before
    // the option copies, since the conversions keep pointers into those.
    if (h->cm != nullptr) {
        h->layer->cm->destroy(h->cm);
        h->cm = nullptr;
    }
    if (h->cm2 != nullptr) {
        h->layer->cm->destroy(h->cm2);
        h->cm2 = nullptr;
    }
    if (h->halftone != nullptr) {
        h->layer->destroy(h->halftone);
        h->halftone = nullptr;
    }
    for (CmOptionCopy& copy : h->options) {
        HhtLocalFree(copy.block);
        copy.block = nullptr;
    }
    // The handle is copied out first because `h` lies inside the block that is about to be
    // unlocked and freed.
    void* block = h->block;
    if (MemUnlock(block) == kStatusOk) {
        MemFree(block);
    }
}

// A cleared, locked record for `layer`; null with the code in `rc` on failure.
MrhtCommonHandle* newRecord(const EngineSelector& layer, int32_t& rc) {
    void* block = nullptr;
    rc = kStatusOk;
    // The record must start cleared: error_proc_memory_free and MrhtEnd take null members as "not
    // made", and set-up can stop after any of them.
    auto* h = static_cast<MrhtCommonHandle*>(
        HhtLocalAlloc(&block, &rc, static_cast<int32_t>(sizeof(MrhtCommonHandle)), 1));
    if (h == nullptr) {
        return nullptr;
    }
    h->block = block;
    h->layer = &layer;
    return h;
}

int32_t setUp(MrhtCommonHandle* h, const MRHT_INIT_INFO& info) {
    // Both start null, so with a single conversion the halftone object's create sees a null second
    // reference.
    CmLutRef* luts[2] = {nullptr, nullptr};
    void* context = info.resource_access;
    const EngineSelector& layer = *h->layer;
    int32_t rc = cmm_init_with_clear_info(layer, &h->cm, &luts[0], context, info.cmm_info1,
                                          info.ht_info, info.option1, h->options[0]);
    // Exactly 1 asks for the second conversion; any other value, 2 for instance, gives an engine
    // with one.
    if (rc == kStatusOk && info.two_cm == 1) {
        rc = cmm_init_with_clear_info(layer, &h->cm2, &luts[1], context, info.cmm_info2,
                                      info.ht_info, info.option2, h->options[1]);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    int32_t next = -1;
    // Comes after the conversions because it takes their LUT references.
    rc = h->layer->create(info.ht_info, luts, nullptr, &next, &h->halftone);
    if (rc != kStatusOk) {
        // Whatever a failed create left in the slot is dropped, so the clean-up does not destroy
        // it.
        h->halftone = nullptr;
        return rc;
    }
    rc = pullResources(context, next, [&](const uint8_t* data, size_t length) {
        return h->layer->set_resource(h->halftone, data, length, &next);
    });
    if (rc != kStatusOk) {
        return rc;
    }
    // Applied last, once the halftone object has all its resources; its code decides the whole
    // set-up.
    return h->layer->set_gmd_params(h->halftone, info.gmd_param1, info.gmd_param2);
}

} // namespace

int32_t MrhtInitWith(const EngineSelector& layer, MrhtCommonHandle** handle, int32_t version,
                     const MRHT_INIT_INFO* info) {
    if (handle == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    // cmm_info2 is required only when two_cm is 1. These tests come before any allocation, so a
    // refusal has nothing to release.
    if (info == nullptr || version != kMrhtInterfaceVersion || info->cmm_info1 == nullptr ||
        info->ht_info == nullptr || (info->two_cm == 1 && info->cmm_info2 == nullptr)) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    MrhtCommonHandle* h = newRecord(layer, rc);
    if (h == nullptr) {
        return rc;
    }
    rc = setUp(h, *info);
    if (rc != kStatusOk) {
        // The half-built record is released here and *handle keeps its null, so the caller has
        // nothing to end after a failed start.
        error_proc_memory_free(h);
        return rc;
    }
    *handle = h;
    return kStatusOk;
}

int32_t MrhtEnd(MrhtCommonHandle* handle) {
    if (handle == nullptr) {
        return kStatusOk;
    }
    int32_t rc = kStatusOk;
    // The deletes run in a chain that stops at the first failing code. Each pointer is cleared
    // even when its delete failed, so the fallback below never destroys the same object twice, yet
    // still finds those the chain did not reach.
    if (handle->cm != nullptr) {
        rc = handle->layer->cm->destroy(handle->cm);
        handle->cm = nullptr;
    }
    if (rc == kStatusOk && handle->cm2 != nullptr) {
        rc = handle->layer->cm->destroy(handle->cm2);
        handle->cm2 = nullptr;
    }
    if (rc == kStatusOk && handle->halftone != nullptr) {
        rc = handle->layer->destroy(handle->halftone);
        handle->halftone = nullptr;
    }
    for (CmOptionCopy& copy : handle->options) {
        const int32_t freed = HhtLocalFree(copy.block);
        copy.block = nullptr;
        // Both option blocks are freed whatever happened before, but an earlier failure keeps its
        // place as the reported code.
        rc = rc != kStatusOk ? rc : freed;
    }
    if (rc != kStatusOk) {
        // Picks up the objects left after a failure, and the record itself; its own results are
        // dropped so that `rc` stays the first failure.
        error_proc_memory_free(handle);
        return rc;
    }
    void* block = handle->block;
    if (const int32_t unlocked = MemUnlock(block); unlocked != kStatusOk) {
        return unlocked;
    }
    return MemFree(block);
}

int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* src, uint8_t* const* dst,
                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels, uint32_t start_x,
                 uint32_t lines, uint32_t line_no, int32_t reserved, void* reserved_ptr) {
    if (handle == nullptr || handle->halftone == nullptr) {
        return kStatusBadArgument;
    }
    return handle->layer->halftone(handle->halftone, src, dst, out_line_bytes, bit_offset, pixels,
                                   start_x, lines, line_no, reserved, reserved_ptr);
}

int32_t HalftoneSplit(MrhtCommonHandle* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                      genB::HtBandPlanes& planes) {
    // Cleared ahead of the checks, so a refused call does not leave the previous band's planes
    // behind.
    planes.Clear();
    if (handle == nullptr || handle->halftone == nullptr) {
        return kStatusBadArgument;
    }
    return handle->layer->halftone_split(handle->halftone, src, dst, out_line_bytes, bit_offset,
                                         pixels, start_x, lines, line_no, idle, planes);
}

int32_t HalftonePageEnd(MrhtCommonHandle* handle) {
    if (handle == nullptr || handle->halftone == nullptr) {
        return kStatusBadArgument;
    }
    return handle->layer->page_end(handle->halftone);
}

int32_t MrhtWorkSize(const MrhtCommonHandle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    const EngineSelector& layer = *handle->layer;
    // With a halftone object and one conversion the sum is record_allowance, plus halftone work
    // and object_allowance, plus conversion work and cm_allowance. Members not made add nothing.
    int32_t size = layer.record_allowance;
    if (handle->halftone != nullptr) {
        size += layer.work_size(handle->halftone) + layer.object_allowance;
    }
    for (void* cm : {handle->cm, handle->cm2}) {
        if (cm != nullptr) {
            size += layer.cm->work_size(cm) + layer.cm_allowance;
        }
    }
    return size;
}

const void* GetHtData(const MrhtCommonHandle* handle, uint32_t* size) {
    if (handle == nullptr || handle->halftone == nullptr) {
        // `size` is left unwritten here, so the caller must test the pointer before using it.
        return nullptr;
    }
    return handle->layer->get_ht_data(handle->halftone, size);
}

int32_t InitFromHtDataWith(const EngineSelector& layer, MrhtCommonHandle** handle,
                           const uint8_t* data, size_t length) {
    if (handle == nullptr || data == nullptr) {
        return kStatusBadArgument;
    }
    // Carries the arguments through the maker's single context pointer, because a plain function
    // pointer cannot capture. It may live on the stack: the maker runs before
    // InitWithHalftoneObject returns.
    struct Block {
        const EngineSelector& layer;
        const uint8_t* data;
        size_t length;
    } block{layer, data, length};
    return InitWithHalftoneObject(layer, handle, [](void* context, void** halftone) {
        const auto& b = *static_cast<const Block*>(context);
        return b.layer.init_from_ht_data(halftone, b.data, b.length);
    }, &block);
}

int32_t InitWithHalftoneObject(const EngineSelector& layer, MrhtCommonHandle** handle,
                               HtObjectMaker make, void* context) {
    if (handle == nullptr || make == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    int32_t rc = kStatusOk;
    MrhtCommonHandle* h = newRecord(layer, rc);
    if (h == nullptr) {
        return rc;
    }
    rc = make(context, &h->halftone);
    if (rc != kStatusOk) {
        // As in setUp, the slot is cleared so that the clean-up passes over an object that was not
        // successfully made.
        h->halftone = nullptr;
        error_proc_memory_free(h);
        return rc;
    }
    *handle = h;
    return kStatusOk;
}

int32_t SetRRhHtData(MrhtCommonHandle* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                     int32_t unused1, int32_t max_width, int32_t method, int32_t ht_type_row,
                     int32_t input_type) {
    if (handle == nullptr || handle->halftone == nullptr) {
        // Unlike the band calls, having no halftone object counts as success here.
        return kStatusOk;
    }
    return handle->layer->set_rrh_ht_data(handle->halftone, h_res, v_res, expansion, unused1,
                                          max_width, method, ht_type_row, input_type);
}

int32_t SelectorEngine::MrhtInit(MrhtCommonHandle** handle, int32_t version,
                                 const MRHT_INIT_INFO& param) {
    return MrhtInitWith(m_layer, handle, version, &param);
}

int32_t SelectorEngine::Halftone(MrhtCommonHandle* handle, const uint8_t* const* in,
                                 uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                                 uint32_t lines, uint32_t lineNo) {
    // The road:: qualifier is needed: inside the class the plain name finds this member, not the
    // free function. The zeros are the bit offset and the start pixel.
    return road::Halftone(handle, in, out, planeBytes, 0, dots, 0, lines, lineNo, 0, nullptr);
}

int32_t SelectorEngine::HalftoneSplit(MrhtCommonHandle* handle, const uint8_t* const* in,
                                      uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                                      uint32_t lines, uint32_t lineNo, bool idle,
                                      genB::HtBandPlanes& planes) {
    return road::HalftoneSplit(handle, in, out, planeBytes, 0, dots, 0, lines, lineNo, idle,
                               planes);
}

int32_t SelectorEngine::HalftonePageEnd(MrhtCommonHandle* handle) {
    return road::HalftonePageEnd(handle);
}

int32_t SelectorEngine::MrhtEnd(MrhtCommonHandle* handle) {
    return road::MrhtEnd(handle);
}

} // namespace hl::road

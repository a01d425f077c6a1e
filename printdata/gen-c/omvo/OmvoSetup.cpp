// The generation-C monochrome-photo set-up: engine B's chain and readers on the object's
// engine-B record, with the object's own generator seeded where generation C seeds it.
#include "gen-c/omvo/OmvoSetup.h"

#include <cstring>
#include <limits>

namespace hl::genC {

namespace {

// The dither step allocated the band buffers: the step got past its reads.
bool bandBuffersMade(const genB::OMVO_HT_STRUCT_tag& ht) {
    return ht.work[genB::OMVO_WORK_ERROR_BUFFER].handle != nullptr &&
           ht.work[genB::OMVO_WORK_INK_BUFFER].handle != nullptr;
}

} // namespace

// --- Handle operations ------------------------------------------------------------------------

int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* /*reserved*/,
                        int32_t* next, OMVO_HT_STRUCT_tag** record) {
    // Without a place for the result nothing is made. Otherwise *record is cleared first, so a
    // failed call leaves it null.
    if (record == nullptr) {
        return kStatusBadArgument;
    }
    *record = nullptr;
    genB::OMVO_HT_STRUCT_tag* base = nullptr;
    // Passing the size of the whole object makes room for `rand` behind the engine-B record; the
    // engine's own size would leave the generator outside the block.
    const int32_t rc = genB::OmvoHalftoneNewIn(sizeof(OMVO_HT_STRUCT_tag), ht, luts, next, &base);
    if (rc == kStatusOk) {
        // The block was made for the whole object, which begins with the engine-B record.
        *record = reinterpret_cast<OMVO_HT_STRUCT_tag*>(base);
    }
    return rc;
}

int32_t OmvoHalftoneSetResource(OMVO_HT_STRUCT_tag* o, const uint8_t* res, size_t len,
                                int32_t* next) {
    return omvo_halftone_set_reource(o, res, len, next);
}

int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* o, int32_t h_res, int32_t v_res, int32_t expand_mask,
                         int32_t out_flag, int32_t width, int32_t ht_type, int32_t /*unused*/,
                         int32_t input_kind) {
    if (o == nullptr) {
        return kStatusBadArgument;
    }
    // The buffers come first, and a failure here returns before any page value is set or the
    // generator is re-seeded.
    const int32_t rc = genB::omvo_buffer_allocate_memory(&o->b, width);
    if (rc != kStatusOk) {
        return rc;
    }
    // The cast turns a negative width into a value above 2^31 - 1 (-1 becomes 4294967295), which
    // the called function refuses.
    return omvo_set_data_from_other_param(o, h_res, v_res, expand_mask, out_flag,
                                          static_cast<uint32_t>(width), ht_type, input_kind);
}

int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* o) {
    if (o == nullptr) {
        return kStatusBadArgument;
    }
    // The status is held back so that the generator is re-seeded even when the engine's page end
    // fails; the caller still gets the failure.
    const int32_t rc = genB::OmvoHalftonePageEnd(&o->b);
    omvo_init_rand(&o->rand);
    return rc;
}

int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* o) {
    return o == nullptr ? kStatusBadArgument : genB::OmvoHalftoneDelete(&o->b);
}

int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* o) {
    return o == nullptr ? kStatusBadArgument : genB::OmvoHalftoneLock(&o->b);
}

int32_t OmvoHalftoneUnlock(OMVO_HT_STRUCT_tag* o) {
    return o == nullptr ? kStatusBadArgument : genB::OmvoHalftoneUnlock(&o->b);
}

// A null object gives size 0 here, not a status, since the result is a size and a status code
// could be mistaken for one.
int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* o) {
    return o == nullptr ? 0 : genB::OmvoHalftoneWorkSize(&o->b);
}

// --- Set-up -------------------------------------------------------------------------------------

int32_t omvo_halftone_set_reource(OMVO_HT_STRUCT_tag* o, const uint8_t* res, size_t len,
                                  int32_t* next) {
    if (o == nullptr) {
        return kStatusBadArgument;
    }
    // The state is read before the call because the call moves it on, even when it then fails;
    // afterwards it no longer tells which step ran.
    const OmvoRcState before = o->b.rc_step;
    const int32_t rc =
        genB::omvo_ht_set_resource(&o->b, res, len, next, genB::OmvoIdsPerEntry::kOneOrMore);
    // The dither step seeds the generator once the matrix and the band buffers are in place.
    if (before == OmvoRcState::kDither && bandBuffersMade(o->b)) {
        // This depends on the buffers, not on `rc`: a dither step that fails after both handles
        // exist has still seeded the generator.
        omvo_init_rand(&o->rand);
    }
    return rc;
}

int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* o, int32_t h_res, int32_t v_res,
                                       int32_t expand_mask, int32_t out_flag, uint32_t width,
                                       int32_t ht_type, int32_t input_kind) {
    // The upper bound keeps the cast to int32_t below exact; 2147483647 passes and 2147483648 is
    // refused.
    if (o == nullptr || width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusBadArgument;
    }
    const int32_t rc =
        genB::omvo_set_data_from_other_param(&o->b, h_res, v_res, expand_mask, out_flag,
                                             static_cast<int32_t>(width), ht_type, input_kind);
    // Runs whatever `rc` is, so a refused page set-up also restarts the random sequence. Only the
    // argument check above returns without touching the generator.
    omvo_init_rand(&o->rand);
    return rc;
}

int32_t omvo_set_smb_from_e3data(OMVO_HT_STRUCT_tag* o, const genB::SlutSml* records,
                                 int32_t count) {
    return o == nullptr ? kStatusBadArgument
                        : genB::omvo_set_smb_from_export(&o->b, records, count,
                                                         genB::OmvoExportTypes::kOneAndThree);
}

// --- Small readers -------------------------------------------------------------------------------

int32_t get_sigle_digit(std::string_view line, std::string_view name, int32_t* value) {
    if (value == nullptr) {
        return kStatusBadArgument;
    }
    *value = -999;
    // The length test must come first: it guarantees that "<", the name and "=" are all present,
    // so the indexing after it stays inside `line`. For the name "AB", "<AB=12>" has 7 characters
    // against the 4 needed, and the "=" is found at index 3.
    if (line.size() < name.size() + 2 || line[0] != '<' || line.substr(1, name.size()) != name ||
        line[1 + name.size()] != '=') {
        return kStatusBadResource;
    }
    // The value is read into a 128-byte work buffer: at most 127 characters before the ">".
    constexpr size_t kValueRoom = 127;
    const std::string_view rest = line.substr(name.size() + 2);
    // Searching 128 characters lets the ">" stand at index 127 at the latest, after 127 characters
    // of value. substr shortens itself to what is left, so a short line needs no test of its own.
    const size_t close = rest.substr(0, kValueRoom + 1).find('>');
    if (close == std::string_view::npos) {
        return kStatusBadResource;
    }
    // The limit is tested after each digit, so `v` is at most 2147483647 before the next
    // multiplication and 21474836479 after it, which 64 bits hold easily. Even 127 digits cannot
    // overflow, and leading zeros do no harm.
    int64_t v = 0;
    for (const char c : rest.substr(0, close)) {
        if (c < '0' || c > '9') {
            // A sign, a space or a decimal point ends here too, and *value keeps its -999.
            return kStatusBadResource;
        }
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int32_t>::max()) {
            return kStatusBadResource;
        }
    }
    *value = static_cast<int32_t>(v);
    return kStatusOk;
}

int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num) {
    // A null resource counts as bad resource data here, not as a bad argument.
    return res == nullptr ? kStatusBadResource
                          : genB::omvo_check_dither_mask_resource(res, len, ink_num);
}

} // namespace hl::genC

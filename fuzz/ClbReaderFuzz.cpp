// Record files come from disk and from operators (import): reading them must
// never crash or read past their bytes, and whatever reads as a record must
// rebuild to a record that reads back the same way.
#include "records/ClbCodec.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Dates are converted between local time and GMT; a zone without summer
    // time keeps the conversion one-to-one.
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)hl::ClbCodec::isComplete(bytes);
    const auto upgraded = hl::ClbCodec::isOlderVersion(bytes, hl::clb::kBlockVersion);
    const hl::Value record = hl::ClbCodec::clbBinToXml(bytes, std::nullopt);
    if (!record.isDictionary()) {
        return 0;
    }
    if (upgraded.size() < hl::clb::kRecordSize || !hl::ClbCodec::isComplete(upgraded)) {
        std::abort(); // decoded something that is no whole record
    }
    for (auto patch : {hl::ClbCodec::patchApply, hl::ClbCodec::patchComment,
                       hl::ClbCodec::patchPrintConfirm, hl::ClbCodec::patchMeasurementConfirm}) {
        const auto out = patch(bytes, record);
        if (!out || out->size() != upgraded.size()) {
            std::abort();
        }
    }
    const auto first = hl::ClbCodec::xmlToClbBin(record);
    const hl::Value again = hl::ClbCodec::clbBinToXml(first, std::nullopt);
    if (!again.isDictionary() || hl::ClbCodec::xmlToClbBin(again) != first) {
        std::abort();
    }
    return 0;
}

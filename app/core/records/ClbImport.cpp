#include "records/ClbImport.h"

#include "foundation/ByteOrder.h"
#include "records/ClbCodec.h"

namespace hl {

namespace {

int64_t Number(const Value& record, const std::string& key) {
    const Value* v = record.find(key);
    return v != nullptr ? v->toInt() : 0;
}

std::string Text(const Value& record, size_t offset) {
    const Value* v = record.find(clb::BlockKey(offset));
    return v != nullptr ? std::string(v->toText()) : std::string();
}

// The first failing check, in the order that decides which message the
// operator sees.
std::optional<std::string> FirstFailure(const ClbImportTarget& target, const Value& record,
                                        std::span<const uint8_t> bytes) {
    const std::string model = Text(record, clb::kModelName);
    const auto index = static_cast<int32_t>(Number(record, clb::BlockKey(clb::kCalibIndex)));
    if (Number(record, clb::BlockKey(clb::kStatus)) != clb::kStatusMeasured ||
        Number(record, clb::HeaderKey(4 * CALIB_DATA::kVersion)) != kCalibHeaderVersion ||
        !ClbCodec::isComplete(ClbCodec::isOlderVersion(bytes, clb::kBlockVersion))) {
        return kErrImportNotRecord;
    }
    if (model != target.modelName) {
        return kErrImportModel;
    }
    if (Text(record, clb::kSerialNo) != target.serialNo) {
        return kErrImportSerial;
    }
    if (!target.instrumentAccepts ||
        !target.instrumentAccepts(Text(record, clb::kInstrument), target.modelName)) {
        return kErrImportNotRecord;
    }
    if (!target.calibIndexDefined || !target.calibIndexDefined(target.modelName, index)) {
        return kErrImportNotRecord;
    }
    if (!target.allPaperDisp) {
        const int32_t inkSet =
            target.calibIndexInkSet ? target.calibIndexInkSet(target.modelName, index) : -1;
        if (inkSet != target.inkSet) {
            return kErrImportInkSet;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> updateClbDicOfReadData(const ClbImportTarget& target,
                                                  const std::filesystem::path& filePath,
                                                  Value& errDic, ClbImportedRecord* imported) {
    std::error_code ec;
    auto bytes = ReadRegularFile(filePath, clb::kRecordFileReadLimit, ec);
    if (ec == std::errc::file_too_large) {
        return kErrImportNotRecord; // larger than any record
    }
    if (!bytes) {
        return kErrImportUnreadable;
    }
    if (bytes->size() <= clb::kMinRejectedSize) {
        return kErrImportNotRecord;
    }
    // An imported record is never applied: clear the whole flag word.
    StoreLE32(bytes->data() + clb::kApply, 0);
    Value record = ClbCodec::clbBinToXml(*bytes, std::nullopt);
    if (record.isNull()) {
        return kErrImportNotRecord;
    }

    if (auto failure = FirstFailure(target, record, *bytes)) {
        const std::string model = Text(record, clb::kModelName);
        const auto index = static_cast<int32_t>(Number(record, clb::BlockKey(clb::kCalibIndex)));
        errDic["printer_name"] = model;
        errDic["serial_no"] = Text(record, clb::kSerialNo);
        errDic["ink_info"] = target.calibIndexInkSet ? target.calibIndexInkSet(model, index) : -1;
        errDic["comment"] = Text(record, clb::kComment);
        return failure;
    }
    if (imported != nullptr) {
        imported->record = std::move(record);
        imported->bytes = std::move(*bytes);
    }
    return std::nullopt;
}

} // namespace hl

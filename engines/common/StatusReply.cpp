#include "StatusReply.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace hl::engine {

namespace {

constexpr size_t kLengthField = 2;
// An ink entry: ink code, colour code, remaining level (percent).
constexpr size_t kInkEntryMinimum = 3;
constexpr char kFixedSerial[] = "0000000000";
constexpr int32_t kLastErrorCode = 67;

bool acceptedStatus(uint8_t s) {
    return s <= 8 || s == 10 || s == 11 || s == 12 || s == 13 || s == 15;
}

// The ink entries of an ink-information field: entry size, then whole entries after byte 0.
struct InkEntries {
    std::span<const uint8_t> data;
    size_t size = 0;
    size_t count = 0;
    uint8_t inkCode(size_t i) const { return data[1 + i * size]; }
    uint8_t colourCode(size_t i) const { return data[1 + i * size + 1]; }
    uint8_t level(size_t i) const { return data[1 + i * size + 2]; }
};

std::optional<InkEntries> inkEntries(const CStatusReply& reply) {
    const auto f = reply.field(StatusField::InkInformation);
    // An entry must hold the three bytes read from it; a smaller size counts as absent.
    if (!f || f->empty() || (*f)[0] < kInkEntryMinimum) {
        return std::nullopt;
    }
    InkEntries e;
    e.data = *f;
    e.size = (*f)[0];
    e.count = (f->size() - 1) / e.size;
    return e;
}

} // namespace

int32_t CStatusReply::SetReply(const uint8_t* record, size_t available, uint16_t flag) {
    if (flag != 0) {
        m_fixedAnswer = flag;
        m_record.clear();
        return 1;
    }
    m_fixedAnswer = 0;
    m_record.clear();
    if (record == nullptr || available < kLengthField) {
        return 0;
    }
    const size_t length = LoadLE16(record);
    if (length == 0 || length > available - kLengthField) {
        return 0; // empty, or a record cut short: never read past what was received
    }
    m_record.assign(record, record + kLengthField + length);
    return 1;
}

std::optional<std::span<const uint8_t>> CStatusReply::field(StatusField id) const {
    if (m_record.size() < kLengthField) {
        return std::nullopt;
    }
    const std::span<const uint8_t> area(m_record.data() + kLengthField,
                                        m_record.size() - kLengthField);
    size_t at = 0;
    while (area.size() - at >= 2) {
        const uint8_t fieldId = area[at];
        const size_t n = area[at + 1];
        if (n > area.size() - at - 2) {
            return std::nullopt; // runs past the field area
        }
        if (fieldId == static_cast<uint8_t>(id)) {
            return area.subspan(at + 2, n);
        }
        at += 2 + n;
    }
    return std::nullopt;
}

int32_t CStatusReply::GetPrinterStatus() {
    if (fixedAnswers()) {
        return kPrinterStatusReady;
    }
    if (!hasRecord()) {
        return kPrinterStatusError;
    }
    const auto f = field(StatusField::PrinterStatus);
    if (!f || f->empty() || !acceptedStatus((*f)[0])) {
        return kPrinterStatusUnknown;
    }
    return (*f)[0];
}

int32_t CStatusReply::statusIs(int32_t value) {
    return hasRecord() && GetPrinterStatus() == value ? 1 : 0;
}

int32_t CStatusReply::IsStatusReady() {
    return fixedAnswers() ? 1 : statusIs(kPrinterStatusReady);
}
int32_t CStatusReply::IsStatusCleaning() {
    return fixedAnswers() ? 0 : statusIs(kPrinterStatusCleaning);
}
int32_t CStatusReply::IsStatusError() {
    return fixedAnswers() ? 0 : statusIs(kPrinterStatusError);
}
int32_t CStatusReply::IsStatusWait() {
    return fixedAnswers() ? 0 : statusIs(kPrinterStatusWaiting);
}

int32_t CStatusReply::IsInkLow(uint8_t p) {
    const auto e = fixedAnswers() ? std::nullopt : inkEntries(*this);
    if (!e) {
        return 0;
    }
    for (size_t i = 0; i < e->count; ++i) {
        if (e->level(i) <= p) {
            return 1;
        }
    }
    return 0;
}

int32_t CStatusReply::IsInkLow(uint8_t c, uint8_t p) {
    const auto e = fixedAnswers() ? std::nullopt : inkEntries(*this);
    if (!e) {
        return 0;
    }
    for (size_t i = 0; i < e->count; ++i) {
        if (e->colourCode(i) == c && e->level(i) <= p) {
            return 1;
        }
    }
    return 0;
}

int32_t CStatusReply::IsInkLow(uint16_t& count, uint16_t* flags, uint8_t p, uint8_t* codes) {
    const auto e = fixedAnswers() ? std::nullopt : inkEntries(*this);
    if (!e || flags == nullptr) {
        count = 0;
        return 0;
    }
    if (count > e->count) {
        count = static_cast<uint16_t>(e->count);
    }
    int32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
        if (codes != nullptr) {
            codes[i] = e->inkCode(i);
        }
        flags[i] = e->level(i) <= p ? 1 : 0;
        any |= flags[i];
    }
    return any;
}

int32_t CStatusReply::IsInkOut() {
    return IsEqualErrorCode(kErrorInkOut);
}
int32_t CStatusReply::IsInkOut(uint8_t c) {
    return IsInkLow(c, 0);
}
int32_t CStatusReply::IsInkOut(uint16_t& count, uint16_t* flags, uint8_t* codes) {
    return IsInkLow(count, flags, 0, codes);
}

int32_t CStatusReply::IsInkWarn() {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::Warnings);
    return f && !f->empty() ? 1 : 0;
}

int32_t CStatusReply::IsInkWarn(uint8_t w) {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::Warnings);
    return f && std::find(f->begin(), f->end(), w) != f->end() ? 1 : 0;
}

int32_t CStatusReply::IsMaintTankWarn(uint8_t p) {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::MaintenanceTank);
    if (!f) {
        return 0;
    }
    return std::any_of(f->begin(), f->end(), [p](uint8_t v) { return v <= p; }) ? 1 : 0;
}

int32_t CStatusReply::IsInkPhoto() {
    if (fixedAnswers()) {
        return 1;
    }
    const auto e = inkEntries(*this);
    if (!e) {
        return 0;
    }
    for (size_t i = 0; i < e->count; ++i) {
        if (e->inkCode(i) == kInkPhotoBlack) {
            return 1;
        }
    }
    return 0;
}

int32_t CStatusReply::IsFatal() {
    return IsEqualErrorCode(kErrorFatal);
}
int32_t CStatusReply::IsPaperJam() {
    return IsEqualErrorCode(kErrorPaperJam);
}
int32_t CStatusReply::IsPaperOut() {
    return IsEqualErrorCode(kErrorPaperOut);
}

int32_t CStatusReply::GetSerialNo(char* buffer, uint8_t size) {
    if (buffer == nullptr) {
        return 0;
    }
    if (fixedAnswers()) {
        if (size < sizeof(kFixedSerial)) {
            return 0; // the fixed serial and its terminator must fit
        }
        std::memset(buffer, 0, size);
        std::memcpy(buffer, kFixedSerial, sizeof(kFixedSerial) - 1);
        return 1;
    }
    const auto f = field(StatusField::SerialNumber);
    if (!f || f->size() >= size) {
        return 0;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, f->data(), f->size());
    return 1;
}

int32_t CStatusReply::GetColorID(uint8_t* buffer, uint8_t size, uint16_t header) {
    if (fixedAnswers()) {
        return 1;
    }
    const auto f = field(StatusField::ColorID);
    if (!f || buffer == nullptr) {
        return 0;
    }
    const size_t needed = f->size() + (header != 0 ? 2 : 0);
    if (size < needed) {
        return 0;
    }
    std::memset(buffer, 0, size);
    uint8_t* out = buffer;
    if (header != 0) {
        *out++ = static_cast<uint8_t>(StatusField::ColorID);
        *out++ = static_cast<uint8_t>(f->size());
    }
    if (!f->empty()) {
        std::memcpy(out, f->data(), f->size());
    }
    return 1;
}

int32_t CStatusReply::IsEqualErrorCode(uint8_t e) {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::ErrorCode);
    return f && !f->empty() && (*f)[0] == e ? 1 : 0;
}

int32_t CStatusReply::GetPrinterErrStatus(int32_t& code) {
    code = 0;
    if (fixedAnswers() || !hasRecord()) {
        return 0;
    }
    if (GetPrinterStatus() != kPrinterStatusError) {
        return 1;
    }
    for (int32_t e = 0; e <= kLastErrorCode; ++e) {
        if (IsEqualErrorCode(static_cast<uint8_t>(e)) != 0) {
            code = e;
            break;
        }
    }
    return 0;
}

int32_t CStatusReply::GetPaperPath(uint16_t& path) {
    if (fixedAnswers()) {
        path = 3;
        return 1;
    }
    const auto f = field(StatusField::PaperPath);
    if (!f || f->size() != 2) {
        return 0;
    }
    path = LoadLE16(f->data());
    return 1;
}

int32_t CStatusReply::GetPaperWidth(double& inches) {
    if (fixedAnswers()) {
        inches = 16.0;
        return 1;
    }
    const auto f = field(StatusField::PaperWidth);
    if (!f || f->size() != 2) {
        return 0;
    }
    inches = LoadLE16(f->data()) / 360.0;
    return 1;
}

int32_t CStatusReply::GetMediaID(uint8_t& kind, uint16_t& id) {
    if (fixedAnswers()) {
        kind = 1;
        id = 137;
        return 1;
    }
    const auto f = field(StatusField::Media);
    if (!f || f->size() != 2) {
        return 0;
    }
    kind = (*f)[0];
    id = (*f)[1];
    return 1;
}

int32_t CStatusReply::GetCancelCode(uint8_t& code) {
    if (fixedAnswers()) {
        code = 1;
        return 1;
    }
    const auto f = field(StatusField::CancelCode);
    if (!f || f->empty()) {
        return 0;
    }
    code = (*f)[0];
    return 1;
}

int32_t CStatusReply::GetPrinterErrorCode(uint8_t& code) {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::ErrorCode);
    if (!f || f->empty()) {
        return 0;
    }
    code = (*f)[0];
    return 1;
}

int32_t CStatusReply::GetPrinterBodyInformation2(uint8_t* buffer, uint8_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (fixedAnswers()) {
        buffer[0] = 255;
        return 1;
    }
    const auto f = field(StatusField::BodyInformation);
    if (!f || f->size() > size) {
        return 0;
    }
    std::memset(buffer, 0, size);
    if (!f->empty()) {
        std::memcpy(buffer, f->data(), f->size());
    }
    return 1;
}

// ---- TL02 ----

int32_t CStatusReplyTL02::IsInkPhoto() {
    if (fixedAnswers()) {
        return 1;
    }
    const auto f = field(StatusField::BlackInkSet);
    return f && !f->empty() && (*f)[0] == '1' ? 1 : 0;
}

int32_t CStatusReplyTL02::IsStatusBkInkChange() {
    if (fixedAnswers()) {
        return 0;
    }
    return hasRecord() && GetPrinterStatus() == kPrinterStatusBkInkChange ? 1 : 0;
}

int32_t CStatusReplyTL02::IsInkSetInkLow(uint8_t p, uint8_t inkKind) {
    if (fixedAnswers()) {
        return 0;
    }
    constexpr uint16_t kRoom = 32;
    std::array<uint16_t, kRoom> flags{};
    std::array<uint8_t, kRoom> codes{};
    uint16_t count = kRoom;
    if (IsInkLow(count, flags.data(), p, codes.data()) == 0) {
        return 0;
    }
    const uint8_t excepted = inkKind == kInkPhotoBlack   ? kInkMatteBlack
                             : inkKind == kInkMatteBlack ? kInkPhotoBlack
                                                         : 0;
    return IsInkLowExceptInk(flags.data(), codes.data(), excepted, count);
}

int32_t CStatusReplyTL02::IsInkLowExceptInk(const uint16_t* flags, const uint8_t* codes,
                                            uint8_t exceptedCode, uint16_t count) {
    if (flags == nullptr || codes == nullptr) {
        return 0;
    }
    if (exceptedCode == 0) {
        exceptedCode = IsInkPhoto() != 0 ? kInkMatteBlack : kInkPhotoBlack;
    }
    for (uint16_t i = 0; i < count; ++i) {
        if (flags[i] != 0 && codes[i] != exceptedCode) {
            return 1;
        }
    }
    return 0;
}

// ---- TL06 ----

int32_t CStatusReplyTL06::IsInkSetInkLow(uint8_t /*p*/, uint8_t inkKind) {
    if (fixedAnswers()) {
        return 0;
    }
    uint8_t excepted = 0;
    if (inkKind == kInkPhotoBlack) {
        excepted = kWarnMatteBlackLow;
    } else if (inkKind == kInkMatteBlack) {
        excepted = kWarnPhotoBlackLow;
    } else {
        excepted = IsInkPhoto() != 0 ? kWarnMatteBlackLow : kWarnPhotoBlackLow;
    }
    return IsInkWarningStartEndExceptCode(kWarnInkLowFirst, kWarnInkLowLast, excepted);
}

int32_t CStatusReplyTL06::IsInkWarningStartEndExceptCode(uint8_t first, uint8_t last,
                                                         uint8_t excepted) {
    const auto f = fixedAnswers() ? std::nullopt : field(StatusField::Warnings);
    if (!f) {
        return 0;
    }
    return std::any_of(f->begin(), f->end(),
                       [&](uint8_t c) { return c >= first && c <= last && c != excepted; })
               ? 1
               : 0;
}

} // namespace hl::engine

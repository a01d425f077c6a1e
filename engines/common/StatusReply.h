// The printer's status reply.
//
// A status request answers a line of text, CR LF, and a binary status record: an unsigned 16-bit
// little-endian length L of the field area, then the fields one after another (id byte, length
// byte n, n data bytes). CStatusReply keeps a copy of the record and answers the engines'
// questions about it. Fields are searched from the start of the area and the first with the
// wanted id counts; a field whose length runs past the area, and an ink-information field with
// entry size 0, count as absent. No test reads outside the stored copy.
//
// With the fixed-answer flag set the reply holds no record and every test answers a fixed value
// (for printers that cannot report their status).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hl::engine {

// Field ids of the status record.
enum class StatusField : uint8_t {
    PrinterStatus = 0x01,
    ErrorCode = 0x02,
    Warnings = 0x04,
    PaperPath = 0x06,
    MaintenanceTank = 0x0D,
    InkInformation = 0x0F,
    CancelCode = 0x13,
    CheckResult = 0x1A,
    SerialNumber = 0x1F,
    ColorID = 0x20,
    BlackInkSet = 0x27,
    BodyInformation = 0x28,
    PaperWidth = 0x2C,
    Media = 0x2D,
};

// Printer status values with a meaning to the engines.
inline constexpr int32_t kPrinterStatusError = 0;
inline constexpr int32_t kPrinterStatusWaiting = 3;
inline constexpr int32_t kPrinterStatusReady = 4;
inline constexpr int32_t kPrinterStatusCleaning = 7;
inline constexpr int32_t kPrinterStatusBkInkChange = 13;
inline constexpr int32_t kPrinterStatusUnknown = -1;

// Printer error codes the tests name.
inline constexpr uint8_t kErrorFatal = 0x00;
inline constexpr uint8_t kErrorPaperJam = 0x04;
inline constexpr uint8_t kErrorInkOut = 0x05;
inline constexpr uint8_t kErrorPaperOut = 0x06;

// Ink codes of the two black inks.
inline constexpr uint8_t kInkPhotoBlack = 1;
inline constexpr uint8_t kInkMatteBlack = 11;

// The printer's ink-low warnings and the two black-ink ones among them.
inline constexpr uint8_t kWarnInkLowFirst = 0x51;
inline constexpr uint8_t kWarnInkLowLast = 0x59;
inline constexpr uint8_t kWarnPhotoBlackLow = 0x58;
inline constexpr uint8_t kWarnMatteBlackLow = 0x59;

// The cancel code the printer reports after a cancel on its panel.
inline constexpr uint8_t kCancelCodePanel = 0x81;

class CStatusReply {
public:
    CStatusReply() = default;
    virtual ~CStatusReply() = default;
    CStatusReply(const CStatusReply&) = delete;
    CStatusReply& operator=(const CStatusReply&) = delete;

    // flag 0: drops the old copy and copies the record's L + 2 bytes; 1 when a copy was made, 0
    // when L is 0 or the record (L + 2 bytes) is longer than the `available` bytes at record.
    // flag non-zero: stores the flag, keeps no copy, 1.
    virtual int32_t SetReply(const uint8_t* record, size_t available, uint16_t flag);

    // Status value, -1 when not an accepted value or no status field, 0 without a record.
    virtual int32_t GetPrinterStatus();
    virtual int32_t IsStatusReady();
    virtual int32_t IsStatusCleaning();
    virtual int32_t IsStatusError();
    virtual int32_t IsStatusWait();
    // 1 when some ink entry's level is at most p.
    virtual int32_t IsInkLow(uint8_t p);
    // 1 when an entry with colour code c has a level of at most p.
    virtual int32_t IsInkLow(uint8_t c, uint8_t p);
    // For the first min(count, entries) entries: codes[i] = ink code (when codes is given),
    // flags[i] = 1 when the level is at most p, else 0; count is lowered to the number of entries
    // when larger. 1 when any flag was set. Without a record or ink field count becomes 0.
    virtual int32_t IsInkLow(uint16_t& count, uint16_t* flags, uint8_t p, uint8_t* codes);
    virtual int32_t IsInkOut();
    virtual int32_t IsInkOut(uint8_t c);
    virtual int32_t IsInkOut(uint16_t& count, uint16_t* flags, uint8_t* codes);
    virtual int32_t IsInkWarn();
    virtual int32_t IsInkWarn(uint8_t w);
    virtual int32_t IsMaintTankWarn(uint8_t p);
    virtual int32_t IsInkPhoto();
    virtual int32_t IsFatal();
    virtual int32_t IsPaperJam();
    virtual int32_t IsPaperOut();
    // Only when buffer is given and the field is shorter than size: the buffer zeroed, the
    // characters copied, 1; otherwise 0 (buffer untouched).
    virtual int32_t GetSerialNo(char* buffer, uint8_t size);
    // Needs size of at least n (n + 2 with the header flag): size bytes zeroed, then [0x20, n,]
    // the data; 1. Otherwise 0.
    virtual int32_t GetColorID(uint8_t* buffer, uint8_t size, uint16_t header);
    virtual int32_t IsEqualErrorCode(uint8_t e);
    // Status error: code = the first e in 0..67 that is the error code, else 0; answers 0. Record
    // present and status not error: code = 0, answers 1. No record or fixed answers: code 0, 0.
    virtual int32_t GetPrinterErrStatus(int32_t& code);
    // The out value is written only when the answer is 1.
    virtual int32_t GetPaperPath(uint16_t& path);
    virtual int32_t GetPaperWidth(double& inches);
    virtual int32_t GetMediaID(uint8_t& kind, uint16_t& id);
    virtual int32_t GetCancelCode(uint8_t& code);
    virtual int32_t GetPrinterErrorCode(uint8_t& code);
    // Needs a buffer and a field no longer than size: size bytes zeroed, the field copied, 1.
    virtual int32_t GetPrinterBodyInformation2(uint8_t* buffer, uint8_t size);

    // The data of the first field with the id, or nothing.
    std::optional<std::span<const uint8_t>> field(StatusField id) const;
    bool hasRecord() const { return !m_record.empty(); }
    bool fixedAnswers() const { return m_fixedAnswer != 0; }

private:
    int32_t statusIs(int32_t value);

    std::vector<uint8_t> m_record; // empty while no record is stored
    uint16_t m_fixedAnswer = 0;
};

// The black-ink set and ink-set tests of the TL02 engine types.
class CStatusReplyTL02 : public CStatusReply {
public:
    // 1 when the black-ink set field holds "1" (photo black).
    int32_t IsInkPhoto() override;
    virtual int32_t IsStatusBkInkChange();
    // Low ink of the installed ink set: the black ink not in use never counts. Ink kind 1 excepts
    // matte black, 11 photo black, anything else the one the black-ink set field says is unused.
    virtual int32_t IsInkSetInkLow(uint8_t p, uint8_t inkKind);
    virtual int32_t IsInkLowExceptInk(const uint16_t* flags, const uint8_t* codes,
                                      uint8_t exceptedCode, uint16_t count);
};

// TL06 printers report ink-low themselves as warnings 0x51 to 0x59.
class CStatusReplyTL06 : public CStatusReplyTL02 {
public:
    int32_t IsInkSetInkLow(uint8_t p, uint8_t inkKind) override;
    virtual int32_t IsInkWarningStartEndExceptCode(uint8_t first, uint8_t last, uint8_t excepted);
};

} // namespace hl::engine

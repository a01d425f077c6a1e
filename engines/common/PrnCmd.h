// The printer's command language, as byte builders.
//
// After an initialise command the printer is switched into remote mode, takes two-letter
// commands with a 16-bit little-endian parameter length, and is switched back. Maintenance
// functions outside remote mode are extended escape commands: ESC, a selector byte (7C or 7D), a
// class byte, a 16-bit little-endian length of everything after the length field, the printer's
// R number (its rcode) and a group of function bytes.
//
// Every builder takes (destination, space in bytes[, arguments]) and answers the number of bytes
// written, or 0 with nothing written when the space is too small; so a sequence built into one
// fixed buffer is never cut inside a command.
#pragma once

#include "EngineError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::engine {

class CStatusReply;

// ---- Command templates ----
// Remote-mode records.
inline constexpr uint8_t CMD_INIT[] = {0x1B, 0x40};
inline constexpr uint8_t CMD_START_REMOTE[] = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',
                                               'E',  'M',  'O',  'T',  'E',  '1'};
inline constexpr uint8_t CMD_END_REMOTE[] = {0x1B, 0x00, 0x00, 0x00};
inline constexpr uint8_t CMD_JOBSTART[] = {'J', 'S', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
inline constexpr uint8_t CMD_JOBEND[] = {'J', 'E', 0x01, 0x00, 0x00};
inline constexpr uint8_t CMD_FF[] = {0x0C};
inline constexpr uint8_t CMD_CR[] = {0x0D};
inline constexpr uint8_t CMD_LF[] = {0x0A};
inline constexpr uint8_t CMD_NOZZLECHECK[] = {'N', 'C', 0x02, 0x00, 0x00}; // + argument
inline constexpr uint8_t CMD_CLEANING[] = {'C', 'H', 0x02, 0x00, 0x00};    // + argument
inline constexpr uint8_t CMD_PRINTVERSION[] = {'V', 'I', 0x02, 0x00, 0x00, 0x01};
inline constexpr uint8_t CMD_GET_PLATEN[] = {'S', 'N', 0x02, 0x00, 0x01, 0x01};
inline constexpr uint8_t CMD_GET_USERPAPER[] = {'E', 'X', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1C};
inline constexpr uint8_t CMD_SET_MEDIAID[] = {'S', 'N', 0x03, 0x00, 0x00, 0xB0}; // + id
inline constexpr uint8_t CMD_LOAD[] = {'L', 'D', 0x00, 0x00};
inline constexpr uint8_t CMD_GET_AUTOCUT[] = {'A', 'C', 0x01, 0x00, 0x01};
// Asks for the status text and record on the data channel (USB printer-class devices).
inline constexpr uint8_t CMD_GET_STATUS[] = {'S', 'T', 0x02, 0x00, 0x00, 0x01};
inline constexpr uint8_t CMD_BKINKCHANGE[] = {'I', 'K', 0x02, 0x00, 0x00}; // + argument
inline constexpr uint8_t CMD_SET_JOBNAME[] = {'J',  'H',  0x00, 0x00, 0x00,
                                              0x02, 0x00, 0x00, 0x00, 0x00}; // length at 2, + name
inline constexpr uint8_t CMD_D4JOBCANCEL[] = {'r',  'j',  0x00, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x00}; // length at 2, + name
inline constexpr uint8_t CMD_D4RESET[] = {'r', 's', 0x01, 0x00, 0x01};
inline constexpr uint8_t CMD_RETURNACCEL[] = {'A', 'L', 0x03, 0x00, 0x00, 0x03}; // + argument

// Extended maintenance commands: the R number goes at kRNumberOffset (placeholder 00 00).
inline constexpr size_t kRNumberOffset = 5;
inline constexpr uint8_t FA_CMD_HEADCLEANING[] = {0x1B, 0x7C, 0x01, 0x06, 0x00,
                                                  0x00, 0x00, 'H',  'C',  0x01}; // + argument
inline constexpr uint8_t FA_CMD_HEADCLEANING_TL02[] = {0x1B, 0x7D, 0x01, 0x06, 0x00,
                                                       0x00, 0x00, 'H',  'C',  0x02}; // + argument
inline constexpr uint8_t FA_CMD_HEADCLEANING_TL06[] = {0x1B, 0x7C, 0x00, 0x06, 0x00,
                                                       0x00, 0x00, 'H',  'C',  0x01}; // + 00
inline constexpr uint8_t FA_CMD_HEADCLEANING_TL05[] = {0x1B, 0x7D, 0x01, 0x0A, 0x00, 0x00,
                                                       0x00, 'H',  'C',  0x02}; // + argument x5
inline constexpr uint8_t FA_CMD_BLINKBACKLIGHT[] = {0x1B, 0x7D, 0x01, 0x06, 0x00,
                                                    0x00, 0x00, 'B',  'L',  0x01}; // + argument
inline constexpr uint8_t FA_CMD_ALIGNMENTCHECK[] = {0x1B, 0x7D, 0x01, 0x09, 0x00, 0x00, 0x00,
                                                    'A',  'L',  'C',  'H',  'E',  'C',  'K'};
inline constexpr uint8_t FA_CMD_REGISTCOLORID[] = {0x1B, 0x7C, 0x01, 0x4F, 0x00, 0x00,
                                                   0x00, 'R',  'C',  'I',  'D',  0x01}; // + data
inline constexpr uint8_t FA_CMD_GETNVRAM[] = {0x1B, 0x7C, 0x01, 0x08, 0x00,
                                              0x00, 0x00, 'N',  'V',  0x01}; // + address, count
inline constexpr uint8_t FA_CMD_HWREST[] = {0x1B, 0x7C, 0x01, 0x05, 0x00,
                                            0x00, 0x00, 'H',  'R',  0x01};

// Reply headers.
inline constexpr std::string_view CMD_GET_ANS_PLATEN = "@VNX PS\r\nSN:01";
inline constexpr std::string_view CMD_GET_ANS_USERPAPER = "@VNX PS\r\nEX:0000001C";
inline constexpr std::string_view CMD_GET_ANS_AUTOCUT = "@VNX PS\r\nAC:";
inline constexpr std::string_view CMD_D4_GET_ANS_DEVICEID_FIRST = "MFG:MIRAL;CMD:RCMDL2,VNX";
inline constexpr std::string_view CMD_D4_GET_ANS_DEVICEID_SECOND = "MDL:";

// Copies the template when it fits; answers its length or 0.
size_t PutCommand(uint8_t* dst, size_t space, std::span<const uint8_t> bytes);

// The first occurrence of header in the reply's first replyLength bytes, or null. A match starts
// at a position below replyLength - 4 and lies wholly inside the reply.
const char* SearchReplyTop(const char* reply, std::string_view header, size_t replyLength);

// The model text of an IEEE 1284 device ID: after the maker and command-set text
// (CMD_D4_GET_ANS_DEVICEID_FIRST), the characters after "MDL:" up to the next ";". The whole
// output buffer is zeroed and the model copied; answers its length. 0 (output untouched) when a
// part is missing, there is no ";", or the model is not shorter than outSize.
size_t GetDeviceIDFromReply(const char* deviceID, char* out, size_t textLength, size_t outSize);

// The name of a job-name record ("JH", written by AddSetJobName) in a job's header: the remote-mode
// records before the first graphics-mode command are walked one by one, so bytes of the image
// data are never taken for a record. A record whose length is below 6 or that runs past the given
// bytes is refused (nothing). Nothing when no such record is found.
std::optional<std::string> FindJobNameRecord(std::span<const uint8_t> job);

// The abstract command vocabulary. The transport (CVKOCommand) derives from it and supplies the R
// number and the operations that talk to the printer.
class IPrnCmd {
public:
    virtual ~IPrnCmd() = default;

    virtual EngineCode GetStatus(CStatusReply& reply) = 0;
    virtual EngineCode GetPlatenGap(int32_t& value) = 0;
    virtual EngineCode GetUserPaperSetting(int32_t& value) = 0;
    virtual EngineCode AutoCleaning(uint16_t checkStatus, uint16_t print, uint16_t, uint16_t) = 0;
    virtual EngineCode Cleaning(uint16_t checkStatus, uint8_t type) = 0;
    virtual EngineCode HeadCleaning(uint16_t checkStatus, uint8_t type) = 0;

    virtual size_t AddInit(uint8_t* dst, size_t space);
    virtual size_t AddRemote(uint8_t* dst, size_t space);
    virtual size_t AddRemoteEnd(uint8_t* dst, size_t space);
    virtual size_t AddJobStart(uint8_t* dst, size_t space);
    virtual size_t AddJobEnd(uint8_t* dst, size_t space);
    virtual size_t AddFF(uint8_t* dst, size_t space);
    virtual size_t AddCR(uint8_t* dst, size_t space);
    virtual size_t AddLF(uint8_t* dst, size_t space);
    virtual size_t AddAutoCleaning(uint8_t* dst, size_t space, uint8_t a);
    virtual size_t AddCleaning(uint8_t* dst, size_t space, uint8_t a);
    virtual size_t AddHeadCleaning(uint8_t* dst, size_t space, uint8_t a);
    virtual size_t AddPrintVersion(uint8_t* dst, size_t space);
    virtual size_t AddGetPlaten(uint8_t* dst, size_t space);
    virtual size_t AddGetUserPaper(uint8_t* dst, size_t space);
    virtual const char* SearchReplyTop(const char* reply, std::string_view header,
                                       size_t replyLength);
    virtual size_t GetDeviceIDFromReply(const char* deviceID, char* out, size_t textLength,
                                        size_t outSize);
    virtual std::string_view GetRecvDeviceIDFirst() { return CMD_D4_GET_ANS_DEVICEID_FIRST; }
    virtual std::string_view GetRecvDeviceIDSecond() { return CMD_D4_GET_ANS_DEVICEID_SECOND; }
    virtual size_t AddBackLight(uint8_t* dst, size_t space, uint8_t a);
    virtual size_t AddAlignment(uint8_t* dst, size_t space);
    virtual size_t AddMediaID(uint8_t* dst, size_t space, uint8_t id);
    virtual size_t AddLoad(uint8_t* dst, size_t space);
    // Up to 65528 data bytes (the 16-bit length counts the R number and function bytes too).
    virtual size_t AddRegistColorID(uint8_t* dst, size_t space, std::span<const uint8_t> data);
    virtual size_t AddGetNVRAM(uint8_t* dst, size_t space, uint16_t address, uint8_t count);
    virtual size_t AddHwReset(uint8_t* dst, size_t space);
    // Writes the R number at dst, low byte first.
    virtual void SetRNumberData(uint8_t* dst) = 0;
    virtual size_t AddGetAutoCut(uint8_t* dst, size_t space);

    virtual EngineCode Open() = 0;
    virtual EngineCode Close() = 0;
    virtual EngineCode GetDeviceID(char* out, size_t size) = 0;

protected:
    // An extended command: the template with the R number in place, then the argument bytes.
    size_t putExtended(uint8_t* dst, size_t space, std::span<const uint8_t> head,
                       std::span<const uint8_t> arguments);
    // A remote-mode record: the template, then the argument bytes.
    static size_t putWithArguments(uint8_t* dst, size_t space, std::span<const uint8_t> head,
                                   std::span<const uint8_t> arguments);
};

} // namespace hl::engine

#pragma once

// The printer-engine plug-in protocol.
//
// Every printer-engine plug-in's principal class conforms to PrintEngineProtocol; the host makes
// one instance per engine at start-up and keeps it. Every operation that names a printer takes
// the printer address triple first: the printer list entry's "address" bytes (opaque to the
// host), its "portname" and the model's rcode. An empty address and port mean that the host has
// no such printer. Integer results are the application's result codes (0 success, 700 to 799)
// and the engines' status codes. Nothing is thrown across the boundary.
//
// Dictionary-shaped values use the value tree (link hl::foundation for the include root).

#include "foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hl {

inline constexpr uint16_t kPrintEngineInterfaceVersion = 560;

class PrintEngineProtocol {
public:
    static constexpr const char* kProtocolName = "PrintEngineProtocol";
    static constexpr uint32_t kProtocolVersion = kPrintEngineInterfaceVersion;

    virtual ~PrintEngineProtocol() = default;

    // 1
    virtual void setPaperSourceLimitation(uint16_t flag) = 0;
    // 2: appends one dictionary per printer of the supported models ("popupname", "modelname",
    // "prefname", "portname", "address", "inkset", "media", "papersource", optionally
    // "feedsource"). queueName and paperPathDictionary may be null.
    virtual void getPrinterList(Array& printers, const Array& supportedModels,
                                const std::string* queueName, const Value* paperPathDictionary) = 0;
    // 3: model name of a queue, or none.
    virtual std::optional<std::string> getPrinterModelName(const std::string& queueName) = 0;
    // 4
    virtual int32_t initVKO(const Data& address, const std::string& port, uint16_t rcode) = 0;
    // 5: 0 when the printer is the model, 703 when not.
    virtual int32_t isEqualDeviceID(const Data& address, const std::string& port, uint16_t rcode,
                                    const std::string& driverName) = 0;
    // 6
    virtual int32_t getSerial(const Data& address, const std::string& port, uint16_t rcode,
                              std::string& serialNo) = 0;
    // 7: 1 when the printer reports photo black ink.
    virtual int32_t getInkSet(const Data& address, const std::string& port, uint16_t rcode,
                              uint16_t& inkSet) = 0;
    // 8
    virtual int32_t getStatusReady(const Data& address, const std::string& port, uint16_t rcode,
                                   uint16_t& ready) = 0;
    // 9
    virtual int32_t getPrinterStatus(const Data& address, const std::string& port, uint16_t rcode,
                                     int32_t& pStatus) = 0;
    // 10
    virtual int32_t getPlatenGap(const Data& address, const std::string& port, uint16_t rcode,
                                 int32_t& pg) = 0;
    // 11
    virtual int32_t getUserPaperSetting(const Data& address, const std::string& port,
                                        uint16_t rcode, int32_t& up) = 0;
    // 12
    virtual int32_t autoCleaning(const Data& address, const std::string& port, uint16_t rcode) = 0;
    // 13
    virtual int32_t headCleaning(const Data& address, const std::string& port, uint16_t rcode) = 0;
    // 14
    virtual int32_t getCheckInkAndMaint(const Data& address, const std::string& port,
                                        uint16_t rcode, uint8_t inkPer, uint8_t maintPer,
                                        uint16_t& inkNg, uint16_t& maintNg, uint8_t type) = 0;
    // 15: sends the job file.
    virtual int32_t printData(const Data& address, const std::string& port, uint16_t rcode,
                              const std::string& path) = 0;
    // 16: endProc may be null.
    virtual int32_t autoCleaningCancel(uint16_t* endProc) = 0;
    // 17
    virtual int32_t autoCleaningRetry() = 0;
    // 18
    virtual int32_t getStatusAutoCleaning() = 0;
    // 19
    virtual int32_t headCleaningCancel() = 0;
    // 20
    virtual int32_t getStatusHeadCleaning() = 0;
    // 21
    virtual int32_t bkInkChangeCleaning(const Data& address, const std::string& port,
                                        uint16_t rcode, uint8_t type) = 0;
    // 22: kPrintEngineInterfaceVersion.
    virtual uint16_t getInterfaceVersion() = 0;
    // 23
    virtual int32_t getPaperPath(const Data& address, const std::string& port, uint16_t rcode,
                                 uint16_t& paperPath) = 0;
    // 24
    virtual int32_t getPaperWidth(const Data& address, const std::string& port, uint16_t rcode,
                                  double& paperWidth) = 0;
    // 25
    virtual int32_t getMediaID(const Data& address, const std::string& port, uint16_t rcode,
                               uint16_t& mediaID) = 0;
    // 26
    virtual int32_t getAutoCut(const Data& address, const std::string& port, uint16_t rcode,
                               uint16_t& autoCut, uint16_t checkStatus) = 0;
    // 27
    virtual int32_t getPrinterSetting(const Data& address, const std::string& port, uint16_t rcode,
                                      uint16_t& paperPath, uint16_t& inkSet, uint16_t& mediaID) = 0;
    // 28: copies the colour-identification data into the buffer of ucSize bytes.
    virtual int32_t getColorID(const Data& address, const std::string& port, uint16_t rcode,
                               uint8_t* pbyColorID, uint8_t ucSize, uint16_t bAddDataHeader) = 0;
    // 29
    virtual int32_t printDataCancel() = 0;
    // 30
    virtual int32_t printDataPrepare() = 0;
    // 31
    virtual int32_t getPrinterBodyInformation2(const Data& address, const std::string& port,
                                               uint16_t rcode, uint8_t* bodyInfo, uint8_t size) = 0;
    // 32
    virtual int32_t isPaperWidthDetection(const Data& address, const std::string& port,
                                          uint16_t rcode, uint16_t& pwDetection) = 0;
    // 33
    virtual int32_t returnACCELFromSleep(const Data& address, const std::string& port,
                                         uint16_t rcode, uint16_t checkStatus) = 0;
    // 34
    virtual void setJobHistoryFlag(uint16_t flag) = 0;
};

} // namespace hl

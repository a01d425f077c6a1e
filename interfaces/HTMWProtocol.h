#pragma once

// The print-data plug-in protocol and the print-job record.
//
// Every print-data plug-in's principal class conforms to HTMWProtocol. For a chart print the
// application makes one instance, sends MakePrnFileEx with a filled HTMW_INFO_EX and destroys
// the instance. A plug-in answers 0 or a negative result code and throws nothing.
//
// HTMW_INFO_EX has no pointer: its 3172 bytes (little-endian, fields at their natural 4-byte
// alignment) are the contract with separately built plug-ins. HTMW_INFO and HTMW_INFO2 are its
// older, shorter forms.

#include <cstddef>
#include <cstdint>

namespace hl {

inline constexpr uint16_t kHTMWInfoVersion = 0x220;
inline constexpr uint16_t kHTMWInfoVersion100 = 0x100;
inline constexpr uint16_t kHTMWInfoVersion110 = 0x110;

// Results of MakePrnFileEx.
inline constexpr int32_t kHTMWOK = 0;
inline constexpr int32_t kHTMWDiskFull = -2;         // not enough free space for the job
inline constexpr int32_t kHTMWWriteFailed = -3;      // the job writer failed
inline constexpr int32_t kHTMWOpenFailed = -4;       // the job file cannot be opened
inline constexpr int32_t kHTMWReadFailed = -5;       // chart tags missing, a short read
inline constexpr int32_t kHTMWFlushFailed = -6;      // a flush or short write of the job
inline constexpr int32_t kHTMWCloseFailed = -7;      // the job file cannot be closed
inline constexpr int32_t kHTMWAborted = -8;          // the job was given up inside the plug-in
inline constexpr int32_t kHTMWNoMemory = -9;         // out of memory
inline constexpr int32_t kHTMWFailure = -10;         // any other failure
inline constexpr int32_t kHTMWInvalid = -11;         // an invalid record or value
inline constexpr int32_t kHTMWMissingResource = -12; // chart image, settings or resource missing
// The chart names no vertical resolution (the job's size cannot be estimated).
inline constexpr int32_t kHTMWNoVerticalResolution = -1;

// Option flags of extension_param.
inline constexpr uint32_t kHTMWNozzleCheck = 0x1;
inline constexpr uint32_t kHTMWNoFormFeed = 0x2; // no form feed at the end of the job
inline constexpr uint32_t kHTMWCalibRecordPath = 0x8;
inline constexpr uint32_t kHTMWColorIDPath = 0x10;
inline constexpr uint32_t kHTMWSuperMode = 0x20;

// Version 1.00 record (taken by MakePrnFile): two paths and eleven words, up to bi_d.
struct HTMW_INFO {
    char tiff_path[1024];
    char prn_path[1024];
    uint32_t h_res;
    uint32_t v_res;
    uint32_t media;
    uint32_t ink_mode;
    uint32_t expand;
    uint32_t h_conversion;
    uint32_t auto_cut;
    uint32_t p_path;
    uint32_t top_margin;
    uint32_t left_margin;
    uint32_t bi_d;
};

// Version 1.10 record (taken by MakePrnFile2): as HTMW_INFO plus the option flags.
struct HTMW_INFO2 {
    char tiff_path[1024];
    char prn_path[1024];
    uint32_t h_res;
    uint32_t v_res;
    uint32_t media;
    uint32_t ink_mode;
    uint32_t expand;
    uint32_t h_conversion;
    uint32_t auto_cut;
    uint32_t p_path;
    uint32_t top_margin;
    uint32_t left_margin;
    uint32_t bi_d;
    uint32_t extension_param;
};

// The print-job record (taken by MakePrnFileEx).
struct HTMW_INFO_EX {
    char tiff_path[1024];  // chart image
    char prn_path[1024];   // printer job to write
    uint32_t h_res;        // dots per inch
    uint32_t v_res;        // dots per inch
    uint32_t media;        // media id
    uint32_t ink_mode;     // 0 photo black, 1 matte black
    uint32_t expand;       // the smaller resolution / 180
    uint32_t h_conversion; // 1 when h_res differs from v_res
    uint32_t auto_cut;     // 0 or 1
    uint32_t p_path;       // paper path id
    uint32_t top_margin;
    uint32_t left_margin;
    uint32_t bi_d;            // bidirectional printing; the application sends 0
    uint32_t extension_param; // kHTMW* option flags
    uint16_t version;         // kHTMWInfoVersion
    uint16_t reserved;        // zero
    uint32_t driver_mode_id;  // the driver's print-mode id
    char data_path[1024];     // calibration record or colour-identification data (see flags)
    char app_name[41];        // the application's name, UTF-8
};

static_assert(sizeof(HTMW_INFO) == 2092);
static_assert(sizeof(HTMW_INFO2) == 2096);
static_assert(sizeof(HTMW_INFO_EX) == 3172);
static_assert(offsetof(HTMW_INFO_EX, tiff_path) == 0);
static_assert(offsetof(HTMW_INFO_EX, prn_path) == 1024);
static_assert(offsetof(HTMW_INFO_EX, h_res) == 2048);
static_assert(offsetof(HTMW_INFO_EX, v_res) == 2052);
static_assert(offsetof(HTMW_INFO_EX, media) == 2056);
static_assert(offsetof(HTMW_INFO_EX, ink_mode) == 2060);
static_assert(offsetof(HTMW_INFO_EX, expand) == 2064);
static_assert(offsetof(HTMW_INFO_EX, h_conversion) == 2068);
static_assert(offsetof(HTMW_INFO_EX, auto_cut) == 2072);
static_assert(offsetof(HTMW_INFO_EX, p_path) == 2076);
static_assert(offsetof(HTMW_INFO_EX, top_margin) == 2080);
static_assert(offsetof(HTMW_INFO_EX, left_margin) == 2084);
static_assert(offsetof(HTMW_INFO_EX, bi_d) == 2088);
static_assert(offsetof(HTMW_INFO_EX, extension_param) == 2092);
static_assert(offsetof(HTMW_INFO_EX, version) == 2096);
static_assert(offsetof(HTMW_INFO_EX, driver_mode_id) == 2100);
static_assert(offsetof(HTMW_INFO_EX, data_path) == 2104);
static_assert(offsetof(HTMW_INFO_EX, app_name) == 3128);
static_assert(offsetof(HTMW_INFO2, extension_param) == 2092);
static_assert(offsetof(HTMW_INFO, bi_d) == 2088);

class HTMWProtocol {
public:
    static constexpr const char* kProtocolName = "HTMWProtocol";
    static constexpr uint32_t kProtocolVersion = kHTMWInfoVersion;

    virtual ~HTMWProtocol() = default;

    // Initialisation hook (host object, the plug-in's bundle folder); plug-ins answer 0. The
    // application does not send it.
    virtual int32_t InitHTMW(void* hostObject, const char* bundlePath) = 0;
    // Older entries: widen the record to HTMW_INFO_EX (version 0x100 / 0x110) and run
    // MakePrnFileEx.
    virtual int32_t MakePrnFile(const HTMW_INFO* info) = 0;
    virtual int32_t MakePrnFile2(const HTMW_INFO2* info) = 0;
    // Writes the printer job; 0 or a negative result code.
    virtual int32_t MakePrnFileEx(const HTMW_INFO_EX* info) = 0;
};

} // namespace hl

#pragma once

// The printer I/O module: the C interface between the printer-engine plug-ins and the shared
// library in PlugIns/VKO/64bit/ that moves bytes to and from a printer.
//
// The module exports one function, VKO_PLUGIN_SYMBOL, which makes a plug-in instance for the
// module's type identifier. The instance hands out interfaces by identifier: the I/O interface
// (one per printer connection) and the printer-search interface. Every interface is a pointer to
// a record whose first member is its function table; each function takes that pointer first and
// answers 0 on success or a negative VKO_ERR_ code. Nothing is thrown across this boundary.
//
// The address data of a connection is the printer list entry's "address": text bytes of the
// form (no terminator needed)
//   "usb:/dev/usb/lp<N>"                         a USB printer-class device
//   "net:<host>:<data port>[;snmp=<port>]"       a network printer (data over TCP, status over
//                                                SNMP on UDP; ports default to 9100 and 161)
//   "sim:[option;...]"                           a simulated printer inside the module
//   "sim:socket=<name>"                          the local port of a printer simulator served
//                                                on a socket in the user's private folder
// The module's settings (SNMP community, time limits) are read from the printer I/O settings
// file, never built in.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VKO_PLUGIN_SYMBOL "VKOPluginCreateInstance"
#define VKO_PLUGIN_FILE "VKOP.so"
#define VKO_PLUGIN_TYPE_ID "5B0C3E9A-61D4-4F27-8E15-A7C2D94B3F60"
#define VKO_BASE_INTERFACE_ID "00000000-0000-0000-C000-000000000046"
#define VKO_IO_INTERFACE_ID "C7A1F4D2-0E93-4B58-9D6A-2F81B3E5C914"
#define VKO_SEARCH_INTERFACE_ID "9E4D2B17-83C6-4A0F-B5E2-6D19F7A80C35"

// Version word passed to both initialise functions.
#define VKO_INTERFACE_VERSION 2

// Error results of the module's functions.
#define VKO_ERR_STOPPED (-1)         // the error call-back asked to stop
#define VKO_ERR_IO (-2)              // the device or the connection failed
#define VKO_ERR_TIMEOUT (-3)         // no progress within the time limit (printer busy)
#define VKO_ERR_DISCONNECTED (-4)    // the printer closed or dropped the connection
#define VKO_ERR_STATE (-5)           // not initialised or not open
#define VKO_ERR_ARGUMENT (-6)        // a null or malformed argument, an unknown address
#define VKO_ERR_UNSUPPORTED (-7)     // the back end has no such operation
#define VKO_ERR_PANEL_CANCEL (-1000) // the job was cancelled on the printer's panel

// Control codes of the ioctl function.
#define VKO_IOCTL_SET_JOB_NAME 5      // argument: VKOControlElement with the job-name record
#define VKO_IOCTL_NETWORK_EXCHANGE 6  // argument: VKONetworkExchange
#define VKO_IOCTL_DEVICE_ID 8         // argument: VKODeviceIDRequest
#define VKO_IOCTL_QUICK_CLOSE_OFF 105 // argument: the value 1 itself

// The module reports errors through this call-back before it answers them; the call-back's
// answer is what the failing function returns. While a write waits for a busy printer the module
// asks it with VKO_ERR_TIMEOUT after every waiting slice and stops when it answers anything else.
typedef int32_t (*VKOErrorHandler)(void* context, int32_t error, const char* message);

struct VKOConnection {
    const uint8_t* address; // address data (see above)
    uint32_t addressLength;
    uint32_t reserved;
    VKOErrorHandler errorHandler; // may be null
    void* context;                // first argument of errorHandler
    const char* pluginPath;       // the module's own path
};

struct VKOControlElement {
    const uint8_t* input;
    uint32_t inputLength;
    uint8_t* output;
    uint32_t outputLength; // in: capacity; out: bytes answered
};

struct VKONetworkExchange {
    const uint8_t* request; // one SNMP message
    uint32_t requestLength;
    uint8_t* response;
    uint32_t responseLength; // in: capacity; out: bytes of the response message
};

struct VKODeviceIDRequest {
    char* buffer;
    uint32_t size; // in: capacity; out: length of the IEEE 1284 device ID
};

struct VKOXInfo {
    uint32_t version;   // VKO_INTERFACE_VERSION
    uint32_t d4Channel; // 1 when the connection carries the IEEE 1284.4 channel commands
    uint32_t reserved[6];
};

// Size of the status buffer: the status text, CR LF and the binary status record, zero-ended.
#define VKO_STATUS_BUFFER_SIZE 256

typedef struct VKOIO VKOIO;
struct VKOIOFunctions {
    void* reserved;
    int32_t (*release)(VKOIO* self);
    int32_t (*initialise)(VKOIO* self, int32_t version, const struct VKOConnection* connection);
    int32_t (*finalise)(VKOIO* self);
    int32_t (*open)(VKOIO* self);
    int32_t (*close)(VKOIO* self);
    int32_t (*ioctl)(VKOIO* self, int32_t code, void* argument);
    int32_t (*cancel)(VKOIO* self);
    int32_t (*write)(VKOIO* self, const uint8_t* bytes, uint32_t* count);
    int32_t (*flush)(VKOIO* self, uint8_t mode);
    int32_t (*tab)(VKOIO* self);
    // Fills VKO_STATUS_BUFFER_SIZE bytes: the status bytes, then a zero byte.
    int32_t (*status)(VKOIO* self, char* buffer);
    int32_t (*read)(VKOIO* self, uint8_t* buffer, uint32_t* size);
    int32_t (*control)(VKOIO* self, struct VKOControlElement* element);
    int32_t (*getInfo)(VKOIO* self, struct VKOXInfo* info);
};
struct VKOIO {
    const struct VKOIOFunctions* functions;
};

// The printer search: criteria and answer are property lists (XML or binary bytes).
typedef struct VKOSearch VKOSearch;
struct VKOSearchFunctions {
    void* reserved;
    int32_t (*release)(VKOSearch* self);
    int32_t (*initialise)(VKOSearch* self, int32_t version, const uint8_t* criteria,
                          uint32_t criteriaLength);
    int32_t (*finalise)(VKOSearch* self);
    // The answer dictionary as property-list bytes, owned by the interface and valid until the
    // next call; null when there is none.
    const uint8_t* (*getList)(VKOSearch* self, uint32_t* length);
};
struct VKOSearch {
    const struct VKOSearchFunctions* functions;
};

// The plug-in instance.
typedef struct VKOInstance VKOInstance;
struct VKOInstanceFunctions {
    void* reserved;
    // A new interface (VKOIO*, VKOSearch*, or the instance itself for the base identifier) with
    // one reference for the caller, or null for an unknown identifier.
    void* (*queryInterface)(VKOInstance* self, const char* interfaceId);
    uint32_t (*addRef)(VKOInstance* self);
    uint32_t (*release)(VKOInstance* self);
};
struct VKOInstance {
    const struct VKOInstanceFunctions* functions;
};

// The exported function: a new instance for the type identifier, or null.
typedef VKOInstance* (*VKOPluginCreateFunction)(const char* typeId);

#ifdef __cplusplus
} // extern "C"
#endif

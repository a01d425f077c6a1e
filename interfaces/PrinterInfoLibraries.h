#pragma once

// The two printer-information libraries of the application's Frameworks folder, which the printer
// engines load at run time by path and whose functions they look up by name:
//
//   DSQCommon.so       the printer-information framework: the printer queues and which of them it
//                      serves, each printer's paper sources, feed sources and media, the media
//                      each paper and feed source allows, and the printer address data.
//   MRIJPrDrvLib2.so   the ink-jet driver library: the printer list with paper sources, the media
//                      and feed-source lists of a selected printer, a database with collections
//                      of media ranges, and the printer address data.
//
// Both list the printers of one printer directory (engines/directory). Lists cross this boundary
// as property-list bytes owned by the library until they are released. Nothing is thrown across
// it; every function answers a status (0 success).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DSQ_LIBRARY_FILE "DSQCommon.so"
#define MRIJ_LIBRARY_FILE "MRIJPrDrvLib2.so"

// ---- DSQCommon ----

// Status codes of the framework.
#define DSQ_OK 0
#define DSQ_ERR_URL 9003         // the framework's location could not be made
#define DSQ_ERR_OPEN 9100        // the framework could not be opened, or a function is missing
#define DSQ_ERR_NOT_SERVED 9200  // this printer or framework cannot be served here
#define DSQ_ERR_ARGUMENT 9300    // a null or unknown argument (queue, id, kind)
#define DSQ_ERR_UNSUPPORTED 9400 // the function does nothing in this framework

// The framework instance every function receives first: word 1 is non-zero once it exists.
typedef struct DSQInstance {
    uint32_t words[2];
    void* state;
} DSQInstance;

// The extended interface of a printer: its handle is passed last to each function.
typedef struct DSQExtendedInterface {
    void* handle;
    int32_t (*setItem)(uint32_t item, const void* data, uint32_t size, void* handle);
    int32_t (*getItem)(uint32_t item, void* data, uint32_t* size, void* handle);
    int32_t (*getRange)(uint32_t item, void* range, uint32_t size, void* handle);
    // The printer address data: up to *size bytes into data, *size set to the length.
    int32_t (*createPrinterIOAttribute)(uint8_t* data, uint32_t* size, void* handle);
} DSQExtendedInterface;

// The printer-type record filled by DSQPreset_PrinterSpecifies.
typedef struct DSQPrinterType {
    uint8_t reserved0[32];
    const DSQExtendedInterface* extended; // at 32
    uint32_t printingInfoApplies;         // at 40: 1 when the printing information applies
    uint8_t reserved1[72];
    uint8_t features; // at 116: bit 3 set when the extended interface exists
    uint8_t reserved2[27];
} DSQPrinterType;

#define DSQ_FEATURE_EXTENDED 0x08
#define DSQ_PRINTING_INFO_SIZE 1024
#define DSQ_PRINTING_INFO_INKSET 566 // '2' for the second black-ink set
#define DSQ_ITEM_MEDIA_RANGE 1008    // extended item: the media range of the current settings

// The range record (DSQ_GetRange).
#define DSQ_RANGE_SIZE 10336
#define DSQ_RANGE_PAPER_COUNT 4
#define DSQ_RANGE_PAPER_ENTRIES 28
#define DSQ_RANGE_MEDIA_RANGE 7616 // seven 32-bit words; the count is the second
#define DSQ_RANGE_MEDIA_ENTRIES 7644
#define DSQ_RANGE_FEED_COUNT 10148
#define DSQ_RANGE_FEED_ENTRIES 10160
#define DSQ_RANGE_ENTRY 28      // paper-source and media entries: id (32-bit) at 0, enabled at 4
#define DSQ_RANGE_FEED_ENTRY 16 // feed-source entries: the same layout
#define DSQ_RANGE_MAX_PAPER 270
#define DSQ_RANGE_MAX_MEDIA 89
#define DSQ_RANGE_MAX_FEED 10
#define DSQ_MEDIA_ID_END 1900 // a media id from here on ends the media list

// The data record (DSQ_SetData, DSQ_GetData) and its work buffer.
#define DSQ_DATA_SIZE 1016
#define DSQ_DATA_PAPER 0
#define DSQ_DATA_PAPER_SET 4
#define DSQ_DATA_MEDIA 252
#define DSQ_DATA_MEDIA_SET 256
#define DSQ_DATA_FEED 684
#define DSQ_DATA_FEED_SET 688
#define DSQ_WORK_SIZE 1024

// Item kinds of DSQ_GetString.
#define DSQ_STRING_PAPER 1
#define DSQ_STRING_MEDIA 3
#define DSQ_STRING_FEED 7
#define DSQ_NAME_SIZE 256

// The printer list: property-list bytes of an array of dictionaries with "HostName",
// "ModelName", "PortName", "isAvailable", "InkSet", "DSQAPISupportLevel" (1: served here) and
// "PrinterListNameArray" (the first element is the printer's queue).
typedef int32_t (*DSQCreatePrinterListFn)(DSQInstance*, const uint8_t** list, uint32_t* length,
                                          int32_t* count);
typedef int32_t (*DSQDisposePrinterListFn)(DSQInstance*, const uint8_t* list);
typedef int32_t (*DSQGetCurrentPrinterFn)(DSQInstance*, char* queue, uint32_t size);
typedef int32_t (*DSQCreateInstanceFn)(DSQInstance*, int32_t size);
typedef int32_t (*DSQDisposeInstanceFn)(DSQInstance*);
typedef int32_t (*DSQPrinterSpecifiesFn)(DSQInstance*, DSQPrinterType* type, const char* queue);
typedef int32_t (*DSQGetPrintingInfoFn)(DSQInstance*, uint8_t* info, uint32_t size);
typedef int32_t (*DSQGetModelNameFn)(DSQInstance*, char* name, uint32_t size, const char* queue);
typedef int32_t (*DSQSetDataFn)(DSQInstance*, uint8_t* work, const uint8_t* data);
typedef int32_t (*DSQGetDataFn)(DSQInstance*, uint8_t* work, uint8_t* data);
typedef int32_t (*DSQGetRangeFn)(DSQInstance*, uint8_t* range);
typedef int32_t (*DSQGetStringFn)(DSQInstance*, char* name, int32_t kind, int32_t id);
// The preset, session and dialog functions are forwarded only; ours do nothing and answer
// DSQ_ERR_UNSUPPORTED.
typedef int32_t (*DSQForwardFn)(DSQInstance*, void* argument);

// ---- MRIJPrDrvLib2 ----

// Status codes of the driver library.
#define MRIJ_OK 0
#define MRIJ_ERR_UNSUPPORTED 10000 // the function does nothing in this library
#define MRIJ_ERR_BUSY 10004
#define MRIJ_ERR_NO_PRINTER 10017
#define MRIJ_ERR_ARGUMENT 10021

// The print session, page format and print settings: records of the caller.
typedef struct MRIJPrintSession {
    int32_t printerIndex;     // the current printer, -1 none
    int32_t paperSourceIndex; // its current paper source
    uint32_t listSerial;      // the list the indexes refer to
    char queue[256];
} MRIJPrintSession;
typedef struct MRIJPageFormat {
    int32_t paperSourceId;
} MRIJPageFormat;
typedef struct MRIJPrintSettings {
    int32_t mediaId;
    int32_t feedSourceId;
} MRIJPrintSettings;

// A list the library made: property-list bytes of an array, released with its Delete function.
typedef struct MRIJList {
    const uint8_t* bytes;
    uint32_t length;
} MRIJList;
typedef struct MRIJDataBase MRIJDataBase;
typedef struct MRIJCollection MRIJCollection;

typedef uint32_t (*MRIJCreateListFn)(MRIJPrintSession*, MRIJList** out);
typedef uint32_t (*MRIJDeleteListFn)(MRIJList*);
typedef uint32_t (*MRIJSetCurrentPrinterFn)(MRIJPrintSession*, const MRIJList* printers,
                                            int32_t printerIndex, int32_t paperSourceIndex);
typedef uint32_t (*MRIJSessionFn)(MRIJPrintSession*, void* record);
typedef int16_t (*MRIJBuildDataBaseFn)(MRIJDataBase** out, MRIJPrintSession*, MRIJPageFormat*,
                                       MRIJPrintSettings*);
typedef int16_t (*MRIJDataBaseFn)(MRIJDataBase*);
// The address data: *data is the library's until the database closes.
typedef uint8_t (*MRIJGetPrinterIOAttributeFn)(MRIJDataBase*, const uint8_t** data,
                                               uint32_t* length, const char** text);
typedef int16_t (*MRIJNewCollectionFn)(MRIJCollection** out);
typedef int16_t (*MRIJDisposeCollectionFn)(MRIJCollection*);
typedef int16_t (*MRIJCollectionFn)(MRIJDataBase*, const char* name, MRIJCollection*);
typedef int16_t (*MRIJRetrieveArraySizeFn)(MRIJCollection*, uint32_t tag, int32_t* count);
typedef int16_t (*MRIJRetrieveShortArrayFn)(MRIJCollection*, uint32_t tag, int16_t* values,
                                            int32_t count);
typedef int16_t (*MRIJRetrieveShortFn)(MRIJCollection*, uint32_t tag, int16_t* value);
typedef int16_t (*MRIJSaveShortFn)(MRIJCollection*, uint32_t tag, int16_t value);
typedef uint16_t (*MRIJGetCurrentInkSetXFn)(MRIJPrintSession*);
// Every other function of the library (the long, char and string data, the command level, the
// database session calls) shares one shape.
typedef int16_t (*MRIJGenericFn)(void* object, uint32_t tag, void* value);

// Four-character collection tags.
#define MRIJ_TAG(a, b, c, d)                                                                       \
    (((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d))
#define MRIJ_TAG_MEDIA MRIJ_TAG('M', 'e', 'd', 'i')
#define MRIJ_TAG_FEED MRIJ_TAG('F', 'd', 'S', 'o')

#ifdef __cplusplus
} // extern "C"
static_assert(offsetof(DSQPrinterType, extended) == 32);
static_assert(offsetof(DSQPrinterType, printingInfoApplies) == 40);
static_assert(offsetof(DSQPrinterType, features) == 116);
static_assert(sizeof(DSQPrinterType) == 144);
#endif

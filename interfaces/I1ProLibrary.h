#pragma once

// The i1Pro library of the application's Frameworks folder, which the hand-held and scanning-table
// plug-ins load at run time by path to tell the Eye-One head's hardware generation; its functions
// are looked up by name. Nothing is thrown across this boundary; every function answers a status
// (I1PRO_OK on success).
//
// Our library simulates the instrument side: it answers one attached head whose "HWRevision" is
// its script's revision text (I1ProSim_Script; a fresh library answers revision "D").

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define I1PRO_LIBRARY_FILE "i1Pro.so"

#define I1PRO_OK 0
#define I1PRO_ERR_NO_DEVICE 1 // no such device, or none attached
#define I1PRO_ERR_BUSY 2      // the device is in use
#define I1PRO_ERR_OPTION 3    // unknown option, or the value does not fit the buffer
#define I1PRO_ERR_ARGUMENT 4  // a null argument

typedef void* I1ProDevice;

// The attached devices: a list owned by the library (valid until it is unloaded) and its length.
typedef int32_t (*I1_GetDevicesFn)(const I1ProDevice** devices, int32_t* count);
// Opens the device for the caller.
typedef int32_t (*I1_OpenDeviceFn)(I1ProDevice device);
// The option's text into buffer (with its terminating zero); size is the buffer's size in, the
// text's length out.
typedef int32_t (*I1_GetOptionFn)(I1ProDevice device, const char* key, char* buffer,
                                  uint32_t* size);
typedef int32_t (*I1_CloseDeviceFn)(I1ProDevice device);

// The simulation's script (not looked up by the plug-ins): how many heads are attached (0 or 1),
// the results of opening and of the option query, and the revision text (at most 255 bytes).
typedef void (*I1ProSim_ScriptFn)(int32_t devices, int32_t openResult, int32_t optionResult,
                                  const char* revision);

#ifdef __cplusplus
}
#endif

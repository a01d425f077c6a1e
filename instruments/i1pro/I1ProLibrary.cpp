// Our i1Pro library (Frameworks/i1Pro.so): the generation query of the Eye-One head, answered by a
// simulated head, since the instrument's own protocol is not available on this system.

#include "interfaces/I1ProLibrary.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// What the simulated head will answer. The defaults describe one working head of revision "D",
// which the generation query reads as the first generation.
struct Script {
    int32_t devices = 1;
    int32_t openResult = I1PRO_OK;
    int32_t optionResult = I1PRO_OK;
    std::string revision = "D";
};

// Guards g_script. The exported functions take it before they read or change the script.
std::mutex g_mutex;
Script g_script;
// Only the address matters, as the handle given to callers; the value is not read.
int g_head = 0; // the one simulated head's identity
const I1ProDevice g_list[1] = {&g_head};

// The caller must hold g_mutex. A handle fetched earlier stops being known once the script sets
// devices to 0.
bool Known(I1ProDevice device) {
    return device == &g_head && g_script.devices > 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t I1_GetDevices(const I1ProDevice** devices,
                                                             int32_t* count) {
    if (devices == nullptr || count == nullptr) {
        return I1PRO_ERR_ARGUMENT;
    }
    // The list is handed out even when it counts as empty, so callers must go by the count. A
    // scripted 5 still gives 1, and a negative number gives 0.
    std::lock_guard lock(g_mutex);
    *devices = g_list;
    *count = g_script.devices > 0 ? 1 : 0;
    return I1PRO_OK;
}

__attribute__((visibility("default"))) int32_t I1_OpenDevice(I1ProDevice device) {
    std::lock_guard lock(g_mutex);
    if (!Known(device)) {
        return I1PRO_ERR_NO_DEVICE;
    }
    return g_script.openResult;
}

// On entry *size is the capacity of buffer; on success it becomes the text length without the
// terminating zero. After an error it is unchanged.
__attribute__((visibility("default"))) int32_t I1_GetOption(I1ProDevice device, const char* key,
                                                            char* buffer, uint32_t* size) {
    if (key == nullptr || buffer == nullptr || size == nullptr) {
        return I1PRO_ERR_ARGUMENT;
    }
    std::lock_guard lock(g_mutex);
    if (!Known(device)) {
        return I1PRO_ERR_NO_DEVICE;
    }
    if (g_script.optionResult != I1PRO_OK) {
        return g_script.optionResult;
    }
    // The text needs room for its zero: "D" has length 1 and fits only when *size is at least 2.
    // An unknown key gives the same error as a short buffer.
    if (std::strcmp(key, "HWRevision") != 0 || g_script.revision.size() >= *size) {
        return I1PRO_ERR_OPTION;
    }
    std::memcpy(buffer, g_script.revision.c_str(), g_script.revision.size() + 1);
    *size = static_cast<uint32_t>(g_script.revision.size());
    return I1PRO_OK;
}

// No open state is kept, so closing a known head succeeds even if it was not opened.
__attribute__((visibility("default"))) int32_t I1_CloseDevice(I1ProDevice device) {
    std::lock_guard lock(g_mutex);
    return Known(device) ? I1PRO_OK : I1PRO_ERR_NO_DEVICE;
}

__attribute__((visibility("default"))) void
I1ProSim_Script(int32_t devices, int32_t openResult, int32_t optionResult, const char* revision) {
    // All four answers change under one lock, so no call sees half a script. A null revision
    // becomes an empty text, and longer ones are cut to 255 characters, which with the zero fill a
    // 256-byte buffer exactly.
    std::lock_guard lock(g_mutex);
    g_script.devices = devices;
    g_script.openResult = openResult;
    g_script.optionResult = optionResult;
    g_script.revision = revision != nullptr ? std::string(revision, strnlen(revision, 255)) : "";
}

} // extern "C"

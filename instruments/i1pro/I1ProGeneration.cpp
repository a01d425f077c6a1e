/*
 * Finds out the generation of the attached head by loading a library at run time, reading the
 * first device's revision text and mapping it to 1 or 2. i1Pro2_GetDevice runs the needed order,
 * Initialize, GetDevice, Terminate, on a local object under a lock. A failure at any stage gives
 * generation 1 rather than an error.
 */
#include "instruments/i1pro/I1ProGeneration.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace hl::i1pro {

using enum instr::InstrumentCode;

namespace {

std::mutex g_queryMutex; // one generation query at a time

// dlsym gives an untyped address, or null for an unknown name. Fn must match the function's real
// signature, as nothing checks the cast.
template <typename Fn>
Fn Symbol(void* library, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

} // namespace

instr::InstrumentCode CI1Pro2::Initialize(const std::filesystem::path& library) {
    if (m_library != nullptr) {
        // A library already loaded is kept, and the new path is ignored until Terminate has been
        // called.
        return kInstrOk;
    }
    // glibc's dlopen takes an empty name for the main program itself, so an empty path must not
    // reach it.
    if (library.empty()) {
        return kInstrNoInstrument;
    }
    m_library = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        return kInstrNoInstrument;
    }
    m_getDevices = Symbol<I1_GetDevicesFn>(m_library, "I1_GetDevices");
    m_openDevice = Symbol<I1_OpenDeviceFn>(m_library, "I1_OpenDevice");
    m_getOption = Symbol<I1_GetOptionFn>(m_library, "I1_GetOption");
    m_closeDevice = Symbol<I1_CloseDeviceFn>(m_library, "I1_CloseDevice");
    if (m_getDevices == nullptr || m_openDevice == nullptr || m_getOption == nullptr ||
        m_closeDevice == nullptr) {
        // Drops the library along with the pointers that were found, so loaded() never reports a
        // partly usable library.
        Terminate();
        return kInstrNoInstrument;
    }
    return kInstrOk;
}

uint32_t CI1Pro2::GetDevice() {
    if (m_library == nullptr) {
        return kGenerationI1Pro;
    }
    const I1ProDevice* devices = nullptr;
    int32_t count = 0;
    if (m_getDevices(&devices, &count) != I1PRO_OK || devices == nullptr || count < 1) {
        return kGenerationI1Pro;
    }
    const I1ProDevice first = devices[0];
    if (m_openDevice(first) != I1PRO_OK) {
        return kGenerationI1Pro;
    }
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    const int32_t asked = m_getOption(first, "HWRevision", buffer, &size);
    // Closed before the answer is checked, so that a failed read does not leave the device open.
    m_closeDevice(first);
    if (asked != I1PRO_OK) {
        return kGenerationI1Pro;
    }
    // The library's text may fill the buffer without a terminating zero.
    return ConvertRevisionToDevice(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
}

// The pointers lead into the library's code and are dead once it is unloaded. Calling this twice
// does no harm.
void CI1Pro2::Terminate() {
    m_getDevices = nullptr;
    m_openDevice = nullptr;
    m_getOption = nullptr;
    m_closeDevice = nullptr;
    if (m_library != nullptr) {
        ::dlclose(m_library);
        m_library = nullptr;
    }
}

// Whole texts are compared: "D" gives generation 1, while "E", but also "D2" or "d", gives
// generation 2.
uint32_t CI1Pro2::ConvertRevisionToDevice(std::string_view revision) {
    if (revision.empty() || revision == "A" || revision == "B" || revision == "C" ||
        revision == "D") {
        return kGenerationI1Pro;
    }
    return kGenerationI1Pro2;
}

std::filesystem::path I1ProLibraryPath(const Locations& locations) {
    // Joined to an empty folder, the bare file name would send dlopen to the system's library
    // search path.
    if (locations.frameworksFolder().empty()) {
        return {};
    }
    return locations.frameworksFolder() / I1PRO_LIBRARY_FILE;
}

uint32_t i1Pro2_GetDevice(const Locations& locations) {
    std::lock_guard lock(g_queryMutex);
    CI1Pro2 framework;
    if (framework.Initialize(I1ProLibraryPath(locations)) != kInstrOk) {
        return kGenerationI1Pro;
    }
    const uint32_t generation = framework.GetDevice();
    framework.Terminate();
    return generation;
}

} // namespace hl::i1pro

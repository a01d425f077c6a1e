#pragma once

// Which hardware generation the attached Eye-One head is: the hand-held and scanning-table
// plug-ins report it to the application, which widens its confirmation range for the newer one.
// The answer comes from the i1Pro library of the Frameworks folder of the plug-in's locations
// (interfaces/I1ProLibrary.h), loaded for the question and unloaded again. Whenever the question
// cannot be answered the answer is the older generation, so a failed query never widens the range.

#include "foundation/Locations.h"
#include "instruments/common/InstrumentError.h"
#include "interfaces/I1ProLibrary.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace hl::i1pro {

inline constexpr uint32_t kGenerationI1Pro = 1;
inline constexpr uint32_t kGenerationI1Pro2 = 2;

// The library and its four functions, loaded by Initialize and unloaded by Terminate (the
// destructor does not unload).
class CI1Pro2 {
public:
    CI1Pro2() = default;
    virtual ~CI1Pro2() = default;
    CI1Pro2(const CI1Pro2&) = delete;
    CI1Pro2& operator=(const CI1Pro2&) = delete;

    // kInstrOk when the library is loaded with its functions (also when it was loaded already);
    // kInstrNoInstrument, with nothing loaded, when it cannot be loaded or lacks "I1_OpenDevice",
    // "I1_GetOption" or "I1_CloseDevice".
    instr::InstrumentCode Initialize(const std::filesystem::path& library);
    // The first device's generation by its "HWRevision"; kGenerationI1Pro when there is no device
    // or it cannot be opened or asked. An opened device is closed again.
    uint32_t GetDevice();
    // Unloads the library.
    void Terminate();

    // Revisions "A" to "D" are the first generation, later letters the second. An empty text (a
    // read that gave nothing) is the first generation too.
    static uint32_t ConvertRevisionToDevice(std::string_view revision);

    bool loaded() const { return m_library != nullptr; }

private:
    void* m_library = nullptr;
    I1_GetDevicesFn m_getDevices = nullptr;
    I1_OpenDeviceFn m_openDevice = nullptr;
    I1_GetOptionFn m_getOption = nullptr;
    I1_CloseDeviceFn m_closeDevice = nullptr;
};

// The generation of the attached head, asked through the library of the locations' Frameworks
// folder. One caller at a time.
uint32_t i1Pro2_GetDevice(const Locations& locations);

// The library i1Pro2_GetDevice loads: I1PRO_LIBRARY_FILE of the Frameworks folder; empty when
// the locations know none.
std::filesystem::path I1ProLibraryPath(const Locations& locations);

} // namespace hl::i1pro

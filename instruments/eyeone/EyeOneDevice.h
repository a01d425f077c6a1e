#pragma once

// The Eye-One head's plain device functions, shared by the hand-held plug-in and the scanning
// table's layer: opening with the fixed colorimetric options, the white calibration of both
// measurement modes, the button, line and spot readings and the device information. Each issues
// its SDK calls in a fixed order and answers a small code.

#include "instruments/eyeone/EyeOneSdk.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace hl::eyeone {

// What the device functions answer (the SDK's own results stay inside them).
enum class DeviceCode : int32_t {
    kMRi1Ok = 0,
    kMRi1Failed = 1,
    kMRi1WrongDevice = 100, // MRi1_Open: the head is not an Eye-One
};
using enum DeviceCode;

// The instrument button, as MRi1_KeyPressed and the scanning table's accessor report it.
enum class KeyState : int32_t {
    kKeyPressed = 0,
    kKeyNotPressed = 1,
    kKeyNotConnected = 2, // the SDK's kI1DeviceNotConnected
    kKeyFailed = 3,       // any other SDK answer
};
using enum KeyState;

// Most samples one line reading holds.
inline constexpr int32_t kMaxLineSamples = 256;

// The device information record: eight texts of 32 bytes, each cut to fit with a terminating
// zero. filter is "UVCut" (PhysicalFilter "2"), "no" ("1") or "unknown".
struct DeviceInfo {
    char version[32];
    char serialNumber[32];
    char filter[32];
    char illumination[32];
    char observer[32];
    char colorSpace[32];
    char whiteBase[32];
    char densityStandard[32];
};
static_assert(sizeof(DeviceInfo) == 256);

// The text of a field up to its terminating zero.
std::string_view InfoText(const char (&field)[32]);

// kMRi1Ok, kMRi1Failed when no head answers, kMRi1WrongDevice when the head is not an Eye-One. Sets the fixed
// colorimetric options for the scanning and then the spot mode (their results are not checked).
DeviceCode MRi1_Open(Sdk& sdk);
// Resets the head. kMRi1Ok.
DeviceCode MRi1_Close(Sdk& sdk);
// White calibration of the scanning and then the spot mode; kMRi1Failed on any failure.
DeviceCode MRi1_Calibrate(Sdk& sdk);
// kKeyPressed, kKeyNotPressed, kKeyNotConnected or kKeyFailed.
KeyState MRi1_KeyPressed(Sdk& sdk);
// The measurement mode for spot readings (spot) or line readings.
DeviceCode MRi1_SetScanMethod(Sdk& sdk, bool spot);
// A line reading of out.size() wanted samples (at most kMaxLineSamples): the samples delivered,
// at most the wanted ones, go to out and their number to count. kMRi1Ok when exactly the wanted
// number came, else kMRi1Failed; a failed trigger leaves count untouched.
DeviceCode MRi1_LabScan(Sdk& sdk, std::span<Lab> out, int32_t& count);
// A spot reading into out (a failed trigger or read leaves out untouched).
DeviceCode MRi1_LabSpot(Sdk& sdk, Lab& out);
// Fills the device information record. kMRi1Ok.
DeviceCode MRi1_GetInfo(Sdk& sdk, DeviceInfo& info);
// kMRi1Failed when no head answers, else kMRi1Ok.
DeviceCode MRi1_isConnected(Sdk& sdk);

} // namespace hl::eyeone

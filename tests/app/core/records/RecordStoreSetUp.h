// What the record store needs from a launch, without a test framework: the sample settings
// (QM04 with one paired "super" calibration index), a fake printer engine that lists one
// printer of QM04 with photo black ink and serial "SN0001", a fake instrument named
// "FakeMeter", and the bytes of a printed record of that printer. Shared by the record
// store tests and the record store benchmark.
#pragma once

#include "RecordFixtures.h"

#include <cstdint>
#include <string>

namespace hl::test {

inline constexpr char kPrinter[] = "MIRAL QM04 Printer";
inline constexpr char kModel[] = "MIRAL QM04";
inline constexpr char kSerial[] = "SN0001";
inline constexpr char kMeter[] = "FakeMeter";
inline constexpr int32_t kSuperIndex = 40120; // paired with 40110
inline constexpr int32_t kPartnerIndex = 40110;
inline constexpr int32_t kMatteIndex = 40411;

// Pairs QM04's super index with its partner in the settings copy (made by
// SetUpHostsSettings beforehand), reports the model's media, installs and loads the fake
// engine and instrument, and gives the printer its serial. Done once per process; later
// calls return the first call's result. Returns what failed, empty when all is set.
std::string SetUpRecordStoreHosts();

// The bytes of a printed record of the printer as the store writes it (print date
// 2024-05-06 07:08:09 in the file, UTC being local time).
inline Bytes PrintedBytes(uint16_t status, uint32_t apply, int32_t index = kSuperIndex) {
    Bytes b(510, 0);
    Put16(b, 0xa0, 512);
    PutStr(b, 0xa2, kModel);
    PutStr(b, 0xc4, kSerial);
    Put16(b, 0xd0, status);
    Put32(b, 0xd2, apply);
    PutStr(b, 0xd6, kMeter);
    PutDate(b, 0x118, {2024, 5, 6, 7, 8, 9});
    Put32(b, 0x130, static_cast<uint32_t>(index));
    Put16(b, 0x134, 23);
    Put16(b, 0x136, 45);
    return b;
}

} // namespace hl::test

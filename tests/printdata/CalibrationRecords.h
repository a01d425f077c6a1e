// Calibration records for the whole-job tests of the print-data plug-ins: measured records made
// by the application's record codec, with one 256-entry table per ink.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace hl::test {

// Colour codes of the record's inks, in the order C, M, Y, K, c, m, lk, ll.
inline constexpr int32_t kRecordInkCodes[8] = {1, 2, 3, 0, 4, 5, 7, 11};

// A measured calibration record: the generator's header for the eight inks of kRecordInkCodes
// and one table per ink (new level x 16 per level), in that order.
std::vector<uint8_t> CalibrationRecord(const std::vector<std::array<uint16_t, 256>>& tables);

// The table that maps each level to level x factor (x 16).
std::array<uint16_t, 256> Scaled(double factor);

// Checks a run whose record scaled the levels of one plane's ink by `factor` against the run
// without a record: that plane lost dots (all of them for a factor of 0, not all for one above
// 0), every other of the `planes` planes kept its dot count. `before` and `after` count a
// plane's dots.
void ExpectOnlyPlaneLightened(double factor, int32_t plane, int32_t planes,
                              const std::function<int64_t(int32_t)>& before,
                              const std::function<int64_t(int32_t)>& after);

// Runs the job of eight inks with records that scale cyan's levels (the first table, plane 0) by
// 0.6 and by 0 and keep the other inks', and checks each run with ExpectOnlyPlaneLightened.
// `run` answers whether the job with that record succeeded; `before` and `after` count a
// plane's dots without a record and in the last run.
void ExpectCyanRecordsLightenOnlyCyan(const std::function<bool(const std::vector<uint8_t>&)>& run,
                                      const std::function<int64_t(int32_t)>& before,
                                      const std::function<int64_t(int32_t)>& after);

} // namespace hl::test

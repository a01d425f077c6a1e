// The engine types of the family and what sets them apart, as data: every family engine is the
// one FamilyEngine class run with the traits of its type.
//
//   TL00  the family base: base status rules, base ink check, nozzle check with its print,
//         base job sender
//   TL02  the TL02 commands: black-ink set field, status 13 and 15 count as busy, TL02 head
//         cleaning and its wait, black-ink change, ink check without the unused black ink, job
//         sender with job name and job cancel
//   TL03  TL02, but the ink set is always photo black, status and ink check follow the base
//         rules, and the nozzle check leaves its print out
//   TL04  TL02 without the nozzle-check print
//   TL05  TL04 with its own head-cleaning command (argument five times) and the wake from sleep
//   TL06  TL04 with its own head-cleaning command, the ink check from the printer's ink-low
//         warnings, and the job sender that takes the job's own name and resets the channel after
//         a failed job
#pragma once

#include <cstdint>
#include <string_view>

namespace hl::engine {

enum class EngineType : uint8_t { TL00, TL02, TL03, TL04, TL05, TL06 };
// The transport class a run or job uses.
enum class TransportKind : uint8_t { Base, TL02, TL05, TL06, TL01 };
enum class StatusRules : uint8_t { Base, TL02 };
enum class InkCheck : uint8_t { Base, TL02, TL06 };
enum class JobSender : uint8_t { Base, TL02, TL06 };

struct EngineTraits {
    EngineType type;
    const char* className;
    bool tl02Commands; // black-ink set field, TL02 head cleaning wait, black-ink change
    StatusRules statusRules;
    bool fixedPhotoBlack;  // the ink set is reported as photo black without asking
    bool nozzleCheckPrint; // the automatic cleaning prints the nozzle-check pattern
    TransportKind headCleaningTransport;
    InkCheck inkCheck;
    JobSender jobSender;
    bool wakeFromSleep;
    // After a job stopped by the application the module's job is cancelled as well.
    bool cancelModuleJobOnStop;
    // After a failed write the application's cancel is tested before the printer's (TL01).
    bool appCancelFirst = false;
};

const EngineTraits& TraitsOf(EngineType type);
// The traits of an engine named "PortDrvTL0n"; null for another name.
const EngineTraits* TraitsNamed(std::string_view className);

} // namespace hl::engine

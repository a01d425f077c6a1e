// The one entry sequence of the print-data plug-ins: what HTMWProtocol's three MakePrnFile
// entries do with a record before and after the front end's job driver runs.
//  1. the plug-in's job lock: one job at a time (the road is a static library each plug-in links
//     privately, so each plug-in has its own lock, as its engine's module state is its own);
//  2. a null record: kPdInvalid;
//  3. the front end's record rule (RecordRule);
//  4. the front end's refusals made before the record is read, in its order;
//  5. the record read once into the typed request (ParseJobRequest's codes);
//  6. the front end's job on the request.
// JobEntry answers the integer (pd::ToJobResult) at the plug-in boundary, nothing thrown across.
#pragma once

#include "common/PdError.h"
#include "interfaces/HTMWProtocol.h"
#include "road/JobRequest.h"

#include <filesystem>
#include <functional>

namespace hl::road {

// The record versions an entry takes.
enum class RecordRule {
    // Only version 0x220 (kHTMWInfoVersion); any other is kPdInvalid. The older entries'
    // widened records are so refused (front ends A and C).
    CurrentOnly,
    // Every version ParseJobRequest reads (front ends B and B2).
    AnyVersion,
};

// Steps 1 to 6 above: `refuse` (may be empty) answers kPdOk or its refusal; `run` the job's
// code. What they throw passes through (JobEntry catches it).
PdCode RunJobEntry(const HTMW_INFO_EX* info, RecordRule rule,
                   const std::function<PdCode()>& refuse,
                   const std::function<PdCode(const JobRequest&)>& run);

// RunJobEntry for the current record only, with no refusals of its own, whose job is that of a
// `Driver` made from the request and `args` (its Run); nothing is held when it returns.
template <class Driver, class... Args>
PdCode RunDriverEntry(const HTMW_INFO_EX* info, Args&... args) {
    return RunJobEntry(info, RecordRule::CurrentOnly, {}, [&](const JobRequest& request) {
        Driver driver(request, args...);
        return driver.Run(request);
    });
}

// The principal class of a print-data plug-in: a front end implements RunRecord (normally
// RunJobEntry with its rule and its job driver).
class JobEntry : public HTMWProtocol {
public:
    int32_t InitHTMW(void* hostObject, const char* bundlePath) override;
    // Widened to a zeroed print-job record of version 0x100 (no option flags) / 0x110 and run
    // as MakePrnFileEx, whose record rule may refuse those versions; kHTMWInvalid for a null
    // record. A path field is copied whole: MakePrnFileEx refuses one without its terminator.
    int32_t MakePrnFile(const HTMW_INFO* info) override;
    int32_t MakePrnFile2(const HTMW_INFO2* info) override;
    // RunRecord's code through pd::ToJobResult: kHTMWOK or a negative result code;
    // kHTMWFailure for anything thrown.
    int32_t MakePrnFileEx(const HTMW_INFO_EX* info) override;

protected:
    virtual PdCode RunRecord(const HTMW_INFO_EX* info) = 0;
    // The resource folder of the bundle the code runs in; empty when there is none.
    virtual std::filesystem::path ResourceFolder() const;
};

// The bundle of one model: a JobEntry whose RunRecord runs its generation's job (`Job`) with the
// model's row on the bundle's resource folder. A model file is the row and this template:
//     struct Principal final : genC::Bundle { Principal() : Bundle(genC::kQM14) {} };
// where the generation names its Bundle as road::Bundle<its row, its job>.
template <class Row,
          PdCode (*Job)(const Row& row, const HTMW_INFO_EX* info,
                        const std::filesystem::path& resourceFolder)>
class Bundle : public JobEntry {
public:
    explicit Bundle(const Row& row) : m_row(row) {}

protected:
    PdCode RunRecord(const HTMW_INFO_EX* info) override {
        return Job(m_row, info, ResourceFolder());
    }

private:
    const Row& m_row;
};

// The entry of the front ends whose job runs on the bundle's resource folder (B, B2): every
// record version; before the record is read, no resource folder (none, or not a folder) gives
// kPdInvalid; after it, so does the nozzle-check flag (kHTMWNozzleCheck) on a model without the
// nozzle check; then `run` with the request and the folder.
PdCode RunFolderJob(const HTMW_INFO_EX* info, const std::filesystem::path& resourceFolder,
                    bool nozzleCheck,
                    const std::function<PdCode(const JobRequest&, const char*)>& run);

} // namespace hl::road

// The printer job's header (job-language lines, two remote-mode blocks, raster set-up) and
// footer (optional nozzle-check pattern, form feed, closing remote-mode blocks).
//
// Remote-mode records are two letters, a 16-bit little-endian parameter length and the
// parameters; escape commands are ESC, a command byte or "(" and a letter, and for the "("
// form a 16-bit little-endian length and the parameters. The command templates are constant;
// each job's values go into the writer's own copies, so two writers never share state.
#pragma once

#include "road/CCreatePrn.h"
#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

class CCreatePrnFile {
public:
    // The local time of the moment (the job's time records); tests pass a fixed one.
    using Clock = std::function<std::tm()>;

    explicit CCreatePrnFile(const FrontendBModel& model = kQM04Model, Clock clock = {});
    virtual ~CCreatePrnFile() = default;
    CCreatePrnFile(const CCreatePrnFile&) = delete;
    CCreatePrnFile& operator=(const CCreatePrnFile&) = delete;

    // Builds the job-start and job-name records and this job's command values: kPdOk or
    // kPdInvalid (a resolution of 0).
    PdCode SetHedder(const JobRequest& request);
    // SetHedder, then writes the header at the offset of the open job file `job` (the new,
    // empty file): kPdOk, kPdInvalid, kPdWriteFailed (no file: `job` below 0), kPdFlushFailed
    // (not written whole) or kPdFailure (anything else).
    PdCode SetPrnFileHedder(const JobRequest& request, int job);
    // Writes the time record to an open file: kPdOk, kPdInvalid (no file) or kPdFlushFailed
    // (short write).
    PdCode SetTimer(std::FILE* file);
    // Loads the nozzle-check pattern of the resource folder, cut after the CR of its last
    // CR FF pair: kPdOk, kPdInvalid (null argument), kPdMissingResource (missing or
    // unreadable), kPdNoMemory. The bytes stay the writer's.
    PdCode GetNozzlePtrnData(const uint8_t** data, std::size_t* length, const char* resourceFolder);
    // Writes the footer at the offset of the open job file `job` (after the raster part):
    // kPdOk, the pattern's codes, kPdWriteFailed (no file: `job` below 0), kPdFlushFailed (not
    // written whole) or kPdFailure (anything else).
    PdCode SetPrnFileFotter(const JobRequest& request, const char* resourceFolder, int job);
    // kPdOk when all bytes were written, kPdFlushFailed on a short write, kPdInvalid for a null
    // file or bytes.
    static PdCode FWriteFunc(const void* bytes, std::size_t length, std::FILE* file);
    void FreeNozzlePtrnData() { m_pattern.clear(); }

    // The bytes the two writers put into the file (after SetHedder for the header).
    std::vector<uint8_t> HeaderBytes(const JobRequest& request) const;
    std::vector<uint8_t> FooterBytes(const JobRequest& request,
                                     std::span<const uint8_t> pattern) const;
    // The time record for a local time.
    static std::vector<uint8_t> TimeRecord(const std::tm& local);
    // The pattern length kept of a nozzle-pattern file: up to and including the CR of its last
    // CR FF pair, or all of it.
    static std::size_t PatternLength(std::span<const uint8_t> file);

private:
    const FrontendBModel& m_model;
    Clock m_clock;
    std::vector<uint8_t> m_jobStart; // JS record with the resolution text
    std::vector<uint8_t> m_jobName;  // JH record with the resolution text
    std::vector<uint8_t> m_mi, m_bottomMargin, m_exPaper, m_pp, m_pageu, m_inji;
    std::vector<uint8_t> m_pattern;
};

} // namespace hl::genB

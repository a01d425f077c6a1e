// The one job driver of the print-data plug-ins: a job from the checked request to the named job
// file, in three phases, whatever the front end.
//  - Prepare: the front end's checks (nothing is written before they pass), the staged job file
//    made in the job's folder (StagedJobFile.h), the front end's set-up on it;
//  - Page: header, raster and footer, then the staged file gets the job's name;
//  - Finish: the job's objects released and the staged file dropped (removed unless named).
// A front end supplies only its steps, the hooks below; the driver owns the order, the guards
// and the clean-up: a failure at any step leaves no job file, and after a failed Prepare or a
// Finish the next job can be prepared. Every phase runs through pd::CatchingFailures, so a hook
// may throw: std::bad_alloc becomes kPdNoMemory, a PdError its code, anything else kPdFailure.
//
// The planes seam (HalftonePlanes.h) is the driver's too: Prepare makes it when the environment
// names a planes file, a front end hands it to the point where its raster lines reach the
// writer (Planes()), and a page whose job file got its name writes the planes file. A planes
// file that cannot be written leaves the job's result as it is.
#pragma once

#include "common/PdError.h"
#include "road/HalftonePlanes.h"
#include "road/JobRequest.h"
#include "road/StagedJobFile.h"

#include <memory>

namespace hl::road {

class JobDriver {
public:
    JobDriver() = default;
    JobDriver(JobDriver&&) noexcept = default;
    JobDriver& operator=(JobDriver&&) noexcept = default;
    virtual ~JobDriver();

    // CheckJob, the staged job file for request.job (JobFileNotMade when it cannot be made),
    // SetUp: kPdOk or the first failure, after which the job is finished (Finish). kPdFailure, doing nothing,
    // while a prepared job has not been finished. `request` must stay until Finish.
    PdCode Prepare(const JobRequest& request);
    // WriteHeader, WriteRaster, WriteFooter and the staged file's Commit: kPdOk or the first
    // failure, after which AbandonPage runs and the staged file is removed. kPdFailure, doing
    // nothing, without a prepared job or after a failed page.
    PdCode Page();
    // ReleaseJob's result; the staged file is dropped. A second call only releases again (the
    // hooks make that a no-op).
    PdCode Finish();
    // The whole job: Prepare, Page (Finish after a failure), Finish; the first failure or
    // Finish's result.
    PdCode Run(const JobRequest& request);

    // Whether a job is prepared and not yet finished.
    bool JobPrepared() const { return m_prepared; }

protected:
    // The request of the job being prepared or run (valid from Prepare to Finish).
    const JobRequest& Request() const { return *m_request; }
    // The job's planes seam, or null when no planes file is asked for (valid from CheckJob to
    // ReleaseJob).
    HalftonePlanes* Planes() const { return m_planes.get(); }

    // Everything the front end checks before the job file is made.
    virtual PdCode CheckJob() = 0;
    // The answer when the job file cannot be made in the job's folder (StagedJobFile::Create
    // failed: the folder is missing, not a folder or not writable): by default kPdWriteFailed,
    // the job writer failed.
    virtual PdCode JobFileNotMade() const { return kPdWriteFailed; }
    // The job's writer and engine on the staged file.
    virtual PdCode SetUp(StagedJobFile& staged) = 0;
    virtual PdCode WriteHeader() = 0;
    virtual PdCode WriteRaster() = 0;
    virtual PdCode WriteFooter() = 0;
    // After a failed page: closes what the writer holds open.
    virtual void AbandonPage() = 0;
    // Releases every object of the job; called by Finish, also when nothing was made.
    virtual PdCode ReleaseJob() = 0;

private:
    const JobRequest* m_request = nullptr;
    std::unique_ptr<StagedJobFile> m_staged;
    std::unique_ptr<HalftonePlanes> m_planes;
    bool m_prepared = false;
};

} // namespace hl::road

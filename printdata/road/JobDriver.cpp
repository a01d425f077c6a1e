/*
 * Runs a front end's hooks in a fixed order and undoes the work when one fails. Prepare makes the
 * staged file, Page fills it and names it by Commit as its last step, and Finish drops whatever is
 * left.
 */
#include "road/JobDriver.h"

namespace hl::road {

JobDriver::~JobDriver() = default;

PdCode JobDriver::Prepare(const JobRequest& request) {
    if (m_prepared) {
        return kPdFailure;
    }
    m_request = &request;
    const PdCode code = pd::CatchingFailures([this] {
        m_planes = HalftonePlanes::ForJob();
        if (const PdCode checked = CheckJob(); checked != kPdOk) {
            return checked;
        }
        m_staged = std::make_unique<StagedJobFile>();
        if (m_staged->Create(Request().job) != kPdOk) {
            return JobFileNotMade();
        }
        return SetUp(*m_staged);
    });
    // m_prepared is still false here and SetUp may have stopped halfway, so ReleaseJob must cope
    // with a partly made job.
    if (code != kPdOk) {
        Finish();
        return code;
    }
    m_prepared = true;
    return kPdOk;
}

PdCode JobDriver::Page() {
    // A failed page leaves m_prepared set but no staged file, so another Page is refused until
    // Finish and a new Prepare.
    if (!m_prepared || !m_staged) {
        return kPdFailure;
    }
    const PdCode code = pd::CatchingFailures([this] {
        PdCode step = WriteHeader();
        if (step == kPdOk) {
            step = WriteRaster();
        }
        if (step == kPdOk) {
            step = WriteFooter();
        }
        return step == kPdOk ? m_staged->Commit() : step;
    });
    if (code == kPdOk && m_planes) {
        (void)m_planes->Write(); // the job is complete whether or not its planes are written
    }
    if (code != kPdOk) {
        // Guarded separately, so that a throwing AbandonPage neither replaces the first failure's
        // code nor skips the reset.
        pd::CatchingFailures([this] {
            AbandonPage();
            return kPdOk;
        });
        m_staged.reset(); // no partial job file
    }
    return code;
}

PdCode JobDriver::Finish() {
    // The hook runs first, while the staged file its objects were set up on still exists.
    const PdCode code = pd::CatchingFailures([this] { return ReleaseJob(); });
    m_staged.reset(); // a job file not given its name is removed
    m_planes.reset();
    m_prepared = false;
    return code;
}

PdCode JobDriver::Run(const JobRequest& request) {
    if (const PdCode code = Prepare(request); code != kPdOk) {
        return code;
    }
    if (const PdCode code = Page(); code != kPdOk) {
        Finish();
        return code;
    }
    return Finish();
}

} // namespace hl::road

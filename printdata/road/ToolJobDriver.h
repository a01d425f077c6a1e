// The job driver of the front ends whose raster is a halftone tool's run on the staged job file
// (front ends B and B2), on the job driver (JobDriver.h): the job runs on the plug-in's resource
// folder, with the tool's argument vector (Command) built on the request before anything is
// written and again, in the set-up, on the staged file's path, and a writer (Writer) for the
// header and footer. A front end supplies its checks, its writer's set-up and its steps.
#pragma once

#include "road/JobChecks.h"
#include "road/JobDriver.h"
#include "road/JobRequest.h"
#include "road/StagedJobFile.h"

#include <memory>

namespace hl::road {

template <class Command, class Writer>
class ToolJobDriver : public JobDriver {
public:
    // The job (JobDriver::Run) on `resourceFolder`. Never throws.
    virtual PdCode DoMakePrnFile(const JobRequest& request, const char* resourceFolder) {
        m_resourceFolder = resourceFolder;
        return Run(request);
    }

protected:
    // The request the tool runs with (StagedToolRequest's kPdInvalid), the staged file's
    // descriptor, the vector again on it (Command::SetArgv's codes), then SetUpWriter.
    PdCode SetUp(StagedJobFile& staged) final {
        if (const PdCode code = StagedToolRequest(Request(), staged, m_working); code != kPdOk) {
            return code;
        }
        m_jobFile = staged.fd();
        if (const PdCode code = m_command->SetArgv(m_working, m_resourceFolder); code != kPdOk) {
            return code;
        }
        return SetUpWriter();
    }
    // The writer on the staged file, when the front end makes it there (default: nothing).
    virtual PdCode SetUpWriter() { return kPdOk; }
    PdCode ReleaseJob() override {
        m_writer.reset();
        m_command.reset();
        m_jobFile = -1;
        return kPdOk;
    }

    const char* m_resourceFolder = nullptr;
    std::unique_ptr<Command> m_command;
    std::unique_ptr<Writer> m_writer;
    JobRequest m_working; // the request on the staged file
    int m_jobFile = -1;
};

} // namespace hl::road
